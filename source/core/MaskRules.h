#pragma once
// The working mask: a 4096 by 5120 raster in which one pixel stands for one
// world unit of one quarter of the field. All four quarters share it: a world
// position falls on column |X|, row |Y|, the fractions dropped, so the top-left
// pixel is the centre of the field.
//
// Channels: a blue byte of exactly 255 marks a zone forbidden to a car in its
// home half, a red byte of exactly 255 one forbidden to a car in the other
// half. Pixels are 0xAARRGGBB.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace fendrake {

inline constexpr int kMaskWidth = 4096;
inline constexpr int kMaskHeight = 5120;
inline constexpr std::uint32_t kMarked = 255;
// A car is tested only while it is this low: in the air it is not on a zone.
inline constexpr float kGroundLimit = 40.0f;
// The colour taken where no pixel can be read: marks nothing.
inline constexpr std::uint32_t kUnreadPixel = 0xFF000000;

struct Pixel {
    int column;
    int row;
};

// The pixel of a world position, or none off the raster. A coordinate that is
// not a number fails both comparisons and so has no pixel.
inline std::optional<Pixel> PixelOf(float x, float y) noexcept {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    if (!(ax < float(kMaskWidth) && ay < float(kMaskHeight))) return std::nullopt;
    return Pixel{static_cast<int>(ax), static_cast<int>(ay)};
}

// Team 0 defends Y <= 0, every other team Y >= 0; the centre line is home to both.
inline bool IsHomeHalf(std::uint8_t team, float y) noexcept {
    const bool inOtherHalf = team == 0 ? y > 0.0f : y < 0.0f;
    return !inOtherHalf;
}

inline std::uint32_t BlueOf(std::uint32_t argb) noexcept { return argb & 0xFFu; }
inline std::uint32_t RedOf(std::uint32_t argb) noexcept { return (argb >> 16) & 0xFFu; }
inline std::uint32_t AlphaOf(std::uint32_t argb) noexcept { return argb >> 24; }

// Whether a pixel forbids its square to a car of this team standing at this Y.
inline bool Forbids(std::uint32_t argb, std::uint8_t team, float y) noexcept {
    const std::uint32_t tested = IsHomeHalf(team, y) ? BlueOf(argb) : RedOf(argb);
    return tested == kMarked;
}

// The mask file under the host's data folder; both stadium maps use it.
inline std::filesystem::path MaskPathIn(const std::filesystem::path& dataFolder) {
    return dataFolder / "assets" / "Fendrake" / "UtopiaStadium_P.bmp";
}

}  // namespace fendrake
