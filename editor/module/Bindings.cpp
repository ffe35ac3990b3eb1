// The module's calls as the page names them, and the conversions of our
// values into JavaScript's that they answer with.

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

namespace fendrake::editor {

val Failure(const std::string& message) {
    val out = val::object();
    out.set("error", ::fendrake::text::Shown(message));
    return out;
}

val Bytes(const std::vector<std::uint8_t>& bytes) {
    val array = val::global("Uint8Array").new_(bytes.size());
    array.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
    return array;
}

val Doubles(const std::vector<double>& numbers) {
    val array = val::global("Float64Array").new_(numbers.size());
    array.call<void>("set", val(emscripten::typed_memory_view(numbers.size(), numbers.data())));
    return array;
}

val ColourOf(Rgb colour) {
    val out = val::array();
    out.call<void>("push", int(colour.r));
    out.call<void>("push", int(colour.g));
    out.call<void>("push", int(colour.b));
    return out;
}

val BoxValue(double x0, double y0, double x1, double y1) {
    val out = val::array();
    for (const double v : {x0, y0, x1, y1}) out.call<void>("push", v);
    return out;
}

}  // namespace fendrake::editor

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
    emscripten::function("info", &fendrake::editor::info);
    emscripten::function("stretch", &fendrake::editor::stretch);
    emscripten::function("zone", &fendrake::editor::zone);
    emscripten::function("hit", &fendrake::editor::hit);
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
    emscripten::constant("maskWidth", fendrake::kMaskWidth);
    emscripten::constant("maskHeight", fendrake::kMaskHeight);
}
