#pragma once
// The working mask's raster, owned here alone: made from a picture file,
// released, and read one pixel at a time.

#include "GdiPlus.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace fendrake {

class MaskRaster {
public:
    enum class Outcome {
        Loaded,      // a new raster, stretched from the picture
        Undecoded,   // the picture has no pixels: a new raster of 0, if one could be made
        NoPicture,   // no raster: the picture object could not be allocated
        NoRaster,    // no raster: the raster could not be allocated
    };

    // Decodes the file and stretches it onto a new raster. The old raster is
    // released first, so that at most one is held at a time.
    Outcome Load(const std::filesystem::path& file);
    void Release() noexcept { bitmap_.reset(); }
    bool Empty() const noexcept { return bitmap_ == nullptr; }

    // The pixel at (x, y) as 0xAARRGGBB, or `unread` where it cannot be read.
    std::uint32_t PixelOr(int x, int y, std::uint32_t unread) const noexcept;

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

}  // namespace fendrake
