/*
 * Turns in-memory ARGB pictures into BMP files for tests, whole or damaged on purpose. The
 * ordinary and truncating writers go through EncodeBmp, which checks the dimensions against the
 * pixel count before bmp::Encode gets the raw pixel pointer. The size-claiming writer takes no
 * picture and starts from bare headers instead. Bad arguments and failed writes surface as
 * exceptions.
 */
#include "Bmp.h"

#include "BmpFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fendrake::test {
namespace {

bmp::Layout LayoutOf(const BmpOptions& options) {
    return {options.bitsPerPixel, options.topDown, options.pixelsPerMetre};
}

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    file.close();
    // Tested after close, so that a failed open, write or final flush is caught here alike.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const BmpPicture& picture, const BmpOptions& options) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height))
        throw std::invalid_argument("BMP picture needs width * height pixels");
    return bmp::Encode(picture.width, picture.height, picture.pixels.data(), LayoutOf(options));
}

void WriteBmp(const std::filesystem::path& path, const BmpPicture& picture, const BmpOptions& options) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture, options);
    WriteBytes(path, bytes.data(), bytes.size());
}

void WriteTruncatedBmp(const std::filesystem::path& path, const BmpPicture& picture, std::size_t keepBytes,
                       const BmpOptions& options) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture, options);
    // Equality is refused too, since keeping every byte would leave a whole file.
    if (keepBytes >= bytes.size()) throw std::invalid_argument("a truncated BMP must lose some bytes");
    WriteBytes(path, bytes.data(), keepBytes);
}

void WriteBmpClaimingSize(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                          const BmpOptions& options) {
    std::vector<std::uint8_t> bytes = bmp::Headers(width, height, LayoutOf(options));
    const std::uint64_t rowBytes = width > 0 ? bmp::RowBytes(width, options.bitsPerPixel) : 0;
    // Capped at 65536 bytes, so that a huge claimed width costs little: 100000 pixels at 24 bits
    // would need 300000.
    bytes.resize(bytes.size() + std::size_t(std::min<std::uint64_t>(rowBytes, 1u << 16)), 0x7F);
    WriteBytes(path, bytes.data(), bytes.size());
}

BmpPicture AntiAliasedDisc(int width, int height, double radius) {
    constexpr std::uint32_t kField = 0xFF002800;
    BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), kField)};
    const double cx = width / 2.0, cy = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Coverage is estimated from the distance between the centres of pixel and disc: 1 up
            // to radius - 0.5, 0 from radius + 0.5, linear between. At exactly the radius it is
            // 0.5, giving blue 128 and green 20.
            const double cover = std::clamp(radius + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy), 0.0, 1.0);
            if (cover == 0.0) continue;
            const auto blue = std::uint32_t(std::lround(255.0 * cover));
            const auto green = std::uint32_t(std::lround(40.0 * (1.0 - cover)));
            picture.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0xFF000000u | green << 8 | blue;
        }
    return picture;
}

}  // namespace fendrake::test
