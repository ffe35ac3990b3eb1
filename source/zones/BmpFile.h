#pragma once
// Writes Windows BMP files: uncompressed 24-bit (what every painting program
// opens) or 32-bit with an alpha mask. The mask tool writes masks with it, and
// the tests write their picture fixtures with it.

#include <cstdint>
#include <vector>

namespace fendrake::bmp {

struct Layout {
    int bitsPerPixel = 24;               // 24 drops alpha; 32 keeps it (with an explicit alpha mask)
    bool topDown = false;                // rows stored top first, marked by a negative height
    std::int32_t pixelsPerMetre = 2835;  // 72 dpi
};

// Bytes in one stored row: whole 4-byte words.
std::uint64_t RowBytes(std::int64_t width, int bitsPerPixel);

// The file and info headers of a picture of width by height pixels; the pixel
// data follows them. Throws std::invalid_argument for a depth other than 24 or 32.
std::vector<std::uint8_t> Headers(std::int32_t width, std::int32_t height, const Layout& layout);

// A whole file. `pixels` are 0xAARRGGBB, width * height of them, row 0 at the
// top. Throws std::invalid_argument for an empty picture or a bad depth.
std::vector<std::uint8_t> Encode(int width, int height, const std::uint32_t* pixels, const Layout& layout = {});

}  // namespace fendrake::bmp
