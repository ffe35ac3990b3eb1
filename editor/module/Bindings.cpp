// The module's calls as the page names them, and the conversions between our
// values and JavaScript's: with PlayBindings.cpp (the match's one call), the
// only place that reads or makes a JavaScript value. Every other file answers
// in our own types.

#include "Bindings.h"

#include "Document.h"
#include "Facts.h"
#include "Lookup.h"
#include "MaskView.h"
#include "MaskRules.h"
#include "Shown.h"
#include "Snap.h"
#include "Text.h"
#include "View.h"

#include <emscripten/bind.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace fendrake::editor {

// The one form a failure takes on its way to the page: an object whose only key is "error".
// Successful replies built in this file do not use that key, so its presence tells the two apart.
// The message passes through Shown first, because it may quote a file name or text the page
// supplied.
val Failure(const std::string& message) {
    val out = val::object();
    out.set("error", ::fendrake::text::Shown(message));
    return out;
}

// The typed view is only a window onto the module's memory, so its contents are copied by "set"
// into an array JavaScript owns. The result therefore outlives the vector, and stays good if the
// module's memory grows later. An empty vector gives an array of length 0.
val Bytes(const std::vector<std::uint8_t>& bytes) {
    val array = val::global("Uint8Array").new_(bytes.size());
    array.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
    return array;
}

// Copies as Bytes does, with the length counted in numbers rather than bytes: four doubles make a
// Float64Array of length 4 that takes up 32 bytes.
val Doubles(const std::vector<double>& numbers) {
    val array = val::global("Float64Array").new_(numbers.size());
    array.call<void>("set", val(emscripten::typed_memory_view(numbers.size(), numbers.data())));
    return array;
}

// A plain array of three numbers in the order r, g, b. The page reads them by position, so the
// order of the pushes is part of the interface.
val ColourOf(Rgb colour) {
    val out = val::array();
    out.call<void>("push", int(colour.r));
    out.call<void>("push", int(colour.g));
    out.call<void>("push", int(colour.b));
    return out;
}

// Four numbers in one flat array, x0, y0, x1, y1. A box is never shorter than that, which lets
// apply use an empty array to mean that there is no box.
val BoxValue(double x0, double y0, double x1, double y1) {
    val out = val::array();
    for (const double v : {x0, y0, x1, y1}) out.call<void>("push", v);
    return out;
}

val BoxValue(const Box& box) { return BoxValue(box.x0, box.y0, box.x1, box.y1); }

// Starts a reply of one field. A val is a handle to the JavaScript object, so callers such as
// openMask and simplified go on to set further keys on what they get back.
val Field(const char* key, val value) {
    val out = val::object();
    out.set(key, value);
    return out;
}

