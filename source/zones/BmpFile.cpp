/*
 * Builds uncompressed BMP files in memory, 24-bit or 32-bit with alpha. Encode checks the picture,
 * has Headers write everything before the pixels, then fills in the rows in the order the layout
 * asks for. Both take the row length from RowBytes, so the image size in the header agrees with
 * the pixels that follow.
 */
#include "BmpFile.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace fendrake::bmp {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// 32-bit pictures use the V4 header, whose masks say where alpha is: readers
// may ignore the fourth byte of a plain 32-bit BMP.
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kBitFields = 3;

// BMP fields are little-endian, so the low byte goes first whatever the machine; bits above the
// low 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

// Rounds a row up to whole 32-bit words, as BMP requires: 3 pixels of 24 bits are 72 bits, (72 +
// 31) / 32 = 3 words, so 12 bytes, 3 of them padding.
std::uint64_t RowBytes(std::int64_t width, int bitsPerPixel) {
    return (std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 31) / 32 * 4;
}

std::vector<std::uint8_t> Headers(std::int32_t width, std::int32_t height, const Layout& layout) {
    if (layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32)
        throw std::invalid_argument("BMP depth must be 24 or 32, not " + std::to_string(layout.bitsPerPixel));
    const bool v4 = layout.bitsPerPixel == 32;
    const std::uint32_t headerBytes = v4 ? kV4HeaderBytes : kInfoHeaderBytes;
    // 14 + 40 = 54 for 24-bit files, 14 + 108 = 122 for 32-bit ones.
    const std::uint32_t pixelOffset = kFileHeaderBytes + headerBytes;
    // Widened before negating, since the lowest int32 has no positive counterpart in 32 bits.
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    const std::uint64_t imageBytes = RowBytes(width, layout.bitsPerPixel) * std::uint64_t(rows);

    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset);
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(pixelOffset + imageBytes));  // wraps for absurd sizes; readers ignore it
    Put32(out, 0);                                        // reserved
    Put32(out, pixelOffset);
    Put32(out, headerBytes);
    Put32(out, std::uint32_t(width));
    // In a BMP a negative height marks rows stored from the top down.
    Put32(out, std::uint32_t(layout.topDown ? -std::int64_t{height} : std::int64_t{height}));
    Put16(out, 1);  // planes
    Put16(out, std::uint32_t(layout.bitsPerPixel));
    Put32(out, v4 ? kBitFields : 0);
    Put32(out, std::uint32_t(imageBytes));
    Put32(out, std::uint32_t(layout.pixelsPerMetre));
    Put32(out, std::uint32_t(layout.pixelsPerMetre));
    Put32(out, 0);  // colours used
    Put32(out, 0);  // important colours
    if (v4) {
        Put32(out, 0x00FF0000);                      // red mask
        Put32(out, 0x0000FF00);                      // green mask
        Put32(out, 0x000000FF);                      // blue mask
        Put32(out, 0xFF000000);                      // alpha mask
        Put32(out, 0x73524742);                      // colour space 'sRGB'
        // These 48 bytes complete the 108 of the V4 header, after 40 common ones, 16 of masks and
        // 4 of colour space.
        for (int i = 0; i < 12; ++i) Put32(out, 0);  // endpoints and gamma, unused for sRGB
    }
    return out;
}

std::vector<std::uint8_t> Encode(int width, int height, const std::uint32_t* pixels, const Layout& layout) {
    if (width <= 0 || height <= 0 || pixels == nullptr) throw std::invalid_argument("a BMP needs at least one pixel");
    std::vector<std::uint8_t> out = Headers(width, height, layout);
    // The length of the headers is also the pixel offset they declare, so the rows must start
    // exactly here.
    const std::size_t headerBytes = out.size();
    const auto rowBytes = std::size_t(RowBytes(width, layout.bitsPerPixel));
    out.resize(headerBytes + rowBytes * std::size_t(height), 0);  // padding stays zero
    const bool alpha = layout.bitsPerPixel == 32;
    for (int i = 0; i < height; ++i) {
        // Bottom-up files store the last row first.
        const int row = layout.topDown ? i : height - 1 - i;
        const std::uint32_t* in = pixels + std::size_t(row) * std::size_t(width);
        // Each row is placed by its own offset, which steps over the padding the pixel loop leaves
        // untouched.
        std::uint8_t* o = out.data() + headerBytes + std::size_t(i) * rowBytes;
        for (int x = 0; x < width; ++x) {
            *o++ = std::uint8_t(in[x]);        // blue
            *o++ = std::uint8_t(in[x] >> 8);   // green
            *o++ = std::uint8_t(in[x] >> 16);  // red
            if (alpha) *o++ = std::uint8_t(in[x] >> 24);
        }
    }
    return out;
}

}  // namespace fendrake::bmp
