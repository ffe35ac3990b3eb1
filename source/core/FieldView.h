#pragma once
// The whole field seen from above, as the plug-in reads its working mask: all
// four quarters, X growing to the right and Y downwards, kFieldScale world
// units to a picture pixel. The blue team's half (Y < 0) is the upper half,
// the orange team's the lower. Shared by the mask tool's preview and the
// stand-in host's picture of a match, so both show the same field.
//
// Each team's forbidden area is painted in its colour, both colours in
// stripes where the two overlap. A picture pixel counts as forbidden when any
// world unit of its square is, so that a speck too small to see at this scale
// still shows.

#include "MaskRules.h"
#include "Stretch.h"

#include <cstdint>
#include <vector>

namespace fendrake {

inline constexpr int kFieldScale = 8;
inline constexpr int kFieldWidth = 2 * kMaskWidth / kFieldScale;
inline constexpr int kFieldHeight = 2 * kMaskHeight / kFieldScale;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kFieldGrass{38, 92, 52};
inline constexpr Rgb kHalfwayLine{240, 240, 240};
// Where a car of that team is demolished.
inline constexpr Rgb kBlueTeamZone{40, 110, 255};
inline constexpr Rgb kOrangeTeamZone{255, 130, 20};
// Each team's half is framed in a darker shade of its colour, apart from its zones.
inline constexpr Rgb kBlueHalfFrame{16, 40, 120};
inline constexpr Rgb kOrangeHalfFrame{140, 62, 0};
// Where both teams are demolished: stripes of the two, this many pixels wide.
inline constexpr int kBothStripeWidth = 6;
// The colour of picture pixel (x, y) for which team's cars are demolished there:
// grass for neither, the team's colour for one, the two in stripes for both.
constexpr Rgb ZoneColour(bool blueDemolished, bool orangeDemolished, int x, int y) noexcept {
    if (blueDemolished && orangeDemolished)
        return ((x + y) / kBothStripeWidth) % 2 == 0 ? kBlueTeamZone : kOrangeTeamZone;
    if (blueDemolished) return kBlueTeamZone;
    if (orangeDemolished) return kOrangeTeamZone;
    return kFieldGrass;
}
// The frame that names each half by its team's colour, in pixels.
inline constexpr int kHalfFrameWidth = 6;

// Rows of 3-byte RGB pixels, row 0 at the top, no padding.
struct FieldPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb At(int x, int y) const noexcept {
        const std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return {p[0], p[1], p[2]};
    }
};

// Where a world position lands on the picture, in picture pixels; the
// picture pixel is the integer part.
struct FieldPoint {
    double x = 0.0;
    double y = 0.0;
};
inline FieldPoint FieldPointOf(double worldX, double worldY) noexcept {
    return {(worldX + kMaskWidth) / kFieldScale, (worldY + kMaskHeight) / kFieldScale};
}

// The field for a working raster of kMaskWidth by kMaskHeight pixels; rows of
// another size, or none, draw the field with no zones. Throws std::bad_alloc
// only.
FieldPicture DrawField(const PixelRows& raster);

}  // namespace fendrake
