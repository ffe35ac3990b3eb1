#pragma once
// One decoder per format that GDI+ reads, each over the whole file in memory.
//
// Every decoder refuses, before it allocates, a picture larger than kMaxSide
// on a side or whose memory (the picture at 4 bytes a pixel plus what the
// decoder holds besides) passes kMaxPixelBytes: OutOfMemory. It refuses a
// file whose pixel data ends early or is damaged: UnknownImageFormat. "Ends
// early" for each format:
// - BMP: uncompressed rows short of width x height at the pixel offset; RLE
//   data that stops before its end-of-picture code while rows remain;
// - PNG: the image data stops before the last row of the last pass;
// - GIF: the first picture's data stops before its last pixel or before the
//   terminator of its data blocks (what follows the first picture is not read);
// - JPEG: the file stops before its end-of-image marker, or a marker cuts
//   into coded data.

#include "GdiPlusLayer.h"

#include <cstddef>
#include <cstdint>

namespace fendrake::image {

// A decoded picture in the layer's own pixel format: 0xAARRGGBB, row 0 at the
// top, no padding. Its memory is released by std::free.
class Picture {
public:
    Picture() noexcept = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    // Room for a picture of width x height, all 0 unless the decoder writes
    // every pixel itself, when it and `working` bytes more that the decoder
    // needs fit the budget: Ok, OutOfMemory or (an empty side) UnknownImageFormat.
    Gdiplus::Status Allocate(std::uint64_t width, std::uint64_t height, std::uint64_t working,
                             bool zeroed = true) noexcept;
    // Takes a picture that a library allocated through BudgetAlloc.
    void Adopt(Gdiplus::ARGB* pixels, Gdiplus::UINT width, Gdiplus::UINT height) noexcept;
    // Hands the pixels over to the caller, who frees them.
    Gdiplus::ARGB* Release() noexcept;

    Gdiplus::ARGB* Row(std::size_t y) noexcept { return pixels_ + y * width_; }
    Gdiplus::UINT width() const noexcept { return width_; }
    Gdiplus::UINT height() const noexcept { return height_; }

private:
    Gdiplus::ARGB* pixels_ = nullptr;
    Gdiplus::UINT width_ = 0;
    Gdiplus::UINT height_ = 0;
};

// The memory a picture of width x height takes in the layer, if its sides are
// within kMaxSide; 0 when they are not.
std::uint64_t PictureBytes(std::uint64_t width, std::uint64_t height) noexcept;

Gdiplus::Status DecodeBmp(const unsigned char* data, std::size_t size, Picture& picture) noexcept;

// A BMP of plain rows (uncompressed or bit fields), checked whole: writing its
// pixels can no longer fail. It points into the file's bytes.
struct BmpRows {
    const unsigned char* pixels = nullptr;  // the stored first row
    std::size_t rowBytes = 0;
    Gdiplus::UINT width = 0;
    Gdiplus::UINT height = 0;
    bool topDown = false;
    std::uint32_t bits = 0;
    Gdiplus::ARGB palette[256] = {};
    std::uint32_t masks[3] = {};  // red, green, blue
};
// Ok with `rows` when the file is such a BMP within the memory budget;
// NotImplemented for a run-length BMP, which DecodeBmp decodes whole; else
// why the file does not decode, as DecodeBmp says it.
Gdiplus::Status PlanBmpRows(const unsigned char* data, std::size_t size, BmpRows& rows) noexcept;
// Writes the picture into rows of `stride` bytes from `first`, row 0 at the top.
void WriteBmpRows(const BmpRows& rows, Gdiplus::ARGB* first, std::ptrdiff_t stride) noexcept;
Gdiplus::Status DecodePng(const unsigned char* data, std::size_t size, Picture& picture) noexcept;
Gdiplus::Status DecodeGif(const unsigned char* data, std::size_t size, Picture& picture) noexcept;
Gdiplus::Status DecodeJpeg(const unsigned char* data, std::size_t size, Picture& picture) noexcept;

}  // namespace fendrake::image
