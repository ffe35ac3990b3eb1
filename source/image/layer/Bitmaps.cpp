// The flat calls that make, read and release pictures and rasters.

#include "Decode.h"
#include "Decoders.h"
#include "Faults.h"
#include "FileBytes.h"
#include "ImageMemory.h"
#include "Native.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fendrake::image {

// With bytesOutlive set, the picture may keep `data` itself, so the bytes must stay valid and
// unchanged until it is disposed of or has been given pixels of its own.
Gdiplus::Status CreateBitmapFromMemory(const unsigned char* data, std::size_t size, Gdiplus::GpBitmap** bitmap,
                                       bool bytesOutlive) noexcept {
    if ((!data && size) || !bitmap) return Gdiplus::InvalidParameter;
    Gdiplus::GpImage* image = AllocObject<Gdiplus::GpImage>();
    if (!image) return Gdiplus::OutOfMemory;
    // A failed Decode leaves the image untouched, so only the object has to be freed here, and the
    // caller's pointer is not yet written.
    if (const Gdiplus::Status status = Decode(data, size, *image, bytesOutlive); status != Gdiplus::Ok) {
        FreeObject(image);
        return status;
    }
    *bitmap = image;
    return Gdiplus::Ok;
}

}  // namespace fendrake::image

namespace Gdiplus {

using fendrake::image::AllocObject;
using fendrake::image::FreeObject;

namespace DllExports {

void* GdipAlloc(std::size_t size) noexcept {
    // Differences between pointers into a larger block would not fit ptrdiff_t.
    if (size > std::size_t(std::numeric_limits<std::ptrdiff_t>::max())) return nullptr;
    if (fendrake::image::FaultRequested(fendrake::image::Fault::Alloc)) return nullptr;
    return std::malloc(size);
}

void GdipFree(void* ptr) noexcept { std::free(ptr); }

Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) noexcept {
    if (!filename || !bitmap) return InvalidParameter;
    fendrake::image::FileBytes file;
    if (const Status status = file.Read(filename); status != Ok) return status;
    // `file` dies when this returns, so bytesOutlive keeps its default of false: a deferred
    // picture would point into freed bytes.
    return fendrake::image::CreateBitmapFromMemory(file.data(), file.size(), bitmap);
}

Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap) noexcept {
    // Only the form that makes a fresh, zeroed raster is supported.
    if (!bitmap || width <= 0 || height <= 0 || stride != 0 || scan0 != nullptr || format != PixelFormat32bppARGB)
        return InvalidParameter;
    // Both sides are below 2^31, so the product times 4 stays below 2^64. In 32 bits, 65536 by
    // 65536 would come out as 0 bytes.
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(ARGB);
    // Past this test the cast to size_t below loses nothing, even where size_t has 32 bits.
    if (bytes > std::uint64_t(std::numeric_limits<std::ptrdiff_t>::max())) return OutOfMemory;
    GpImage* image = AllocObject<GpImage>();
    if (!image) return OutOfMemory;
    if (!fendrake::image::AllocateZeroedPixels(std::size_t(bytes), image->memory)) {
        FreeObject(image);
        return OutOfMemory;
    }
    image->width = UINT(width);
    image->height = UINT(height);
    *bitmap = image;
    return Ok;
}

// Needs no pixels: Decode sets both sides of a deferred picture when it plans it, so asking for
// the size does not start the decode.
Status GdipGetImageWidth(GpImage* image, UINT* width) noexcept {
    if (!image || !width) return InvalidParameter;
    *width = image->width;
    return Ok;
}

Status GdipGetImageHeight(GpImage* image, UINT* height) noexcept {
    if (!image || !height) return InvalidParameter;
    *height = image->height;
    return Ok;
}

Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) noexcept {
    if (!bitmap || !color) return InvalidParameter;
    // Negative coordinates wrap to huge unsigned values and fail the same test.
    if (UINT(x) >= bitmap->width || UINT(y) >= bitmap->height) return InvalidParameter;
    // The first pixel asked of a deferred picture decodes all of it, and can therefore fail with
    // OutOfMemory; coordinates outside were refused before that cost.
    if (const Status status = fendrake::image::Materialize(*bitmap); status != Ok) return status;
    *color = bitmap->pixels()[std::size_t(UINT(y)) * bitmap->width + UINT(x)];
    return Ok;
}