namespace {

// An edit's fields as the page gives them: a field left out stays empty, and
// one of the wrong type is refused by embind as reading it always was.
Edit EditOf(const val& edit) {
    Edit out;
    // Any kind that is not a string is named as JavaScript names it, in the refusal.
    out.kind = val::global("String")(edit["kind"]).as<std::string>();
    // Only undefined counts as left out. A null is a value like any other here and goes on to the
    // conversion.
    const auto number = [&](const char* key, std::optional<double>& into) {
        const val field = edit[key];
        if (!field.isUndefined()) into = field.as<double>();
    };
    const auto string = [&](const char* key, std::optional<std::string>& into) {
        const val field = edit[key];
        if (!field.isUndefined()) into = field.as<std::string>();
    };
    // Numbers are carried as doubles, as JavaScript has them, the index included. Nothing here
    // checks that one is whole or in range; the edit goes on to Apply or SimplifyOf as the page
    // gave it.
    number("index", out.index);
    string("value", out.value);
    string("text", out.text);
    string("name", out.name);
    string("shape", out.shape);
    // Anything with a length and numbered elements will do, so a plain array works as well as the
    // Float64Array that EditValue hands out. An empty array gives an empty vector, which is not
    // the same as coords left out.
    if (const val coords = edit["coords"]; !coords.isUndefined()) {
        std::vector<double> numbers(coords["length"].as<std::size_t>());
        for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = coords[i].as<double>();
        out.coords = std::move(numbers);
    }
    number("dx", out.dx);
    number("dy", out.dy);
    number("k", out.k);
    number("x", out.x);
    number("y", out.y);
    number("width", out.width);
    number("height", out.height);
    number("degrees", out.degrees);
    number("tolerance", out.tolerance);
    // Only the value true itself sets this. A field left out, 1 or "true" all read as false, so
    // unlike the fields above it has no empty state.
    out.typed = edit["typed"].isTrue();
    // A group's members are read by the same function, nested groups included, and keep the order
    // the page gave them. The list is read whenever it is present, whatever the kind.
    if (const val edits = edit["edits"]; !edits.isUndefined()) {
        const auto count = edits["length"].as<std::size_t>();
        for (std::size_t i = 0; i < count; ++i) out.edits.push_back(EditOf(edits[i]));
    }
    return out;
}

// An edit the module made (an inverse) as the page keeps it: only the fields it has.
val EditValue(const Edit& edit) {
    // The keys match the ones EditOf reads, so the page can hand an inverse back to apply as it
    // stands. A field added to Edit needs a line in both functions, or it is lost on that round
    // trip. The typed flag is not written, so it comes back as false.
    val out = val::object();
    out.set("kind", edit.kind);
    const auto number = [&](const char* key, const std::optional<double>& field) {
        if (field) out.set(key, *field);
    };
    const auto string = [&](const char* key, const std::optional<std::string>& field) {
        if (field) out.set(key, *field);
    };
    number("index", edit.index);
    string("value", edit.value);
    string("text", edit.text);
    string("name", edit.name);
    string("shape", edit.shape);
    // Doubles copies, which matters because the edit belongs to the caller and is gone soon after
    // the reply is made.
    if (edit.coords) out.set("coords", Doubles(*edit.coords));
    number("dx", edit.dx);
    number("dy", edit.dy);
    number("k", edit.k);
    number("x", edit.x);
    number("y", edit.y);
    number("width", edit.width);
    number("height", edit.height);
    number("degrees", edit.degrees);
    number("tolerance", edit.tolerance);
    // The list is written for a group even when it is empty, and for no other kind, so a plain
    // edit carries no stray "edits" key.
    if (edit.kind == "group") {
        val list = val::array();
        for (const Edit& each : edit.edits) list.call<void>("push", EditValue(each));
        out.set("edits", list);
    }
    return out;
}

}  // namespace

// The bytes come as a std::string, which embind fills from a JavaScript string as UTF-8 or from a
// Uint8Array byte by byte. Only the inverse is returned: there is no "changed" or "dirty" as apply
// gives, so the page has to treat the whole document as new.
val open(const std::string& bytes, const std::string& name) {
    const Applied done = OpenDocument(bytes, name);
    if (done.error) return Failure(*done.error);
    val out = val::object();
    out.set("inverse", EditValue(done.inverse));
    return out;
}

// The edit makes a full turn here: EditOf reads it, Apply carries it out, and the reply tells the
// page how to undo it and what to refresh. On an error nothing but the message is returned, so the
// page must look for "error" before it reads the other keys.
val apply(const val& edit) {
    const Applied done = Apply(EditOf(edit));
    if (done.error) return Failure(*done.error);
    val out = val::object();
    out.set("inverse", EditValue(done.inverse));
    // "changed" has two forms, the string "all" or an array of indices such as [2, 5], and the
    // page has to tell them apart before it walks the list.
    if (done.allChanged) {
        out.set("changed", val("all"));
    } else {
        val changed = val::array();
        // The cast makes each index an ordinary JavaScript number whatever the width of
        // std::size_t.
        for (const std::size_t index : done.changed) changed.call<void>("push", double(index));
        out.set("changed", changed);
    }
    // Three answers in one field: null when the whole view must be redrawn, four numbers when one
    // box is enough, and an empty array when there is nothing to redraw. wholeView is asked first,
    // so it wins over a box that is also set.
    out.set("dirty", done.wholeView ? val::null() : done.dirty ? BoxValue(*done.dirty) : val::array());
    return out;
}

// The replies of the calls that only tell: the page's facts, the field's marks,
// a snapped point and a shape's size.

