#pragma once
// A mask picture turned back into zones: the exact inverse of BuildMask, so
// that BuildMask of the traced zones at the traced size marks exactly the
// pixels the picture marks, and no other.
//
// The form of the traced zones file:
// - "size" is the picture's size; a picture larger than the working raster in
//   either direction is first stretched onto the raster exactly as the plug-in
//   stretches it, and the raster (4096 by 5120) is traced instead.
// - "background" is the most common colour of the unmarked pixels (neither
//   blue nor red at 255), so that the rebuilt mask looks like the picture.
// - Each rule is traced on its own: the pixels whose blue byte is 255 become
//   own-half zones, those whose red byte is 255 other-half zones. An own-half
//   area and an other-half area of the very same pixels are one zone of rule
//   both, in the own-half area's place; own-half zones come first.
// - One zone per connected area of a rule, pixels that touch only at a
//   corner connected (as `check` counts zones), in the order of their
//   top-left pixels: a rect or a circle where one marks exactly the area's
//   pixels (DrawnShapes.h), else a polygon. Its edges are as long as the pixel centres allow: each
//   outline is cut into the fewest stretches that one straight line each can
//   follow, keeping the area's centres inside or on it and all others
//   strictly out, and a corner stands where two lines meet, anywhere in the
//   quarter X >= 0, Y >= 0 (FewestCorners.h).
// - Every zone is drawn by BuildMask's own code, as read back from the text
//   written, and compared with its area's pixels before it is kept; one that
//   differs takes corners on pixel edges, X = column * 4096 / W and
//   Y = row * 5120 / H, and at last one at each corner of its outline, which
//   is exact by construction: so the trace is exact whatever the shape.
// - Every further outline of the area (a hole, or the outline of a part met
//   only at a corner) is joined to the first outline's first corner by a
//   bridge of zero width, walked there and back: straight, or along pixel
//   edges where corners lie on them. Under the even-odd rule a bridge walked
//   twice adds nothing, and the check sees that no centre lies on one.

#include "Stretch.h"

#include <cstddef>
#include <string>

namespace fendrake::zones {

struct TracedMask {
    int width = 0;  // the size traced, the file's "size"
    int height = 0;
    bool stretched = false;  // the picture was larger than the working raster, which was traced instead
    std::size_t ownHalfZones = 0;
    std::size_t otherHalfZones = 0;
    std::size_t bothZones = 0;      // an own-half and an other-half area of the very same pixels, as one zone
    std::size_t points = 0;         // polygon points of all polygons together, bridges included
    std::size_t bridges = 0;        // outlines joined to another by a bridge
    std::size_t specks = 0;         // zones of at most kSpeckPictureCells traced pixels
    std::size_t largestPoints = 0;  // the most points one zone takes
    std::size_t textBytes = 0;      // the zones file's length, when it was made
    std::string text;               // the zones file; empty when refused
    std::string refusal;            // why the zones exceed what `build` reads; empty when traced

    std::size_t Zones() const noexcept { return ownHalfZones + otherHalfZones + bothZones; }
    bool Refused() const noexcept { return !refusal.empty(); }
};

// Traces a decoded picture. A picture that needs more zones, polygon points or
// text than a zones file may hold is refused with the counts it would need
// and what causes them; nothing else is refused. Throws std::bad_alloc only.
TracedMask TraceMask(const PixelRows& picture);

}  // namespace fendrake::zones
