#pragma once
// The limits of reading and decoding a picture, on every platform: what the
// plug-in, the tools and our image layer hold a picture file to.

#include "PictureHeader.h"

#include <cstddef>

namespace fendrake::image {

// Written beside the pictures' headers, where check's survey, which links no
// image code, finds it too.
using fendrake::kDecodeBudget;

// The largest file read: twice the largest picture's pixels, and a little more
// for headers and palettes. A larger file is not a picture that decodes.
inline constexpr std::size_t kMaxPictureFileBytes = 2 * kDecodeBudget + (std::size_t{1} << 20);

// The size of a huge page: memory of at least this much (a file read whole, a
// raster) gets a mapping of its own, aligned and advised for huge pages, so
// that its first touch costs a few dozen faults instead of thousands.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace fendrake::image
