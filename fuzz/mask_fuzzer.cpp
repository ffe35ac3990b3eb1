// Any bytes as a mask picture, taken the way the plug-in takes its mask: the
// picture decoded, read and stretched through LockBits by the core's stretch
// onto a raster (smaller than the plug-in's, so that a run is quick), and the
// raster read pixel by pixel.

#include "GdiPlusLayer.h"
#include "ImageMemory.h"
#include "Stretch.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kRasterWidth = 256;
constexpr int kRasterHeight = 320;

fendrake::PixelRows Rows(const Gdiplus::BitmapData& data) {
    return {static_cast<const std::uint32_t*>(data.Scan0), int(data.Width), int(data.Height), data.Stride};
}

fendrake::MutablePixelRows MutableRows(const Gdiplus::BitmapData& data) {
    return {static_cast<std::uint32_t*>(data.Scan0), int(data.Width), int(data.Height), data.Stride};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Gdiplus::GpBitmap* picture = nullptr;
    if (fendrake::image::CreateBitmapFromMemory(data, size, &picture) != Gdiplus::Ok) return 0;
    Gdiplus::GpBitmap* raster = nullptr;
    if (Gdiplus::GdipCreateBitmapFromScan0(kRasterWidth, kRasterHeight, 0, PixelFormat32bppARGB, nullptr, &raster) !=
        Gdiplus::Ok)
        __builtin_trap();
    Gdiplus::BitmapData source{};
    Gdiplus::BitmapData target{};
    if (Gdiplus::GdipBitmapLockBits(picture, nullptr, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &source) !=
            Gdiplus::Ok ||
        Gdiplus::GdipBitmapLockBits(raster, nullptr, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &target) !=
            Gdiplus::Ok)
        __builtin_trap();
    if (!fendrake::Stretch(Rows(source), MutableRows(target))) __builtin_trap();
    Gdiplus::GdipBitmapUnlockBits(raster, &target);
    Gdiplus::GdipBitmapUnlockBits(picture, &source);

    // The car check's reads: every raster pixel, and the edges just outside.
    Gdiplus::ARGB sum = 0;
    for (int y = -1; y <= kRasterHeight; ++y)
        for (int x = -1; x <= kRasterWidth; ++x) {
            Gdiplus::ARGB value = 0xFF000000;
            Gdiplus::GdipBitmapGetPixel(raster, x, y, &value);
            sum += value;
        }
    Gdiplus::GdipDisposeImage(raster);
    Gdiplus::GdipDisposeImage(picture);
    return sum == 0x12345678 ? 0 : 0;
}
