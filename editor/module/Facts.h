// What the page is told once: the numbers, colours, rules and words of the
// field, the mask and the zones file that it shows and never restates.

#pragma once

#include "FieldLegend.h"
#include "FieldView.h"

#include <string>
#include <utility>
#include <vector>

namespace fendrake::editor {

struct Facts {
    int maskWidth = 0, maskHeight = 0, fieldScale = 0, viewWidth = 0, viewHeight = 0;
    int halfFrameWidth = 0, stripeWidth = 0, scaleBarUnits = 0;
    struct Colours {
        Rgb grass, halfwayLine, blueZone, orangeZone, blueFrame, orangeFrame;
    } colours;
    struct Limits {
        double zones = 0, vertices = 0, coordinate = 0, fileBytes = 0;
        int width = 0, height = 0;
    } limits;
    std::string defaultText;
    struct RuleWords {
        std::string name, description;
    };
    std::vector<RuleWords> rules;
    std::vector<FieldLegendItem> legend;
    // Where the plug-in applies a zone too: its three mirror images, as signs of X and Y.
    std::vector<std::pair<int, int>> mirrors;
    std::string maskFileName;
    std::vector<std::string> maps;
    std::string zonesFileName;
    double positionSteps = 0;
    std::string crossesItself;
};
Facts PageFacts();
// What the field shows of itself, in the module's words: each half named for
// its team, each goal end, the halfway line and the axes, with where each
// stands in world units.
struct FieldMark {
    std::string text;
    double x = 0, y = 0;
    std::string kind;  // half, end, halfway or axis
    Rgb colour;
};
std::vector<FieldMark> FieldMarks();
// A count of zones in the page's words: "1 zone", "3 zones".
std::string countedZones(double count);

}  // namespace fendrake::editor