val facts() {
    // One call gathers everything, and the page gets a copy built from it. Changing the object in
    // JavaScript does not reach the module, and each call builds a new one.
    const Facts f = PageFacts();
    val out = val::object();
    out.set("maskWidth", f.maskWidth);
    out.set("maskHeight", f.maskHeight);
    out.set("fieldScale", f.fieldScale);
    out.set("viewWidth", f.viewWidth);
    out.set("viewHeight", f.viewHeight);
    out.set("halfFrameWidth", f.halfFrameWidth);
    out.set("stripeWidth", f.stripeWidth);
    out.set("scaleBarUnits", f.scaleBarUnits);
    val colours = val::object();
    colours.set("grass", ColourOf(f.colours.grass));
    colours.set("halfwayLine", ColourOf(f.colours.halfwayLine));
    colours.set("blueZone", ColourOf(f.colours.blueZone));
    colours.set("orangeZone", ColourOf(f.colours.orangeZone));
    colours.set("blueFrame", ColourOf(f.colours.blueFrame));
    colours.set("orangeFrame", ColourOf(f.colours.orangeFrame));
    out.set("colours", colours);
    val limits = val::object();
    limits.set("zones", f.limits.zones);
    limits.set("vertices", f.limits.vertices);
    limits.set("coordinate", f.limits.coordinate);
    limits.set("fileBytes", f.limits.fileBytes);
    limits.set("width", f.limits.width);
    limits.set("height", f.limits.height);
    out.set("limits", limits);
    out.set("defaultText", f.defaultText);
    val rules = val::array();
    for (const Facts::RuleWords& rule : f.rules) {
        val item = val::object();
        item.set("name", rule.name);
        item.set("description", rule.description);
        rules.call<void>("push", item);
    }
    out.set("rules", rules);
    val legend = val::array();
    for (const FieldLegendItem& entry : f.legend) {
        val item = val::object();
        // The text is made into a std::string because that is a type embind turns into a
        // JavaScript string.
        item.set("text", std::string(entry.text));
        item.set("colour", ColourOf(entry.colour));
        item.set("stripes", entry.stripes);
        item.set("startsRow", entry.startsRow);
        legend.call<void>("push", item);
    }
    out.set("legend", legend);
    val mirrors = val::array();
    // Each mirror becomes a pair of numbers read by position, the x factor first.
    for (const auto& [mx, my] : f.mirrors) {
        val pair = val::array();
        pair.call<void>("push", mx);
        pair.call<void>("push", my);
        mirrors.call<void>("push", pair);
    }
    out.set("mirrors", mirrors);
    out.set("maskFileName", f.maskFileName);
    val maps = val::array();
    for (const std::string& map : f.maps) maps.call<void>("push", map);
    out.set("maps", maps);
    out.set("zonesFileName", f.zonesFileName);
    out.set("positionSteps", f.positionSteps);
    out.set("crossesItself", f.crossesItself);
    return out;
}

val fieldMarks() {
    val out = val::array();
    // The marks keep the order FieldMarks gives them in.
    for (const FieldMark& mark : FieldMarks()) {
        val item = val::object();
        item.set("text", mark.text);
        item.set("x", mark.x);
        item.set("y", mark.y);
        item.set("kind", mark.kind);
        item.set("colour", ColourOf(mark.colour));
        out.call<void>("push", item);
    }
    return out;
}

// This reply has no failure form: x, y, what and kind are set on every call, so the page can read
// them without looking for "error".
val snap(double x, double y, double reach, double grid, int skip) {
    const Snapped met = Snap(x, y, reach, grid, skip);
    val out = val::object();
    out.set("x", met.x);
    out.set("y", met.y);
    out.set("what", met.what);
    out.set("kind", met.kind);
    return out;
}

