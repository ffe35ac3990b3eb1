/*
 * Chooses a decoder from the file's first bytes, runs it under a memory budget and moves the
 * resulting pixels into a GpImage. A Picture owns the pixels while a decoder works, so an early
 * return frees them, and Release hands them on after success. A plain BMP whose bytes outlive the
 * image is only planned by Decode; Materialize writes its pixels later.
 */
#include "Decode.h"

#include "Budget.h"
#include "Decoders.h"
#include "PictureHeader.h"

#include <cstdlib>
#include <cstring>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

using Decoder = Status (*)(const unsigned char*, std::size_t, Picture&) noexcept;

Decoder DecoderFor(const unsigned char* data, std::size_t size) noexcept {
    switch (FormatOf(data, size)) {
    case PictureFormat::Bmp: return DecodeBmp;
    case PictureFormat::Png: return DecodePng;
    case PictureFormat::Gif: return DecodeGif;
    case PictureFormat::Jpeg: return DecodeJpeg;
    case PictureFormat::Unknown: break;
    }
    return nullptr;
}

}  // namespace

Picture::~Picture() { BudgetFree(pixels_); }

// 0 stands for a side that is too long. Within kMaxSide the result is at most 16384 * 16384 * 4 =
// 2^30, so it cannot overflow.
std::uint64_t PictureBytes(std::uint64_t width, std::uint64_t height) noexcept {
    if (width > kMaxSide || height > kMaxSide) return 0;
    return width * height * sizeof(ARGB);
}

Status Picture::Allocate(std::uint64_t width, std::uint64_t height, std::uint64_t working, bool zeroed) noexcept {
    if (width == 0 || height == 0) return UnknownImageFormat;
    const std::uint64_t bytes = PictureBytes(width, height);
    // Each part is capped before the two are added, so the sum cannot wrap. `working` is only
    // tested for room, not reserved.
    if (bytes == 0 || bytes > kMaxPixelBytes || working > kMaxPixelBytes || !BudgetFits(bytes + working))
        return OutOfMemory;
    void* memory = BudgetAlloc(std::size_t(bytes));
    if (!memory) return OutOfMemory;
    if (zeroed) std::memset(memory, 0, std::size_t(bytes));
    // The old pixels go only once the new block is there, so a failed call leaves the picture as
    // it was.
    BudgetFree(pixels_);
    pixels_ = static_cast<ARGB*>(memory);
    width_ = UINT(width);
    height_ = UINT(height);
    return Ok;
}

// Takes ownership: the block must be one that BudgetFree can release, and not the one already
// held.
void Picture::Adopt(ARGB* pixels, UINT width, UINT height) noexcept {
    BudgetFree(pixels_);
    pixels_ = pixels;
    width_ = width;
    height_ = height;
}

ARGB* Picture::Release() noexcept {
    ARGB* pixels = pixels_;
    pixels_ = nullptr;
    width_ = height_ = 0;
    return pixels;
}

Status Decode(const unsigned char* data, std::size_t size, GpImage& image, bool bytesOutlive) noexcept {
    const Decoder decoder = DecoderFor(data, size);
    if (!decoder) return UnknownImageFormat;
    if (bytesOutlive && decoder == DecodeBmp) {
        BmpRows rows;
        const Status planned = PlanBmpRows(data, size, rows);
        if (planned == Ok) {
            image.width = rows.width;
            image.height = rows.height;
            image.deferred = data;
            image.deferredSize = size;
            return Ok;
        }
        // NotImplemented means run-length rows, which cannot be deferred and are decoded below;
        // any other failure is final.
        if (planned != NotImplemented) return planned;
    }
    // Declared before `picture`, so that it outlives it and the pixels of a failed decode are
    // given back to this budget.
    DecodeBudget budget(kMaxPixelBytes);
    Picture picture;
    Status status = decoder(data, size, picture);
    // A library that failed for want of memory reports a damaged file.
    if (status != Ok && budget.Exhausted()) status = OutOfMemory;
    if (status != Ok) return status;
    image.width = picture.width();
    image.height = picture.height();
    image.memory.pixels = picture.Release();
    image.memory.mappedBytes = 0;
    return Ok;
}

Status Materialize(GpImage& image) noexcept {
    if (image.deferred == nullptr || image.memory.pixels != nullptr) return Ok;
    BmpRows rows;
    if (PlanBmpRows(image.deferred, image.deferredSize, rows) != Ok) return GenericError;  // checked before
    DecodeBudget budget(kMaxPixelBytes);
    Picture picture;
    if (const Status status = picture.Allocate(rows.width, rows.height, 0, false); status != Ok) return status;
    WriteBmpRows(rows, picture.Row(0), std::ptrdiff_t(rows.width) * std::ptrdiff_t(sizeof(ARGB)));
    image.memory.pixels = picture.Release();
    image.memory.mappedBytes = 0;
    // Forgotten only now that the pixels are in place: after an OutOfMemory above, the picture is
    // still deferred and can be tried again.
    image.deferred = nullptr;
    image.deferredSize = 0;
    return Ok;
}

}  // namespace fendrake::image
