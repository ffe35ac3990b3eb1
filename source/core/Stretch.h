#pragma once
// The stretch of a picture's pixels onto the working raster: nearest pixel,
// each axis on its own. Raster pixel (X, Y) takes picture pixel
// (floor((X + 0.5) / sx), floor((Y + 0.5) / sy)), clamped to the picture, with
// sx = raster width / picture width and sy likewise, all in single precision;
// a raster pixel whose centre lies past (picture extent) * s is not covered
// and becomes 0. Pixels are copied as they are, alpha included. Every raster
// pixel is written, so the raster may start with any content.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fendrake {

// Rows of 32-bit pixels, `stride` bytes apart, row 0 at the top.
struct PixelRows {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

struct MutablePixelRows {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// Row `row` of the rows: `stride` bytes, which need not be a whole number of
// pixels, past the row before it.
inline const std::uint32_t* RowOf(const PixelRows& rows, std::ptrdiff_t row) noexcept {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(rows.pixels) +
                                                  row * rows.stride);
}
inline std::uint32_t* RowOf(const MutablePixelRows& rows, std::ptrdiff_t row) noexcept {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(rows.pixels) + row * rows.stride);
}

// How many raster pixels one picture pixel spans along an axis.
inline float StretchFactor(int rasterExtent, int pictureExtent) noexcept {
    return float(rasterExtent) / float(pictureExtent);
}

// The picture pixel that raster pixel `index` takes along one axis, or -1
// where the picture does not cover it: the mapping that Stretch uses.
int StretchSource(int index, int rasterExtent, int pictureExtent) noexcept;

// Stretches the picture onto the raster. False when the picture is empty or
// the column table cannot be allocated: the raster is then all 0.
bool Stretch(const PixelRows& picture, const MutablePixelRows& raster) noexcept;

// The working raster, kMaskWidth by kMaskHeight, in memory of its own with a
// picture stretched onto it: what the plug-in's load makes, for those that
// survey or trace a mask without the image facility's bitmap (the tools and
// the editor). Allocating it may throw std::bad_alloc.
class StretchedRaster {
public:
    explicit StretchedRaster(const PixelRows& picture);
    PixelRows Rows() const noexcept;

private:
    std::vector<std::uint32_t> pixels_;
};

// Rows of a picture whose pixels lie one row straight after another.
inline PixelRows PackedRows(const std::uint32_t* pixels, int width, int height) noexcept {
    return {pixels, width, height, std::ptrdiff_t(width) * std::ptrdiff_t(sizeof(std::uint32_t))};
}

}  // namespace fendrake
