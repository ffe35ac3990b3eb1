#pragma once
// What the colours of every picture of the field mean, in the words that the
// field pictures' captions and the mask editor both show, and the scale bar
// they both draw.

#include "FieldView.h"

#include <array>
#include <string_view>

namespace fendrake {

struct FieldLegendItem {
    Rgb colour;            // unused for stripes, which are the two teams' colours
    bool stripes = false;  // where both teams are demolished, as ZoneColour stripes it
    std::string_view text;
    bool startsRow = false;  // begins a row of its own
};

inline constexpr std::array<FieldLegendItem, 6> kFieldLegend{{
    {kBlueTeamZone, false, "a blue car is demolished", false},
    {kOrangeTeamZone, false, "an orange car is demolished", false},
    {{}, true, "both are", false},
    {kFieldGrass, false, "allowed to both", false},
    {kBlueHalfFrame, false, "blue team's half (Y < 0)", true},
    {kOrangeHalfFrame, false, "orange team's half (Y > 0)", false},
}};

// The scale bar's length in world units.
inline constexpr int kScaleBarUnits = 1000;

}  // namespace fendrake
