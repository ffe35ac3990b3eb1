#pragma once
// The point tests that a zone's shape is made of, shared by the per-point
// test and the row fill so that both evaluate the very same expressions and
// agree to the last bit.

#include "Zones.h"

#include <algorithm>

namespace fendrake::zones::geometry {

// Whether (x, y) lies on the segment from a to b.
inline bool OnSegment(WorldPoint a, WorldPoint b, double x, double y) noexcept {
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (cross != 0.0) return false;
    return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
}

// Whether the edge from a to b crosses the line at y for the even-odd count;
// half-open in Y, so that a vertex on the line is counted once.
inline bool Crosses(WorldPoint a, WorldPoint b, double y) noexcept { return (a.y > y) != (b.y > y); }

// Where an edge that is not horizontal meets the line at y.
inline double CrossingX(WorldPoint a, WorldPoint b, double y) noexcept {
    return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

}  // namespace fendrake::zones::geometry