// Works in two ways: with the caller's buffer the pixels are copied or decoded into it, otherwise
// Scan0 points into the picture's own pixels. Every check and every step that can fail comes
// before the first write to lockedBitmapData, and the picture counts as locked only at the end, so
// a failed call needs no unlock.
Status GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                          BitmapData* lockedBitmapData) noexcept {
    if (!bitmap || !lockedBitmapData || format != PixelFormat32bppARGB) return InvalidParameter;
    // ImageLockModeUserInputBuf alone is not enough: it says where the pixels go, not what access
    // is wanted.
    if ((flags & (ImageLockModeRead | ImageLockModeWrite)) == 0) return InvalidParameter;
    // The caller's buffer is read into, never written back from.
    const bool intoCallers = (flags & ImageLockModeUserInputBuf) != 0;
    if (intoCallers && ((flags & ImageLockModeWrite) != 0 || lockedBitmapData->Scan0 == nullptr))
        return InvalidParameter;
    const Rect whole(0, 0, INT(bitmap->width), INT(bitmap->height));
    const Rect area = rect ? *rect : whole;
    // The sums are taken in 64 bits because X = 2147483647 with Width = 1 would overflow an int
    // and could pass as inside. Empty areas are refused too.
    if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 ||
        std::int64_t{area.X} + area.Width > std::int64_t{bitmap->width} ||
        std::int64_t{area.Y} + area.Height > std::int64_t{bitmap->height})
        return InvalidParameter;
    // An area 100 pixels wide needs a stride of at least 400. A negative stride fails as well, so
    // the caller's rows always run downwards from Scan0.
    if (intoCallers && lockedBitmapData->Stride < std::int64_t{area.Width} * INT(sizeof(ARGB))) return InvalidParameter;
    if (bitmap->locked) return WrongState;
    if (fendrake::image::FaultRequested(fendrake::image::Fault::LockBits)) return OutOfMemory;
    if (intoCallers) {
        auto* first = static_cast<ARGB*>(lockedBitmapData->Scan0);
        const std::ptrdiff_t stride = lockedBitmapData->Stride;
        fendrake::image::BmpRows rows;
        // WriteBmpRows writes every row of the plan, so this path serves only a lock on the whole
        // picture. The plan is worked out again because the image keeps just the file's bytes.
        // They stay deferred afterwards, and a later lock of this kind reads them once more.
        if (bitmap->deferred != nullptr && area.X == 0 && area.Y == 0 && UINT(area.Width) == bitmap->width &&
            UINT(area.Height) == bitmap->height &&
            fendrake::image::PlanBmpRows(bitmap->deferred, bitmap->deferredSize, rows) == Ok) {
            // Straight from the file's bytes into the caller's rows: no pixels of our own.
            fendrake::image::WriteBmpRows(rows, first, stride);
        } else {
            if (const Status status = fendrake::image::Materialize(*bitmap); status != Ok) return status;
            // Rows are copied singly, as the caller's stride may differ from the picture's. For an
            // area at X 10, Y 2 of a picture 100 wide, row 0 comes from pixel 2 * 100 + 10 = 210.
            for (INT y = 0; y < area.Height; ++y)
                std::memcpy(reinterpret_cast<unsigned char*>(first) + std::ptrdiff_t(y) * stride,
                            bitmap->pixels() + std::size_t(area.Y + y) * bitmap->width + std::size_t(area.X),
                            std::size_t(area.Width) * sizeof(ARGB));
        }
    } else {
        // A deferred picture has no pixels to point at yet. Materialize also drops the file's
        // bytes, so whatever is written under this lock is what later reads see, not the file's
        // old content.
        if (const Status status = fendrake::image::Materialize(*bitmap); status != Ok) return status;
        // The pixels are kept in this very format, so the lock hands them out in place.
        lockedBitmapData->Stride = INT(bitmap->width * sizeof(ARGB));
        // Scan0 is the area's first pixel, but the stride remains that of a whole picture row: a
        // caller must step by Stride, not by Width * 4.
        lockedBitmapData->Scan0 = bitmap->pixels() + std::size_t(area.Y) * bitmap->width + std::size_t(area.X);
    }
    bitmap->locked = true;
    lockedBitmapData->Width = UINT(area.Width);
    lockedBitmapData->Height = UINT(area.Height);
    lockedBitmapData->PixelFormat = PixelFormat32bppARGB;
    lockedBitmapData->Reserved = 0;
    return Ok;
}

// Nothing is copied back: a write lock worked on the picture's own pixels, and a caller's buffer
// is for reading only. The BitmapData is tested for null but not compared with the one that was
// locked.
Status GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData) noexcept {
    if (!bitmap || !lockedBitmapData) return InvalidParameter;
    if (!bitmap->locked) return WrongState;
    bitmap->locked = false;
    return Ok;
}

Status GdipDisposeImage(GpImage* image) noexcept {
    if (!image) return InvalidParameter;
    // The pixels go first, since the record of them lives inside the object. A deferred picture's
    // file bytes stay the caller's to free. A Scan0 handed out in place is dead after this.
    fendrake::image::ReleasePixels(image->memory);
    FreeObject(image);
    return Ok;
}

}  // namespace DllExports

// The third argument is ignored and may be null. The token is the same for each call, and shutdown
// ignores it.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) noexcept {
    // Nothing to set up: every call works with or without startup.
    if (!token || !input) return InvalidParameter;
    *token = 1;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) noexcept {}

}  // namespace Gdiplus
