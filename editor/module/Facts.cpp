/*
 * Gathers the constants, rule words and file names the page shows into one Facts value, and places
 * the labels of the field's parts in world units. The values are taken from the shared constants
 * and rule functions, so a change there reaches the page without an edit here.
 */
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

Facts PageFacts() {
    Facts out;
    out.maskWidth = kMaskWidth;
    out.maskHeight = kMaskHeight;
    out.fieldScale = kFieldScale;
    out.viewWidth = kFieldWidth;
    out.viewHeight = kFieldHeight;
    out.halfFrameWidth = kHalfFrameWidth;
    out.stripeWidth = kBothStripeWidth;
    out.scaleBarUnits = kScaleBarUnits;
    // Filled by position: the order must stay that of the members of Facts::Colours, and of
    // Facts::Limits below.
    out.colours = {kFieldGrass, kHalfwayLine, kBlueTeamZone, kOrangeTeamZone, kBlueHalfFrame, kOrangeHalfFrame};
    out.limits = {double(kMaxZones),       double(kMaxVertices), kCoordinateLimit,
                  double(kZonesFileBytes), kMaskWidth,           kMaskHeight};
    // The default text is written from a file with no zones by the same ZonesText that writes the
    // document.
    ZoneFile empty;
    empty.width = kMaskWidth;
    empty.height = kMaskHeight;
    out.defaultText = ZonesText(empty);
    for (const Rule rule : kRules)
        out.rules.push_back({std::string(RuleName(rule)), std::string(RuleDescription(rule))});
    out.legend.assign(kFieldLegend.begin(), kFieldLegend.end());
    // The zone's own quarter (1, 1) is left out: a point at (100, 200) is mirrored to (-100, 200),
    // (100, -200) and (-100, -200).
    out.mirrors = {{-1, 1}, {1, -1}, {-1, -1}};
    out.maskFileName = kMaskFileName;
    out.maps = {std::string(kDayMap), std::string(kDuskMap)};
    out.zonesFileName = kZonesFileName;
    out.positionSteps = kPositionSteps;
    out.crossesItself = kCrossesItself;
    return out;
}

// Only exactly 1 takes the singular, so 0 gives "0 zones".
std::string countedZones(double count) { return NumberText(count) + (count == 1 ? " zone" : " zones"); }

// Y runs from -h to h, so a half's label stands at its middle, h / 2 from the halfway line.
std::vector<FieldMark> FieldMarks() {
    const double w = kMaskWidth, h = kMaskHeight;
    return {
        {"BLUE TEAM'S HALF", 0, -h / 2, "half", kBlueTeamZone},
        {"ORANGE TEAM'S HALF", 0, h / 2, "half", kOrangeTeamZone},
        {"blue goal end, Y = " + std::to_string(-kMaskHeight), 0, -h, "end", kBlueTeamZone},
        {"orange goal end, Y = " + std::to_string(kMaskHeight), 0, h, "end", kOrangeTeamZone},
        {"halfway line, Y = 0", -w, 0, "halfway", kHalfwayLine},
        {"X = 0", 0, 0, "axis", kHalfwayLine},
    };
}

}  // namespace fendrake::editor
