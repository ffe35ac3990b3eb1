#pragma once
// A picture decoded from bytes in memory by our image layer's decoders, with
// the layer's limits and memory budget: no files, mappings or threads, so the
// mask editor's WebAssembly module decodes with the code `check` runs on Linux.

#include "GdiPlus.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

namespace fendrake::image {

#if !defined(_WIN32)
struct DecodedPicture {
    struct Free {
        void operator()(Gdiplus::ARGB* pixels) const noexcept { std::free(pixels); }
    };
    Gdiplus::Status status = Gdiplus::UnknownImageFormat;  // Ok, or why there is no picture
    int width = 0;
    int height = 0;
    std::unique_ptr<Gdiplus::ARGB[], Free> pixels;  // 0xAARRGGBB, row 0 at the top, no padding
};

DecodedPicture DecodeInMemory(const unsigned char* data, std::size_t size) noexcept;
#endif

// Why the image facility gave no picture, in words: "not a format, or a
// variant of one, that it decodes".
std::string StatusText(Gdiplus::Status status);

}  // namespace fendrake::image
