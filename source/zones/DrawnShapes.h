#pragma once
// Rects and circles as `build` draws them, found again in a traced area, so
// that a mask built from a zones file traces back into the shapes drawn.

#include "FewestCorners.h"
#include "Zones.h"

#include <cstdint>
#include <optional>

namespace fendrake::zones {

// One connected area of a rule, with no hole, in a picture of width by height.
struct TracedArea {
    int width = 0;
    int height = 0;
    PixelCorner low;  // its pixels lie in [low.x, high.x) by [low.y, high.y)
    PixelCorner high;
    std::uint64_t pixels = 0;
    AreaRow rows;  // which pixels of a row are the area's
};

// A circle is sought only in an area at least this many pixels across each way.
inline constexpr int kCircleAcross = 8;

// The rect or else the circle, in the quarter X >= 0, Y >= 0, that marks
// exactly the area's pixels as written and read back; none when neither does.
// Its numbers are whole world units, tenths or hundredths where those still
// mark the same pixels, and a circle's centre and radius lie well inside the
// range that does, not on its edge.
std::optional<Zone> DrawnShapeOf(const TracedArea& area);

}  // namespace fendrake::zones