val measure(const std::string& shape, const val& coords) {
    // The coordinates are copied in bulk, without the check of each element's type that reading an
    // edit's coords makes, so the page is expected to pass an array of numbers.
    const Measured size = Measure(shape, emscripten::convertJSArrayToNumberVector<double>(coords));
    val out = val::object();
    const auto number = [&](const char* key, const std::optional<double>& field) {
        // A size that does not apply to the shape is left out rather than sent as 0, so the page
        // can tell "no radius" from a radius of zero.
        if (field) out.set(key, *field);
    };
    number("width", size.width);
    number("height", size.height);
    number("radius", size.radius);
    // The test asks whether there is an answer, not what it is: an answer of false is still sent.
    if (size.crosses) out.set("crosses", *size.crosses);
    number("area", size.area);
    return out;
}

namespace {

// The view's pixels, read in place in the module's memory until the next view.
val Pixels(const ViewBuffers* buffers) {
    val out = val::object();
    // These are windows and not copies, unlike what Bytes returns, which spares copying a whole
    // view for each frame. The buffers must outlive this call, and the page has to use or copy the
    // arrays at once: a later view overwrites them, and growth of the module's memory detaches
    // them.
    out.set("hits", val(emscripten::typed_memory_view(buffers->hits.size(), buffers->hits.data())));
    out.set("rgba", val(emscripten::typed_memory_view(buffers->rgba.size(), buffers->rgba.data())));
    return out;
}

val ProbeValue(const Probed& probed) {
    val out = val::object();
    out.set("column", probed.column);
    out.set("row", probed.row);
    out.set("pictureColumn", probed.pictureColumn);
    out.set("pictureRow", probed.pictureRow);
    // A double holds every 32-bit value exactly, so 0xFF0000FF reaches the page as 4278190335.
    out.set("argb", double(probed.argb));
    out.set("blue", probed.blue);
    out.set("orange", probed.orange);
    return out;
}

// Used for both ways of building, from a text and from the open document. The picture is copied,
// so the page may keep it after the vector is gone.
val BmpValue(const std::vector<std::uint8_t>& bmp) { return Field("bmp", Bytes(bmp)); }
val TextValue(const std::string& text) { return Field("text", val(text)); }

// Copies the whole array into the module's memory, which is why openMask and traceMask check the
// length before they call it.
std::vector<std::uint8_t> BytesOf(const val& bytes) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
}

}  // namespace

// Most calls from here on share this pattern: a function in our own types does the work, and Reply
// is given its result with a converter for the value. The converter sees the value alone, so it
// has no error to deal with.
val read(const std::string& text, const std::string& name) {
    return Reply(ReadText(text, name), [](const ReadZones& read) {
        val out = val::object();
        out.set("text", read.text);
        out.set("width", read.width);
        out.set("height", read.height);
        val list = val::array();
        // One item for each zone, in the order of read.zones, so an item's place in the list is
        // its zone's index.
        for (const ReadZones::Each& zone : read.zones) {
            val item = val::object();
            item.set("foldChangesOutline", zone.foldChangesOutline);
            item.set("reachesNegative", zone.reachesNegative);
            list.call<void>("push", item);
        }
        out.set("zones", list);
        return out;
    });
}

// Works from the text given in the call, where buildDocument takes no arguments and uses the
// document the module holds. The pairs view and viewDocument, probe and probeDocument divide in
// the same way.
val build(const std::string& text, const std::string& name) { return Reply(BuildText(text, name), BmpValue); }

// The survey crosses as JSON text in one string, which the page has to parse itself.
val survey(const std::string& text, const std::string& name) {
    return Reply(SurveyText(text, name), [](const std::string& json) { return Field("json", val(json)); });
}

// Position, scale and size are handed on unchanged. The reply holds windows onto the module's
// memory, as viewDocument's and maskView's do, so the arrays of one view must not be kept past the
// next.
val view(const std::string& text, const std::string& name, double x0, double y0, double unitsPerPixel, int columns,
         int rows, int show) {
    return Reply(ViewText(text, name, x0, y0, unitsPerPixel, columns, rows, show), Pixels);
}

val probe(const std::string& text, const std::string& name, double worldX, double worldY) {
    return Reply(ProbeText(text, name, worldX, worldY), ProbeValue);
}

val info() {
    const DocumentInfo document = Info();
    val out = val::object();
    out.set("count", document.count);
    out.set("width", document.width);
    out.set("height", document.height);
    out.set("name", document.name);
    out.set("vertices", document.vertices);
    return out;
}

