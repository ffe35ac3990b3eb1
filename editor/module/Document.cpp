#include "Document.h"

#include "BuildRules.h"
#include "FileRead.h"
#include "InputError.h"
#include "MaskRules.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <utility>

#include <nlohmann/json.hpp>

#include "Editor.h"

namespace fendrake::editor {

using namespace fendrake::zones;

Box BoxOf(const Zone& zone) noexcept {
    if (zone.shape == Zone::Shape::Circle) {
        const WorldPoint c = zone.points[0];
        return {c.x - zone.radius, c.y - zone.radius, c.x + zone.radius, c.y + zone.radius};
    }
    Box box{zone.points[0].x, zone.points[0].y, zone.points[0].x, zone.points[0].y};
    for (const WorldPoint& p : zone.points) {
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

val BoxValue(const Box& box) { return BoxValue(box.x0, box.y0, box.x1, box.y1); }

const std::vector<Box>& Document::Boxes() {
    if (boxesStale_ || boxes_.size() != file.zones.size()) {
        boxes_.clear();
        for (const Zone& zone : file.zones) boxes_.push_back(BoxOf(zone));
        boxesStale_ = false;
    }
    return boxes_;
}

std::pair<double, double> Folded(double low, double high) noexcept {
    if (low <= 0 && high >= 0) return {0.0, std::max(-low, high)};
    return {std::min(std::fabs(low), std::fabs(high)), std::max(std::fabs(low), std::fabs(high))};
}

void AddFolded(Box& into, bool& any, const Box& box, int width, int height) noexcept {
    const auto [x0, x1] = Folded(box.x0, box.x1);
    const auto [y0, y1] = Folded(box.y0, box.y1);
    const double padX = double(kMaskWidth) / std::max(width, 1) + 1.0;
    const double padY = double(kMaskHeight) / std::max(height, 1) + 1.0;
    const Box grown{std::max(0.0, x0 - padX), std::max(0.0, y0 - padY), x1 + padX, y1 + padY};
    if (!any) {
        into = grown;
    } else {
        into = {std::min(into.x0, grown.x0), std::min(into.y0, grown.y0), std::max(into.x1, grown.x1),
                std::max(into.y1, grown.y1)};
    }
    any = true;
}

const char* ShapeName(Zone::Shape shape) noexcept {
    switch (shape) {
    case Zone::Shape::Rect: return "rect";
    case Zone::Shape::Circle: return "circle";
    case Zone::Shape::Polygon: return "polygon";
    }
    return "?";
}

std::vector<double> CoordinatesOf(const Zone& zone) {
    std::vector<double> out;
    for (const WorldPoint& p : zone.points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    if (zone.shape == Zone::Shape::Circle) out.push_back(zone.radius);
    return out;
}

namespace {

std::size_t IndexOf(const val& edit, std::size_t end) {
    const double at = edit["index"].as<double>();
    if (!(at >= 0 && at < double(end)) || at != std::floor(at))
        throw InputError("no zone " + edit["index"].as<std::string>());
    return std::size_t(at);
}

// A number as a zones file would give it: whole numbers without a fraction,
// so that the reader's message shows what the player typed.
nlohmann::ordered_json Number(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 9e15) return std::int64_t(value);
    return value;
}

// A zone's text with another shape, for the reader to check.
std::string WithShape(const Zone& zone, const std::string& shape, const val& coords) {
    nlohmann::ordered_json object;
    object["rule"] = RuleName(zone.rule);
    const auto count = coords["length"].as<std::size_t>();
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    if (shape == "polygon") {
        for (std::size_t i = 0; i + 1 < count; i += 2)
            numbers.push_back({Number(coords[i].as<double>()), Number(coords[i + 1].as<double>())});
    } else {
        for (std::size_t i = 0; i < count; ++i) numbers.push_back(Number(coords[i].as<double>()));
    }
    object[shape] = numbers;
    return object.dump();
}

val EditWith(const char* kind, std::size_t index) {
    val out = val::object();
    out.set("kind", std::string(kind));
    out.set("index", double(index));
    return out;
}

val OpenDocument(const std::string& bytes, const std::string& name) {
    Document& doc = TheEditor().document;
    ZoneFile& document = doc.file;
    std::string& documentName = doc.name;

    try {
        if (bytes.size() > kZonesFileBytes)
            throw InputError(ZonesFileUnreadable(name, program::TooLargeReason(bytes.size(), kZonesFileBytes, false)));
        ZoneFile opened = ParseZones(bytes, name);
        val out = val::object();
        val inverse = val::object();
        inverse.set("kind", std::string("open"));
        inverse.set("text", ZonesText(document));
        inverse.set("name", documentName);
        document = std::move(opened);
        documentName = name;
        out.set("inverse", inverse);
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// Applies one edit to the document when the reader's rules allow it, checking
// only the zones it changes; gives back {inverse, changed} (the edit that
// undoes it, the indices of the zones it changed or "all"), or {error} with
// build's message and the document unchanged.
val ApplyOne(const val& edit) {
    Document& doc = TheEditor().document;
    ZoneFile& document = doc.file;
    std::string& documentName = doc.name;
    try {
        const std::string kind = edit["kind"].as<std::string>();
        auto& zones = document.zones;
        val inverse = val::object();
        val changed = val::array();
        if (kind == "insert") {
            const std::size_t index = std::min(std::size_t(std::max(0.0, edit["index"].as<double>())), zones.size());
            if (zones.size() + 1 > kMaxZones)
                throw InputError(documentName + ": zones: " + TooManyZones(zones.size() + 1));
            Zone zone = ParseZone(edit["text"].as<std::string>(), index, documentName, VerticesOf(document));
            zones.insert(zones.begin() + std::ptrdiff_t(index), std::move(zone));
            inverse = EditWith("remove", index);
            changed = val("all");
        } else if (kind == "remove") {
            const std::size_t index = IndexOf(edit, zones.size());
            inverse = EditWith("insert", index);
            inverse.set("text", ZoneText(zones[index]));
            zones.erase(zones.begin() + std::ptrdiff_t(index));
            changed = val("all");
        } else if (kind == "shape") {
            const std::size_t index = IndexOf(edit, zones.size());
            Zone& zone = zones[index];
            const std::size_t others =
                VerticesOf(document) - (zone.shape == Zone::Shape::Polygon ? zone.points.size() : 0);
            Zone made = ParseZone(WithShape(zone, edit["shape"].as<std::string>(), edit["coords"]), index, documentName,
                                  others);
            inverse = EditWith("shape", index);
            inverse.set("shape", std::string(ShapeName(zone.shape)));
            inverse.set("coords", Doubles(CoordinatesOf(zone)));
            made.name = zone.name;
            made.comment = zone.comment;
            zone = std::move(made);
            changed.call<void>("push", double(index));
        } else if (kind == "name") {
            const std::size_t index = IndexOf(edit, zones.size());
            inverse = EditWith("name", index);
            inverse.set("value", zones[index].name);
            zones[index].name = edit["value"].as<std::string>();
            changed.call<void>("push", double(index));
        } else if (kind == "rule") {
            const std::size_t index = IndexOf(edit, zones.size());
            // The rule read as the reader reads it, so that a wrong one is refused in its words.
            nlohmann::ordered_json probe{{"rule", edit["value"].as<std::string>()}, {"rect", {0, 0, 0, 0}}};
            const Rule rule = ParseZone(probe.dump(), index, documentName, 0).rule;
            inverse = EditWith("rule", index);
            inverse.set("value", std::string(RuleName(zones[index].rule)));
            zones[index].rule = rule;
            changed.call<void>("push", double(index));
        } else if (kind == "move") {
            const std::size_t index = IndexOf(edit, zones.size());
            Zone& zone = zones[index];
            const double dx = edit["dx"].as<double>(), dy = edit["dy"].as<double>();
            const std::vector<WorldPoint> before = zone.points;
            MoveZone(zone, dx, dy, index, documentName);
            // Moving back restores every bit only when no sum was rounded;
            // otherwise the undo sets the shape as it was.
            bool exact = true;
            for (std::size_t i = 0; i < before.size() && exact; ++i)
                exact = zone.points[i].x - dx == before[i].x && zone.points[i].y - dy == before[i].y;
            if (exact) {
                inverse = EditWith("move", index);
                inverse.set("dx", -dx);
                inverse.set("dy", -dy);
            } else {
                Zone old = zone;
                old.points = before;
                inverse = EditWith("shape", index);
                inverse.set("shape", std::string(ShapeName(zone.shape)));
                inverse.set("coords", Doubles(CoordinatesOf(old)));
            }
            changed.call<void>("push", double(index));
        } else if (kind == "point") {
            const std::size_t index = IndexOf(edit, zones.size());
            Zone& zone = zones[index];
            const auto k = edit["k"].as<std::size_t>();
            if (zone.shape != Zone::Shape::Polygon || k >= zone.points.size())
                throw InputError(ZoneLabel(zone, index) + " has no corner " + std::to_string(k));
            inverse = EditWith("point", index);
            inverse.set("k", double(k));
            inverse.set("x", zone.points[k].x);
            inverse.set("y", zone.points[k].y);
            SetPolygonPoint(zone, k, {edit["x"].as<double>(), edit["y"].as<double>()}, index, documentName);
            changed.call<void>("push", double(index));
        } else if (kind == "size") {
            nlohmann::ordered_json probe{
                {"size", {Number(edit["width"].as<double>()), Number(edit["height"].as<double>())}}};
            const ZoneFile sized = ParseZones(probe.dump(), documentName);
            inverse.set("kind", std::string("size"));
            inverse.set("width", document.width);
            inverse.set("height", document.height);
            document.width = sized.width;
            document.height = sized.height;
            changed = val("all");
        } else if (kind == "open") {
            val opened = OpenDocument(edit["text"].as<std::string>(), edit["name"].as<std::string>());
            if (!opened["error"].isUndefined()) return opened;
            inverse = opened["inverse"];
            changed = val("all");
        } else {
            throw InputError("no edit of kind " + kind);
        }
        val out = val::object();
        out.set("inverse", inverse);
        out.set("changed", changed);
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

val CornerEdit(const val& edit);

// Several edits made as one, in order, for a gesture on many zones (move,
// delete, rule, paste, duplicate): all are made or, at the first refused,
// none, and the refusal is that edit's. Its inverse is the group of the
// inverses, last first.
val Group(const val& edit) {
    const val edits = edit["edits"];
    const auto count = edits["length"].as<std::size_t>();
    std::vector<val> inverses;
    val changed = val::array();
    bool all = false, whole = false, any = false;
    Box dirty;
    for (std::size_t i = 0; i < count; ++i) {
        val done = apply(edits[i]);
        if (!done["error"].isUndefined()) {
            for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) apply(*back);
            return done;
        }
        inverses.push_back(done["inverse"]);
        if (done["changed"].isString()) all = true;
        if (!all) changed = changed.call<val>("concat", done["changed"]);
        const val part = done["dirty"];
        if (part.isNull())
            whole = true;
        else if (part["length"].as<int>() == 4) {
            const Box box{part[0].as<double>(), part[1].as<double>(), part[2].as<double>(), part[3].as<double>()};
            dirty = any ? Box{std::min(dirty.x0, box.x0), std::min(dirty.y0, box.y0), std::max(dirty.x1, box.x1),
                              std::max(dirty.y1, box.y1)}
                        : box;
            any = true;
        }
    }
    val inverse = val::object();
    inverse.set("kind", std::string("group"));
    val list = val::array();
    for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) list.call<void>("push", *back);
    inverse.set("edits", list);
    val out = val::object();
    out.set("inverse", inverse);
    out.set("changed", all ? val("all") : changed);
    out.set("dirty", whole ? val::null() : any ? BoxValue(dirty) : val::array());
    return out;
}

// A position kept to 1/64 of a world unit, as the page keeps the mouse's:
// such numbers add and subtract without rounding.
double Exact(double v) noexcept { return std::round(v * 64.0) / 64.0; }

// The edits of the shape editor's gestures on one zone, each made as a
// "shape" edit so that the reader checks the result and its inverse restores
// the zone: a corner added before corner k, corner k removed, the zone turned
// by `degrees` about its box's centre (a rect becomes a polygon; a circle
// turns about its own centre and stays as it is).
val CornerEdit(const val& edit) {
    const ZoneFile& document = TheEditor().document.file;
    try {
        const std::string kind = edit["kind"].as<std::string>();
        const std::size_t index = IndexOf(edit, document.zones.size());
        const Zone& zone = document.zones[index];
        std::vector<WorldPoint> points;
        if (kind == "rotate") {
            if (zone.shape == Zone::Shape::Circle) {
                val out = val::object();
                out.set("inverse", EditWith("name", index));
                out["inverse"].set("value", zone.name);
                out.set("changed", val::array());
                out.set("dirty", val::array());
                return out;
            }
            points = zone.shape == Zone::Shape::Rect ? std::vector<WorldPoint>{zone.points[0],
                                                                               {zone.points[1].x, zone.points[0].y},
                                                                               zone.points[1],
                                                                               {zone.points[0].x, zone.points[1].y}}
                                                     : zone.points;
            const Box box = BoxOf(zone);
            const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
            const double turn = edit["degrees"].as<double>() * std::numbers::pi / 180.0;
            const double c = std::cos(turn), s = std::sin(turn);
            for (WorldPoint& p : points)
                p = {Exact(cx + (p.x - cx) * c - (p.y - cy) * s), Exact(cy + (p.x - cx) * s + (p.y - cy) * c)};
        } else {
            if (zone.shape != Zone::Shape::Polygon)
                throw InputError(ZoneLabel(zone, index) +
                                 " is not a polygon: only a polygon's corners are added or removed");
            points = zone.points;
            const double at = edit["k"].as<double>();
            const std::size_t limit = kind == "corner-add" ? points.size() : points.size() - 1;
            if (!(at >= 0 && at <= double(limit)) || at != std::floor(at))
                throw InputError(ZoneLabel(zone, index) + " has no corner " + edit["k"].as<std::string>());
            if (kind == "corner-add")
                points.insert(points.begin() + std::ptrdiff_t(at),
                              WorldPoint{edit["x"].as<double>(), edit["y"].as<double>()});
            else
                points.erase(points.begin() + std::ptrdiff_t(at));
        }
        val shape = EditWith("shape", index);
        shape.set("shape", std::string("polygon"));
        std::vector<double> coords;
        for (const WorldPoint& p : points) coords.push_back(p.x), coords.push_back(p.y);
        shape.set("coords", Doubles(coords));
        return apply(shape);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

}  // namespace

val apply(const val& edit) {
    Document& doc = TheEditor().document;
    ZoneFile& document = doc.file;
    const std::string kind = edit["kind"].isString() ? edit["kind"].as<std::string>() : std::string();
    if (kind == "group") return Group(edit);
    if (kind == "corner-add" || kind == "corner-remove" || kind == "rotate") return CornerEdit(edit);
    const bool oneZone = kind == "insert" || kind == "remove" || kind == "shape" || kind == "rule" || kind == "move" ||
                         kind == "point" || kind == "name";
    Box dirty;
    bool any = false;
    std::size_t index = 0;
    if (oneZone && edit["index"].isNumber()) {
        const double at = edit["index"].as<double>();
        index = at >= 0 ? std::size_t(at) : 0;
        if (kind != "insert" && index < document.zones.size())
            AddFolded(dirty, any, BoxOf(document.zones[index]), document.width, document.height);
    }
    val out = ApplyOne(edit);
    if (!out["error"].isUndefined()) return out;
    doc.BoxesChanged();
    if (!oneZone) {
        out.set("dirty", val::null());
        return out;
    }
    if (kind != "remove" && index < document.zones.size())
        AddFolded(dirty, any, BoxOf(document.zones[index]), document.width, document.height);
    if (kind == "name") any = false;  // a name shows nowhere on the view
    out.set("dirty", any ? BoxValue(dirty) : val::array());
    return out;
}

val open(const std::string& bytes, const std::string& name) {
    TheEditor().document.BoxesChanged();
    return OpenDocument(bytes, name);
}

}  // namespace fendrake::editor
