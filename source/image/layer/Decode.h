#pragma once
// Turning the bytes of a picture file into pixels: format detection, the
// checks that refuse a damaged or oversized file, and the decoders.

#include "Native.h"

#include <cstddef>

namespace fendrake::image {

// Ok with `image` holding the picture, or why there is none (then `image` is untouched).
Gdiplus::Status Decode(const unsigned char* data, std::size_t size, Gdiplus::GpImage& image) noexcept;

}  // namespace fendrake::image