val stretch() {
    // An array of two, the stretch across first and then down.
    const auto [across, down] = DocumentStretch();
    val out = val::array();
    out.call<void>("push", across);
    out.call<void>("push", down);
    return out;
}

val zone(int index) {
    // An index without a zone is answered with null and not with an error object, so the page
    // needs a different test here than after apply or read.
    const std::optional<ZoneShown> zone = ZoneAt(index);
    if (!zone) return val::null();
    val out = val::object();
    out.set("name", zone->name);
    out.set("rule", zone->rule);
    out.set("shape", zone->shape);
    out.set("coords", Doubles(zone->coords));
    out.set("label", zone->label);
    out.set("foldWarning", zone->foldWarning);
    out.set("foldNote", zone->foldNote);
    out.set("box", BoxValue(zone->box));
    return out;
}

// Indices into the open document, or an empty array when the box meets no zone.
val zonesIn(double x0, double y0, double x1, double y1) {
    val out = val::array();
    for (const int index : ZonesIn(x0, y0, x1, y1)) out.call<void>("push", index);
    return out;
}

// Returns a bare string and not an object, so there is no "error" key to look for. The indices are
// copied as numbers into ints, without a check of each element's type.
std::string copyText(const val& indices) { return CopyText(emscripten::convertJSArrayToNumberVector<int>(indices)); }

// A paste can hold several zones, and each comes back as a text of its own, in the order
// PasteTexts found them.
val pasteTexts(const std::string& text) {
    return Reply(PasteTexts(text), [](const std::vector<std::string>& texts) {
        val zones = val::array();
        for (const std::string& each : texts) zones.call<void>("push", each);
        return Field("zones", zones);
    });
}

val joinedText(const std::string& text, const std::string& name) { return Reply(JoinedText(text, name), TextValue); }

val buildDocument() { return Reply(BuildDocument(), BmpValue); }

val viewDocument(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    return Reply(ViewDocument(x0, y0, unitsPerPixel, columns, rows, show), Pixels);
}

val probeDocument(double x, double y) { return Reply(ProbeDocument(x, y), ProbeValue); }

// A mask file's bytes are copied out of JavaScript only once its size is
// known to be one the editor opens.
val openMask(const val& bytes, const std::string& name) {
    try {
        // The length is read from the JavaScript object as a number, before any byte is copied, so
        // a file of a refused size costs the module no memory. An empty fault means that the size
        // is accepted.
        const std::string fault = maskSizeFault(bytes["length"].as<double>(), name);
        if (!fault.empty()) return Failure(fault);
        return Reply(OpenMaskFile(BytesOf(bytes), name), [](const OpenedMask& opened) {
            val out = Field("json", val(opened.json));
            out.set("opened", opened.opened);
            return out;
        });
    } catch (const std::exception& e) {
        // Catches what is thrown while the bytes are copied or the mask is opened, such as a
        // failed allocation, and turns it into the usual error reply. The file's name goes in
        // front to say which file it was.
        return Failure(name + ": " + e.what());
    }
}

// Takes no bytes or text: it shows the mask that openMask left in the module, as maskProbe does,
// so openMask has to come first.
val maskView(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    return Reply(OpenedView(x0, y0, unitsPerPixel, columns, rows, show), Pixels);
}

val maskProbe(double worldX, double worldY) { return Reply(OpenedProbe(worldX, worldY), ProbeValue); }

// The reply describes the simplified zone in words and counts but does not carry its points.
val simplified(const val& edit) {
    return Reply(SimplifyOf(EditOf(edit)), [](const zones::SimplifiedZone& done) {
        val out = Field("words", val(done.words));
        out.set("shape", std::string(ShapeName(done.zone.shape)));
        // Only a polygon's points are counted as corners. Any other shape reports 0, since the
        // points it is stored by are not a count of its corners: a rect, for one, is held as two
        // opposite points.
        out.set("corners", double(done.zone.shape == zones::Zone::Shape::Polygon ? done.zone.points.size() : 0));
        out.set("cornersBefore", double(done.cornersBefore));
        // Gains and losses are sent apart for each half. A net figure would hide a change that
        // gains in one place as much as it loses in another.
        out.set("ownHalfGained", double(done.changes.ownHalfGained));
        out.set("ownHalfLost", double(done.changes.ownHalfLost));
        out.set("otherHalfGained", double(done.changes.otherHalfGained));
        out.set("otherHalfLost", double(done.changes.otherHalfLost));
        return out;
    });
}

