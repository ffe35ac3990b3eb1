// GDI+'s wrapper classes over the flat calls.

#include "ImageMemory.h"
#include "Native.h"

namespace Gdiplus {
namespace {

// The one status rule of every wrapper object: a failure is remembered until
// GetLastStatus reads it, and a later success does not hide it.
Status Remember(Status& last, Status status) noexcept {
    // A second failure replaces the first, so the latest one is kept; the caller still gets this
    // call's own status, Ok included.
    if (status != Ok) last = status;
    return status;
}

Status TakeLast(Status& last) noexcept {
    const Status status = last;
    // Reading clears the failure: a second read straight after gives Ok.
    last = Ok;
    return status;
}

}  // namespace

Image::~Image() {
    // The handle is null when a constructor got no bitmap, and then there is nothing to dispose.
    if (nativeImage) GdipDisposeImage(nativeImage);
}

UINT Image::GetWidth() {
    // Returned as 0 if the call fails without writing it; the reason then waits in lastResult.
    UINT width = 0;
    SetStatus(GdipGetImageWidth(nativeImage, &width));
    return width;
}

UINT Image::GetHeight() {
    UINT height = 0;
    SetStatus(GdipGetImageHeight(nativeImage, &height));
    return height;
}

Status Image::GetLastStatus() { return TakeLast(lastResult); }

Status Image::SetStatus(Status status) { return Remember(lastResult, status); }

Bitmap::Bitmap(const WCHAR* filename, BOOL) {
    GpBitmap* bitmap = nullptr;
    // A constructor cannot return a status, so a failed load is kept for GetLastStatus.
    SetStatus(GdipCreateBitmapFromFile(filename, &bitmap));
    nativeImage = bitmap;
}

Bitmap::Bitmap(const BYTE* data, std::size_t size) {
    GpBitmap* bitmap = nullptr;
    SetStatus(fendrake::image::CreateBitmapFromMemory(data, size, &bitmap, true));
    nativeImage = bitmap;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    GpBitmap* bitmap = nullptr;
    // With a null scan0 the call provides the pixel memory itself, so the stride is passed as 0.
    SetStatus(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap));
    nativeImage = bitmap;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
    // Checked here because the flat call is given the local argb and never sees this pointer.
    if (!color) return SetStatus(InvalidParameter);
    ARGB argb = 0;
    const Status status = SetStatus(GdipBitmapGetPixel(nativeImage, x, y, &argb));
    // After a failure the caller's color keeps its old value.
    if (status == Ok) color->SetValue(argb);
    return status;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData) {
    return SetStatus(GdipBitmapLockBits(nativeImage, rect, flags, format, lockedBitmapData));
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData) {
    return SetStatus(GdipBitmapUnlockBits(nativeImage, lockedBitmapData));
}

}  // namespace Gdiplus
