#pragma once
// Turning the bytes of a picture file into pixels: the formats GDI+ reads
// (BMP, PNG, GIF, JPEG), known by their first bytes, each with its decoder
// (Decoders.h) under one memory budget of kMaxPixelBytes (Budget.h).

#include "Native.h"

#include <cstddef>

namespace fendrake::image {

// Ok with `image` holding the picture, or why there is none (then `image` is
// untouched): UnknownImageFormat for another format or a damaged or cut-off
// file, OutOfMemory for a picture that would take more than the budget.
// When the bytes outlive `image`, a BMP of plain rows is only checked here,
// and its pixels are written when they are first asked for (Materialize, or a
// lock with the caller's buffer): every way it can fail is found here all the same.
Gdiplus::Status Decode(const unsigned char* data, std::size_t size, Gdiplus::GpImage& image,
                       bool bytesOutlive = false) noexcept;
// Gives a deferred picture its pixels: Ok, or OutOfMemory.
Gdiplus::Status Materialize(Gdiplus::GpImage& image) noexcept;

}  // namespace fendrake::image
