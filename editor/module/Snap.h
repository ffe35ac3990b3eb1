// Where the pointer places a point, and the size of a shape being drawn.

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fendrake::editor {

// Where a pointer at (x, y) places a point: on another zone's corner within
// `reach` world units, else on the nearest zone edge within reach, else on
// the axes (X = 0, Y = 0) or the field's sides and ends within reach (the
// other coordinate on the grid), else on the grid of `grid` units. The zone
// `skip` (being dragged) is not snapped to. Gives {x, y, what, kind}: `what`
// names what was met, in the words the page shows.
struct Snapped {
    double x = 0, y = 0;
    std::string what;
    std::string kind;  // corner, edge, line, grid, or empty
};
Snapped Snap(double x, double y, double reach, double grid, int skip);

// A shape's size as the page shows it while it is drawn or dragged: width and
// height of its box, a circle's radius, and the area inside it (even-odd for a
// polygon that crosses itself, where the crossed parts are holes), with
// whether a polygon's edges cross. A size that cannot be told is left out
// (too few coordinates; the area of a polygon that crosses itself).
struct Measured {
    std::optional<double> width, height, radius, area;
    std::optional<bool> crosses;
};
Measured Measure(const std::string& shape, const std::vector<double>& coords);
// What the page says of a polygon whose edges cross, beside it and in the measure.
inline constexpr const char* kCrossesItself = "crosses itself: the crossed parts are holes";

}  // namespace fendrake::editor
