#pragma once
// Where a picture's pixels live: the heap for decoded pictures and small
// rasters, a mapping of their own for large rasters.

#include "GdiPlusLayer.h"

#include <cstddef>

namespace fendrake::image {

struct PixelMemory {
    Gdiplus::ARGB* pixels = nullptr;
    std::size_t mappedBytes = 0;  // the length to unmap; 0 for heap memory, which std::free releases
};

// Zeroed memory for a raster of `bytes` bytes; false when there is none.
bool AllocateZeroedPixels(std::size_t bytes, PixelMemory& memory) noexcept;
// Gives the pixels back, whichever way they were allocated, and empties `memory`.
void ReleasePixels(PixelMemory& memory) noexcept;

}  // namespace fendrake::image
