// BMP: stb_image for uncompressed and bit-field pictures, our own decoder for
// the run-length encoded ones, which GDI+ reads and stb_image does not.

#include "Budget.h"
#include "Decoders.h"

#include <climits>
#include <cstdint>
#include <cstring>

// stb_image built here with its BMP decoder alone, its functions private to
// this file, and every allocation counted against the decode's budget.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#define STBI_MALLOC(size) fendrake::image::BudgetAlloc(size)
#define STBI_REALLOC(memory, size) fendrake::image::BudgetRealloc(memory, size)
#define STBI_FREE(memory) fendrake::image::BudgetFree(memory)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

static_assert(STBI_MAX_DIMENSIONS == Gdiplus::kMaxSide);

namespace fendrake::image {
namespace {

using namespace Gdiplus;

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::size_t kFileHeaderBytes = 14;

std::uint32_t Le16(const unsigned char* p) noexcept { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t Le32(const unsigned char* p) noexcept { return Le16(p) | (Le16(p + 2) << 16); }

struct BmpHeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top first
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
};

bool ReadHeader(const unsigned char* data, std::size_t size, BmpHeader& header) noexcept {
    if (size < 26) return false;
    header.pixelOffset = Le32(data + 10);
    header.headerSize = Le32(data + 14);
    if (header.headerSize == 12) {
        header.width = Le16(data + 18);
        header.height = Le16(data + 20);
        header.bitsPerPixel = Le16(data + 24);
        return true;
    }
    if (header.headerSize < 40 || size < kFileHeaderBytes + 40) return false;
    header.width = static_cast<std::int32_t>(Le32(data + 18));
    header.height = static_cast<std::int32_t>(Le32(data + 22));
    header.bitsPerPixel = Le16(data + 28);
    header.compression = Le32(data + 30);
    header.coloursUsed = Le32(data + 46);
    return true;
}

// stb reads missing pixel data of an uncompressed BMP as zeros instead of
// failing, so a cut-off file would decode into a partly black picture.
bool PixelDataPresent(const BmpHeader& header, std::size_t size) noexcept {
    const std::uint64_t width = std::uint64_t(header.width < 0 ? -header.width : header.width);
    const std::uint64_t height = std::uint64_t(header.height < 0 ? -header.height : header.height);
    const std::uint64_t rowBytes = (width * header.bitsPerPixel + 31) / 32 * 4;
    return std::uint64_t{header.pixelOffset} + rowBytes * height <= size;
}

Status DecodeWithStb(const unsigned char* data, std::size_t size, Picture& picture) noexcept {
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return UnknownImageFormat;
    // stb reports a top-down picture's height as it is stored, negative.
    if (height < 0) height = height == INT_MIN ? 0 : -height;
    // stb holds nothing but the picture itself, at 4 bytes a pixel.
    const std::uint64_t bytes = PictureBytes(std::uint64_t(width), std::uint64_t(height));
    if (bytes == 0 || bytes > kMaxPixelBytes || !BudgetFits(bytes)) return OutOfMemory;

    // The flip setting is process-wide in stb; pin it for this thread.
    stbi_set_flip_vertically_on_load_thread(0);
    unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!rgba) return UnknownImageFormat;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgba + 4 * i;
        const ARGB argb = (ARGB{p[3]} << 24) | (ARGB{p[0]} << 16) | (ARGB{p[1]} << 8) | ARGB{p[2]};
        std::memcpy(rgba + 4 * i, &argb, sizeof argb);
    }
    picture.Adopt(reinterpret_cast<ARGB*>(rgba), UINT(width), UINT(height));
    return Ok;
}

// Run-length encoded rows, bottom row first. A run, a literal block or a
// jump that would leave the picture, or a colour index past the palette, is
// damage; pixels that the data skips over stay 0. The data must reach its
// end-of-picture code or fill the last row before the file ends.
Status DecodeRunLength(const unsigned char* data, std::size_t size, const BmpHeader& header,
                       Picture& picture) noexcept {
    const bool nibbles = header.compression == kRle4;
    if (header.bitsPerPixel != (nibbles ? 4u : 8u)) return UnknownImageFormat;
    // Run-length pictures are always stored bottom row first.
    if (header.width <= 0 || header.height <= 0) return UnknownImageFormat;

    const std::uint32_t maxColours = 1u << header.bitsPerPixel;
    const std::uint32_t colours = header.coloursUsed == 0 ? maxColours : header.coloursUsed;
    if (colours > maxColours) return UnknownImageFormat;
    const std::size_t paletteAt = kFileHeaderBytes + header.headerSize;
    if (paletteAt > size || (size - paletteAt) / 4 < colours) return UnknownImageFormat;
    ARGB palette[256];
    for (std::uint32_t i = 0; i < colours; ++i) {
        const unsigned char* entry = data + paletteAt + 4 * i;
        palette[i] = 0xFF000000u | (ARGB{entry[2]} << 16) | (ARGB{entry[1]} << 8) | ARGB{entry[0]};
    }
    if (header.pixelOffset >= size) return UnknownImageFormat;

    if (const Status status = picture.Allocate(std::uint64_t(header.width), std::uint64_t(header.height), 0);
        status != Ok)
        return status;
    const std::size_t width = picture.width();
    const std::size_t height = picture.height();

    std::size_t at = header.pixelOffset;
    std::size_t x = 0;
    std::size_t y = 0;  // counted from the bottom row
    const auto put = [&](std::uint32_t index) noexcept {
        if (index >= colours) return false;
        picture.Row(height - 1 - y)[x++] = palette[index];
        return true;
    };
    while (y < height) {
        if (size - at < 2) return UnknownImageFormat;  // the data ends early
        const std::uint32_t count = data[at];
        const std::uint32_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            if (count > width - x) return UnknownImageFormat;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t index = !nibbles ? value : (i % 2 == 0 ? value >> 4 : value & 0x0Fu);
                if (!put(index)) return UnknownImageFormat;
            }
            continue;
        }
        switch (value) {
        case 0:  // end of row
            x = 0;
            ++y;
            break;
        case 1:  // end of picture
            return Ok;
        case 2: {  // jump right and up
            if (size - at < 2) return UnknownImageFormat;
            const std::size_t right = data[at];
            const std::size_t up = data[at + 1];
            at += 2;
            if (right > width - x || up >= height - y) return UnknownImageFormat;
            x += right;
            y += up;
            break;
        }
        default: {  // a literal block of `value` pixels, padded to an even number of bytes
            const std::size_t bytes = nibbles ? (value + 1) / 2 : value;
            if (size - at < bytes) return UnknownImageFormat;
            if (value > width - x) return UnknownImageFormat;
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint32_t byte = data[at + (nibbles ? i / 2 : i)];
                const std::uint32_t index = !nibbles ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0Fu);
                if (!put(index)) return UnknownImageFormat;
            }
            at += bytes + bytes % 2;
            if (at > size) at = size;
            break;
        }
        }
    }
    return Ok;
}

}  // namespace

Status DecodeBmp(const unsigned char* data, std::size_t size, Picture& picture) noexcept {
    BmpHeader header;
    if (!ReadHeader(data, size, header)) return UnknownImageFormat;
    if (header.compression == kRle8 || header.compression == kRle4) return DecodeRunLength(data, size, header, picture);
    if (header.compression != kRgb && header.compression != kBitFields) return UnknownImageFormat;
    if (!PixelDataPresent(header, size)) return UnknownImageFormat;
    return DecodeWithStb(data, size, picture);
}

}  // namespace fendrake::image