// Keeps the same order as openMask: the size is checked first, then the bytes are copied, then the
// work is done, and what is thrown on the way becomes an error reply. The zones come back as text,
// with the counts beside it.
val traceMask(const val& bytes, const std::string& name) {
    try {
        const std::string fault = maskSizeFault(bytes["length"].as<double>(), name);
        if (!fault.empty()) return Failure(fault);
        return Reply(TraceMaskFile(BytesOf(bytes), name), [](const zones::TracedMask& traced) {
            val out = TextValue(traced.text);
            out.set("ownHalfZones", double(traced.ownHalfZones));
            out.set("otherHalfZones", double(traced.otherHalfZones));
            out.set("bothZones", double(traced.bothZones));
            out.set("points", double(traced.points));
            out.set("width", traced.width);
            out.set("height", traced.height);
            out.set("stretched", traced.stretched);
            return out;
        });
    } catch (const std::exception& e) {
        return Failure(name + ": " + e.what());
    }
}

}  // namespace fendrake::editor

// The quoted names are what the page calls, so changing one breaks the page without any complaint
// from the compiler. Functions whose arguments and results embind converts by itself, such as
// plain numbers and strings, are registered directly and need no wrapper above.
EMSCRIPTEN_BINDINGS(fendrake_editor) {
    emscripten::function("read", &fendrake::editor::read);
    emscripten::function("build", &fendrake::editor::build);
    emscripten::function("survey", &fendrake::editor::survey);
    emscripten::function("view", &fendrake::editor::view);
    emscripten::function("probe", &fendrake::editor::probe);
    emscripten::function("facts", &fendrake::editor::facts);
    emscripten::function("sizeFault", &fendrake::editor::sizeFault);
    emscripten::function("open", &fendrake::editor::open);
    emscripten::function("apply", &fendrake::editor::apply);
    emscripten::function("simplified", &fendrake::editor::simplified);
    emscripten::function("info", &fendrake::editor::info);
    emscripten::function("stretch", &fendrake::editor::stretch);
    emscripten::function("zone", &fendrake::editor::zone);
    emscripten::function("hit", &fendrake::editor::hit);
    emscripten::function("hitBelow", &fendrake::editor::hitBelow);
    emscripten::function("snap", &fendrake::editor::snap);
    emscripten::function("measure", &fendrake::editor::measure);
    emscripten::function("zonesIn", &fendrake::editor::zonesIn);
    emscripten::function("copyText", &fendrake::editor::copyText);
    emscripten::function("pasteTexts", &fendrake::editor::pasteTexts);
    emscripten::function("fieldMarks", &fendrake::editor::fieldMarks);
    emscripten::function("text", &fendrake::editor::text);
    emscripten::function("joinedText", &fendrake::editor::joinedText);
    emscripten::function("countedZones", &fendrake::editor::countedZones);
    emscripten::function("rename", &fendrake::editor::rename);
    emscripten::function("buildDocument", &fendrake::editor::buildDocument);
    emscripten::function("viewDocument", &fendrake::editor::viewDocument);
    emscripten::function("probeDocument", &fendrake::editor::probeDocument);
    emscripten::function("openMask", &fendrake::editor::openMask);
    emscripten::function("maskView", &fendrake::editor::maskView);
    emscripten::function("maskProbe", &fendrake::editor::maskProbe);
    emscripten::function("viewAlpha", &fendrake::editor::viewAlpha);
    emscripten::function("closeMask", &fendrake::editor::closeMask);
    emscripten::function("maskSizeFault", &fendrake::editor::maskSizeFault);
    emscripten::function("traceMask", &fendrake::editor::traceMask);
    // Constants are plain properties of the module, which the page can read without a call once
    // the module is ready.
    emscripten::constant("maskWidth", fendrake::kMaskWidth);
    emscripten::constant("maskHeight", fendrake::kMaskHeight);
}
