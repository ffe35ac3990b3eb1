/*
 * Turns a picture file into the fixed-size raster that pixel reads and grid samples come from.
 * Load decodes the picture, replaces the old raster, stretches the pixels across under two locks,
 * then samples the grid through PixelOr. A picture without pixels still gives a raster of zeros.
 */
#include "MaskRaster.h"

#include "FileName.h"
#include "MaskRules.h"
#include "Stretch.h"

#include <new>
#include <utility>

namespace fendrake {
namespace {

// Holds a lock on a bitmap's pixels for as long as it lives.
class LockedPixels {
public:
    // The null rectangle locks the whole bitmap, read as 32-bit ARGB; the rows handed out are
    // usable only if Locked() is true and while this object lives.
    LockedPixels(Gdiplus::Bitmap& bitmap, unsigned mode) noexcept : bitmap_(bitmap) {
        locked_ = bitmap_.LockBits(nullptr, mode, PixelFormat32bppARGB, &data_) == Gdiplus::Ok;
    }
    ~LockedPixels() {
        if (locked_) bitmap_.UnlockBits(&data_);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    bool Locked() const noexcept { return locked_; }
    PixelRows Rows() const noexcept {
        return {static_cast<const std::uint32_t*>(data_.Scan0), int(data_.Width), int(data_.Height), data_.Stride};
    }
    MutablePixelRows MutableRows() const noexcept {
        return {static_cast<std::uint32_t*>(data_.Scan0), int(data_.Width), int(data_.Height), data_.Stride};
    }

private:
    Gdiplus::Bitmap& bitmap_;
    Gdiplus::BitmapData data_{};
    bool locked_ = false;
};

}  // namespace

MaskRaster::Outcome MaskRaster::Load(const std::filesystem::path& file) {
    // Owned here until the end, whatever leaves this function early.
    const std::unique_ptr<Gdiplus::Bitmap> picture(new Gdiplus::Bitmap(image::WideFileName(file).c_str()));
    if (picture == nullptr) {
        // This early return drops the old raster too, so an earlier mask does not outlive the
        // failed load.
        Release();
        return Outcome::NoPicture;
    }
    const bool decoded = picture->GetWidth() != 0 && picture->GetHeight() != 0;

    Release();
    std::unique_ptr<Raster> raster(new (std::nothrow) Raster);
    if (raster != nullptr) raster->bitmap.reset(new Gdiplus::Bitmap(kMaskWidth, kMaskHeight, PixelFormat32bppARGB));
    if (raster == nullptr || raster->bitmap == nullptr) return decoded ? Outcome::NoRaster : Outcome::Undecoded;
    raster_ = std::move(raster);

    if (decoded) {
        // A lock that fails leaves the new raster as it was made: every pixel 0.
        const LockedPixels source(*picture, Gdiplus::ImageLockModeRead);
        if (source.Locked()) {
            // The target is unlocked at the end of this block, before SampleGrid reads it.
            const LockedPixels target(*raster_->bitmap, Gdiplus::ImageLockModeWrite);
            if (target.Locked()) Stretch(source.Rows(), target.MutableRows());
        }
    }
    SampleGrid();
    return decoded ? Outcome::Loaded : Outcome::Undecoded;
}

// Needs raster_ in place. Samples lie row by row: column 2 of row 1 is pixel (2 * kGridStep,
// kGridStep), kept at index kGridColumns + 2.
void MaskRaster::SampleGrid() noexcept {
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            raster_->gridSamples[std::size_t(row) * kGridColumns + std::size_t(column)] =
                PixelOr(column * kGridStep, row * kGridStep, kUnreadPixel);
}

std::uint32_t MaskRaster::PixelOr(int x, int y, std::uint32_t unread) const noexcept {
    // GetPixel sets the colour only on success, so a point outside the raster gives back `unread`.
    Gdiplus::Color color(unread);
    if (raster_ != nullptr) raster_->bitmap->GetPixel(x, y, &color);
    return color.GetValue();
}

}  // namespace fendrake
