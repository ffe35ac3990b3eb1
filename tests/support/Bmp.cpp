#include "Bmp.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fendrake::test {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
// 32-bit pictures use the V4 header, whose masks say where alpha is: readers
// may ignore the fourth byte of a plain 32-bit BMP.
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kBitFields = 3;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::uint64_t RowBytes(std::int64_t width, int bitsPerPixel) {
    return (std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 31) / 32 * 4;
}

// Headers for a picture of width x |height|; the pixel data follows them.
std::vector<std::uint8_t> Headers(std::int32_t width, std::int32_t height, const BmpOptions& options) {
    if (options.bitsPerPixel != 24 && options.bitsPerPixel != 32)
        throw std::invalid_argument("BMP depth must be 24 or 32, not " + std::to_string(options.bitsPerPixel));
    const bool v4 = options.bitsPerPixel == 32;
    const std::uint32_t headerBytes = v4 ? kV4HeaderBytes : kInfoHeaderBytes;
    const std::uint32_t pixelOffset = kFileHeaderBytes + headerBytes;
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    const std::uint64_t imageBytes = RowBytes(width, options.bitsPerPixel) * std::uint64_t(rows);

    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset);
    out.push_back('B');
    out.push_back('M');
    Put32(out, std::uint32_t(pixelOffset + imageBytes));  // wraps for absurd sizes; readers ignore it
    Put32(out, 0);                                        // reserved
    Put32(out, pixelOffset);
    Put32(out, headerBytes);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(options.topDown ? -std::int64_t{height} : std::int64_t{height}));
    Put16(out, 1);  // planes
    Put16(out, std::uint32_t(options.bitsPerPixel));
    Put32(out, v4 ? kBitFields : 0);
    Put32(out, std::uint32_t(imageBytes));
    Put32(out, std::uint32_t(options.pixelsPerMetre));
    Put32(out, std::uint32_t(options.pixelsPerMetre));
    Put32(out, 0);  // colours used
    Put32(out, 0);  // important colours
    if (v4) {
        Put32(out, 0x00FF0000);  // red mask
        Put32(out, 0x0000FF00);  // green mask
        Put32(out, 0x000000FF);  // blue mask
        Put32(out, 0xFF000000);  // alpha mask
        Put32(out, 0x73524742);  // colour space 'sRGB'
        for (int i = 0; i < 12; ++i) Put32(out, 0);  // endpoints and gamma, unused for sRGB
    }
    return out;
}

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const BmpPicture& picture, const BmpOptions& options) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        throw std::invalid_argument("BMP picture needs width * height pixels");
    std::vector<std::uint8_t> out = Headers(picture.width, picture.height, options);
    const std::size_t headerBytes = out.size();
    const auto rowBytes = std::size_t(RowBytes(picture.width, options.bitsPerPixel));
    out.resize(headerBytes + rowBytes * std::size_t(picture.height), 0);  // padding stays zero
    const bool alpha = options.bitsPerPixel == 32;
    for (int i = 0; i < picture.height; ++i) {
        // Bottom-up files store the last row first.
        const int row = options.topDown ? i : picture.height - 1 - i;
        const std::uint32_t* in = picture.pixels.data() + std::size_t(row) * std::size_t(picture.width);
        std::uint8_t* o = out.data() + headerBytes + std::size_t(i) * rowBytes;
        for (int x = 0; x < picture.width; ++x) {
            *o++ = std::uint8_t(in[x]);        // blue
            *o++ = std::uint8_t(in[x] >> 8);   // green
            *o++ = std::uint8_t(in[x] >> 16);  // red
            if (alpha) *o++ = std::uint8_t(in[x] >> 24);
        }
    }
    return out;
}

void WriteBmp(const std::filesystem::path& path, const BmpPicture& picture, const BmpOptions& options) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture, options);
    WriteBytes(path, bytes.data(), bytes.size());
}

void WriteTruncatedBmp(const std::filesystem::path& path, const BmpPicture& picture, std::size_t keepBytes,
                       const BmpOptions& options) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture, options);
    if (keepBytes >= bytes.size()) throw std::invalid_argument("a truncated BMP must lose some bytes");
    WriteBytes(path, bytes.data(), keepBytes);
}

void WriteBmpClaimingSize(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                          const BmpOptions& options) {
    std::vector<std::uint8_t> bytes = Headers(width, height, options);
    const std::uint64_t rowBytes = width > 0 ? RowBytes(width, options.bitsPerPixel) : 0;
    bytes.resize(bytes.size() + std::size_t(std::min<std::uint64_t>(rowBytes, 1u << 16)), 0x7F);
    WriteBytes(path, bytes.data(), bytes.size());
}

}  // namespace fendrake::test
