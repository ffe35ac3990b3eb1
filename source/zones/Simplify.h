#pragma once
// A polygon zone with fewer corners, and what that does to its pixels in a
// picture of the document's size.
//
// With no tolerance, not one pixel may change: the zone alone is built at
// that size and traced back (Trace.h), and the area's one zone is kept, as a
// polygon (a rect the tracer finds becomes its four corners) or as the circle
// that marks exactly those pixels, since no polygon of few corners does. With
// a tolerance of t pixels, corners are dropped where the outline stays within
// t pixels of the one drawn (Douglas-Peucker, measured in picture pixels),
// and the pixels gained and lost are counted. The zone's rule, name and
// comment stay as they are.

#include "Zones.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fendrake::zones {

// Pixels that one zone alone marks after a change and not before (gained),
// or before and not after (lost), for each rule's colour.
struct PixelChanges {
    std::uint64_t ownHalfGained = 0, ownHalfLost = 0;
    std::uint64_t otherHalfGained = 0, otherHalfLost = 0;

    std::uint64_t OwnHalf() const noexcept { return ownHalfGained + ownHalfLost; }
    std::uint64_t OtherHalf() const noexcept { return otherHalfGained + otherHalfLost; }
    bool None() const noexcept { return OwnHalf() + OtherHalf() == 0; }
};

// The pixels that change in a picture of width by height when `before` is
// replaced by `after`, each built alone. Only the rows and columns their
// folded boxes reach are built, a few rows at a time.
PixelChanges ChangedPixels(const Zone& before, const Zone& after, int width, int height);

struct SimplifiedZone {
    Zone zone;  // the zone with fewer corners
    std::size_t cornersBefore = 0;
    PixelChanges changes;
    std::string words;    // what changes, in a sentence: "12 corners in place of 48; not one pixel changes"
    std::string refusal;  // why the zone is not simplified; empty when it is

    bool Refused() const noexcept { return !refusal.empty(); }
};

// The polygon with fewer corners, for a picture of width by height, moving
// no corner more than `tolerancePixels` from the outline drawn (0: not one
// pixel changes), or the refusal in plain words: not a polygon, a tolerance
// that is not a number of pixels, pixels in several separate areas or none,
// or no fewer corners. Throws std::bad_alloc only; with no tolerance it
// holds one picture of width by height and its trace.
SimplifiedZone Simplified(const Zone& polygon, int width, int height, double tolerancePixels);

}  // namespace fendrake::zones
