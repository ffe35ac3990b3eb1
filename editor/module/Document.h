// The document: the zones file being drawn, its name and its zones' boxes.
// Every change to it is an edit (see apply) that is checked by the reader's
// own rules, on the zones it changes only, before it is made, and that gives
// back the edit that undoes it.

#pragma once

#include "Bindings.h"
#include "MaskRules.h"
#include "Zones.h"

#include <string>
#include <utility>
#include <vector>

namespace fendrake::editor {

// The name a zones file gets when the player has given none.
inline constexpr const char* kZonesFileName = "zones.json";

// Positions are kept to 1/kPositionSteps of a world unit, the mouse's as the
// page rounds them and a turned zone's corners: such numbers add and subtract
// without rounding, so that undoing a move restores every bit.
inline constexpr double kPositionSteps = 64;

// A zone's bounding box in world units, as drawn (not folded).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box BoxOf(const zones::Zone& zone) noexcept;
val BoxValue(const Box& box);

// "rect", "circle" or "polygon".
const char* ShapeName(zones::Zone::Shape shape) noexcept;
// A zone's numbers as an edit gives them: x, y of each point, then a circle's radius.
std::vector<double> CoordinatesOf(const zones::Zone& zone);

// Grows `into` by a box folded onto the shared quarter (X, Y >= 0), widened
// by one picture pixel and one mask pixel each way for a picture of
// width by height: every display pixel whose picture pixel a zone in the box
// may mark lies in the result or one of its three mirror images.
void AddFolded(Box& into, bool& any, const Box& box, int width, int height) noexcept;
// The span [low, high] folded onto the quarter's side (|v|).
std::pair<double, double> Folded(double low, double high) noexcept;

struct Document {
    zones::ZoneFile file = [] {
        zones::ZoneFile zones;
        zones.width = kMaskWidth;
        zones.height = kMaskHeight;
        return zones;
    }();
    std::string name = kZonesFileName;

    // The boxes of the zones, kept beside them so that a hit test looks at a
    // zone's points only when the point lies in its box; made again after an edit.
    const std::vector<Box>& Boxes();
    void BoxesChanged() noexcept { boxesStale_ = true; }

private:
    std::vector<Box> boxes_;
    bool boxesStale_ = true;
};

// Opens a zones file: its bytes as read from disk, so that text that is not
// UTF-8 is refused by the reader as build refuses it. Gives {inverse} or {error}.
val open(const std::string& bytes, const std::string& name);

// Applies one edit to the document when the reader's rules allow it, checking
// only the zones it changes; gives back {inverse, changed, dirty} (the edit
// that undoes it, the indices of the zones it changed or "all", and the
// quarter's box [x0, y0, x1, y1] whose display pixels, in it and its mirror
// images, may show otherwise, or null when the whole view may), or {error}
// with build's message and the document unchanged.
val apply(const val& edit);

}  // namespace fendrake::editor
