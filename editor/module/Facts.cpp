#include "Facts.h"

#include "Document.h"
#include "FieldLegend.h"
#include "MaskRules.h"
#include "Snap.h"
#include "Zones.h"

#include <string>
#include <utility>

namespace fendrake::editor {

using namespace fendrake::zones;

val facts() {
    val out = val::object();
    out.set("maskWidth", kMaskWidth);
    out.set("maskHeight", kMaskHeight);
    out.set("fieldScale", kFieldScale);
    out.set("viewWidth", kFieldWidth);
    out.set("viewHeight", kFieldHeight);
    out.set("halfFrameWidth", kHalfFrameWidth);
    out.set("stripeWidth", kBothStripeWidth);
    out.set("scaleBarUnits", kScaleBarUnits);
    val colours = val::object();
    colours.set("grass", ColourOf(kFieldGrass));
    colours.set("halfwayLine", ColourOf(kHalfwayLine));
    colours.set("blueZone", ColourOf(kBlueTeamZone));
    colours.set("orangeZone", ColourOf(kOrangeTeamZone));
    colours.set("blueFrame", ColourOf(kBlueHalfFrame));
    colours.set("orangeFrame", ColourOf(kOrangeHalfFrame));
    out.set("colours", colours);
    val limits = val::object();
    limits.set("zones", double(kMaxZones));
    limits.set("vertices", double(kMaxVertices));
    limits.set("coordinate", kCoordinateLimit);
    limits.set("fileBytes", double(kZonesFileBytes));
    limits.set("width", kMaskWidth);
    limits.set("height", kMaskHeight);
    out.set("limits", limits);
    ZoneFile empty;
    empty.width = kMaskWidth;
    empty.height = kMaskHeight;
    out.set("defaultText", ZonesText(empty));
    val rules = val::array();
    for (const Rule rule : kRules) {
        val item = val::object();
        item.set("name", std::string(RuleName(rule)));
        item.set("description", std::string(RuleDescription(rule)));
        rules.call<void>("push", item);
    }
    out.set("rules", rules);
    val legend = val::array();
    for (const FieldLegendItem& entry : kFieldLegend) {
        val item = val::object();
        item.set("text", std::string(entry.text));
        item.set("colour", ColourOf(entry.colour));
        item.set("stripes", entry.stripes);
        item.set("startsRow", entry.startsRow);
        legend.call<void>("push", item);
    }
    out.set("legend", legend);
    // Where the plug-in applies a zone too: its three mirror images.
    val mirrors = val::array();
    for (const auto& [mx, my] : {std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
        val pair = val::array();
        pair.call<void>("push", mx);
        pair.call<void>("push", my);
        mirrors.call<void>("push", pair);
    }
    out.set("mirrors", mirrors);
    out.set("maskFileName", std::string(kMaskFileName));
    val maps = val::array();
    maps.call<void>("push", std::string(kDayMap));
    maps.call<void>("push", std::string(kDuskMap));
    out.set("maps", maps);
    out.set("zonesFileName", std::string(kZonesFileName));
    out.set("positionSteps", kPositionSteps);
    out.set("crossesItself", std::string(kCrossesItself));
    return out;
}

std::string countedZones(double count) { return NumberText(count) + (count == 1 ? " zone" : " zones"); }

val fieldMarks() {
    val out = val::array();
    const auto mark = [&](const std::string& text, double x, double y, const char* kind, Rgb colour) {
        val item = val::object();
        item.set("text", text);
        item.set("x", x);
        item.set("y", y);
        item.set("kind", std::string(kind));
        item.set("colour", ColourOf(colour));
        out.call<void>("push", item);
    };
    const double w = kMaskWidth, h = kMaskHeight;
    mark("BLUE TEAM'S HALF", 0, -h / 2, "half", kBlueTeamZone);
    mark("ORANGE TEAM'S HALF", 0, h / 2, "half", kOrangeTeamZone);
    mark("blue goal end, Y = " + std::to_string(-kMaskHeight), 0, -h, "end", kBlueTeamZone);
    mark("orange goal end, Y = " + std::to_string(kMaskHeight), 0, h, "end", kOrangeTeamZone);
    mark("halfway line, Y = 0", -w, 0, "halfway", kHalfwayLine);
    mark("X = 0", 0, 0, "axis", kHalfwayLine);
    return out;
}

}  // namespace fendrake::editor
