#include "Decode.h"

#include <stb_image.h>

#include <cstdint>
#include <cstring>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

std::uint32_t Le16(const unsigned char* p) noexcept { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t Le32(const unsigned char* p) noexcept { return Le16(p) | (Le16(p + 2) << 16); }

// stb reads missing pixel data of an uncompressed BMP as zeros instead of
// failing, so a cut-off file would decode into a partly black picture.
bool BmpPixelDataPresent(const unsigned char* data, std::size_t size) noexcept {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return true;  // not a BMP: stb's own checks apply
    if (size < 26) return false;
    const std::uint32_t offset = Le32(data + 10);
    const std::uint32_t headerSize = Le32(data + 14);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    if (headerSize == 12) {
        width = Le16(data + 18);
        height = Le16(data + 20);
        bitsPerPixel = Le16(data + 24);
    } else {
        if (size < 34) return false;
        const auto signedWidth = static_cast<std::int32_t>(Le32(data + 18));
        const auto signedHeight = static_cast<std::int32_t>(Le32(data + 22));
        width = signedWidth < 0 ? 0 - std::uint64_t(std::int64_t{signedWidth}) : std::uint64_t(signedWidth);
        height = signedHeight < 0 ? 0 - std::uint64_t(std::int64_t{signedHeight}) : std::uint64_t(signedHeight);
        bitsPerPixel = Le16(data + 28);
        const std::uint32_t compression = Le32(data + 30);
        if (compression != 0 && compression != 3) return true;  // stb refuses these itself
    }
    const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return std::uint64_t{offset} + rowBytes * height <= size;
}

// The size stb reports for a picture; a top-down BMP reports a negative height.
bool AcceptableSize(std::int64_t width, std::int64_t height) noexcept {
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0) return false;
    if (width > kMaxSide || height > kMaxSide) return false;
    return std::uint64_t(width) * std::uint64_t(height) * 4 <= kMaxPixelBytes;
}

}  // namespace

Status Decode(const unsigned char* data, std::size_t size, GpImage& image) noexcept {
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return UnknownImageFormat;
    if (!AcceptableSize(width, height)) return OutOfMemory;
    if (!BmpPixelDataPresent(data, size)) return UnknownImageFormat;

    // The flip setting is process-wide in stb; pin it for this thread.
    stbi_set_flip_vertically_on_load_thread(0);
    unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!rgba) return UnknownImageFormat;
    if (!AcceptableSize(width, height) || height < 0) {
        stbi_image_free(rgba);
        return OutOfMemory;
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgba + 4 * i;
        const ARGB argb = (ARGB{p[3]} << 24) | (ARGB{p[0]} << 16) | (ARGB{p[1]} << 8) | ARGB{p[2]};
        std::memcpy(rgba + 4 * i, &argb, sizeof argb);
    }
    image.width = UINT(width);
    image.height = UINT(height);
    // stb's memory is the C heap's (its default allocator), which ReleasePixels frees.
    image.memory.pixels = reinterpret_cast<ARGB*>(rgba);
    image.memory.mappedBytes = 0;
    return Ok;
}

}  // namespace fendrake::image
