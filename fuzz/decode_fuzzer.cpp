// Any bytes as a picture file: decoded or refused, within the memory cap,
// without a sanitizer report.

#include "GdiPlusLayer.h"
#include "ImageMemory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (fendrake::image::CreateBitmapFromMemory(data, size, &bitmap) != Gdiplus::Ok) return 0;
    Gdiplus::UINT width = 0, height = 0;
    Gdiplus::GdipGetImageWidth(bitmap, &width);
    Gdiplus::GdipGetImageHeight(bitmap, &height);
    if (width == 0 || height == 0 || width > Gdiplus::kMaxSide || height > Gdiplus::kMaxSide) __builtin_trap();
    // Every pixel is read, in place, so that memory the decoder left unwritten shows.
    Gdiplus::BitmapData locked{};
    if (Gdiplus::GdipBitmapLockBits(bitmap, nullptr, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) !=
        Gdiplus::Ok)
        __builtin_trap();
    Gdiplus::ARGB sum = 0;
    for (Gdiplus::UINT y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const Gdiplus::ARGB*>(static_cast<const char*>(locked.Scan0) + y * locked.Stride);
        for (Gdiplus::UINT x = 0; x < width; ++x) sum += row[x];
    }
    Gdiplus::GdipBitmapUnlockBits(bitmap, &locked);
    Gdiplus::GdipDisposeImage(bitmap);
    return sum == 0x12345678 ? 0 : 0;
}
