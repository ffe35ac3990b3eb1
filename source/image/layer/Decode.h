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
Gdiplus::Status Decode(const unsigned char* data, std::size_t size, Gdiplus::GpImage& image) noexcept;

}  // namespace fendrake::image
