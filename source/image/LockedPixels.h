#pragma once
// A lock on a bitmap's pixels, as 32-bit ARGB rows, for as long as it lives:
// the one way the plug-in and the tools reach a decoded picture's pixels.

#include "GdiPlus.h"
#include "Stretch.h"

#include <cstdint>

namespace fendrake::image {

class LockedPixels {
public:
    // `mode` is ImageLockModeRead or ImageLockModeWrite; Locked() says whether the lock was had.
    LockedPixels(Gdiplus::Bitmap& bitmap, unsigned mode) noexcept : bitmap_(bitmap) {
        locked_ = bitmap_.LockBits(nullptr, mode, PixelFormat32bppARGB, &data_) == Gdiplus::Ok;
    }
    ~LockedPixels() {
        if (locked_) bitmap_.UnlockBits(&data_);
    }
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

    bool Locked() const noexcept { return locked_; }
    unsigned Width() const noexcept { return data_.Width; }
    unsigned Height() const noexcept { return data_.Height; }
    const Gdiplus::BitmapData& Data() const noexcept { return data_; }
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

}  // namespace fendrake::image
