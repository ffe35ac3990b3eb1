// BMP, as GDI+ reads it: every header from OS/2's 12 bytes to the fifth
// version's 124, 1 to 32 bits a pixel, bit fields, run-length rows, top-down
// rows. Pixels start where the file's pixel offset says, whatever lies between
// the headers and them. GDI+ takes a BMP's pixels as opaque: what a fourth
// byte or an alpha mask holds is not read.
//
// Plain rows are checked whole first, then written straight into any rows in
// one pass over the file's bytes: into the picture's own, or into a raster of
// the caller's (LockBits with a buffer of the caller's), so that a mask of
// 4096 by 5120 pixels decodes at the speed of reading it.

#include "Budget.h"
#include "Decoders.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // OS/2's: 16-bit sides, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr ARGB kOpaque = 0xFF000000u;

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
    std::uint32_t masks[3] = {};  // red, green, blue, for bit fields
};

// The header sizes that Windows has defined: OS/2's, and the info header with
// its later versions (with masks, with alpha mask, V4, V5).
bool KnownHeaderSize(std::uint32_t size) noexcept {
    return size == kCoreHeaderBytes || size == kInfoHeaderBytes || size == 52 || size == 56 || size == 108 ||
           size == 124;
}

bool ReadHeader(const unsigned char* data, std::size_t size, BmpHeader& header) noexcept {
    if (size < kFileHeaderBytes + 4) return false;
    header.pixelOffset = Le32(data + 10);
    header.headerSize = Le32(data + 14);
    if (!KnownHeaderSize(header.headerSize) || size - kFileHeaderBytes < header.headerSize) return false;
    const unsigned char* info = data + kFileHeaderBytes;
    if (header.headerSize == kCoreHeaderBytes) {
        header.width = Le16(info + 4);
        header.height = Le16(info + 6);
        if (Le16(info + 8) != 1) return false;  // planes
        header.bitsPerPixel = Le16(info + 10);
        return true;
    }
    header.width = static_cast<std::int32_t>(Le32(info + 4));
    header.height = static_cast<std::int32_t>(Le32(info + 8));
    if (Le16(info + 12) != 1) return false;  // planes
    header.bitsPerPixel = Le16(info + 14);
    header.compression = Le32(info + 16);
    header.coloursUsed = Le32(info + 32);
    if (header.compression == kBitFields) {
        // The info header has its masks after it; its later versions, inside.
        const std::size_t at = kFileHeaderBytes + kInfoHeaderBytes;
        if (size < at + 12) return false;
        for (int i = 0; i < 3; ++i) header.masks[i] = Le32(data + at + 4 * std::size_t(i));
    }
    return true;
}

// The palette: `colours` entries from the end of the headers, each 4 bytes
// (3 in OS/2's form). An index past them reads opaque black.
struct Palette {
    ARGB entries[256];
    std::uint32_t colours = 0;
};

bool ReadPalette(const unsigned char* data, std::size_t size, const BmpHeader& header, Palette& palette) noexcept {
    const std::uint32_t maxColours = 1u << header.bitsPerPixel;
    std::uint32_t colours = header.coloursUsed == 0 ? maxColours : header.coloursUsed;
    if (colours > maxColours) colours = maxColours;
    std::size_t at = kFileHeaderBytes + header.headerSize;
    if (header.compression == kBitFields && header.headerSize == kInfoHeaderBytes) at += 12;
    const std::size_t entryBytes = header.headerSize == kCoreHeaderBytes ? 3 : 4;
    if (at > size || (size - at) / entryBytes < colours) return false;
    for (std::uint32_t i = 0; i < 256; ++i) palette.entries[i] = kOpaque;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const unsigned char* entry = data + at + entryBytes * i;
        palette.entries[i] = kOpaque | (ARGB{entry[2]} << 16) | (ARGB{entry[1]} << 8) | ARGB{entry[0]};
    }
    palette.colours = colours;
    return true;
}

// One channel of a bit-field pixel: the bits under the mask, from its lowest
// to its highest set bit, widened to 8 bits by repeating them (5 bits abcde
// become abcdeabc), or their top 8 bits.
struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    std::uint32_t field = 0;  // the mask shifted down

    explicit Channel(std::uint32_t mask) noexcept {
        if (mask == 0) return;
        while ((mask >> shift & 1u) == 0) ++shift;
        unsigned top = 31;
        while ((mask >> top & 1u) == 0) --top;
        bits = top - shift + 1;
        field = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    }
    std::uint32_t Of(std::uint32_t pixel) const noexcept {
        if (bits == 0) return 0;
        const std::uint32_t value = pixel >> shift & field;
        if (bits >= 8) return value >> (bits - 8);
        std::uint32_t widened = value << (8 - bits);
        for (unsigned have = bits; have < 8; have *= 2) widened |= widened >> have;
        return widened & 0xFFu;
    }
};

struct BitFields {
    Channel red, green, blue;
    ARGB Of(std::uint32_t pixel) const noexcept {
        return kOpaque | red.Of(pixel) << 16 | green.Of(pixel) << 8 | blue.Of(pixel);
    }
};

// Uncompressed rows, and rows of bit fields: whole rows of width x height at
// the pixel offset, or the file is cut off. Everything that can be wrong with
// the file is found here, before a pixel is written.
Status PlanRows(const unsigned char* data, std::size_t size, const BmpHeader& header, BmpRows& plan) noexcept {
    const std::uint32_t bits = header.bitsPerPixel;
    if (header.compression == kBitFields
            ? bits != 16 && bits != 32
            : bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return UnknownImageFormat;
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN) return UnknownImageFormat;
    const bool topDown = header.height < 0;
    const std::uint64_t width = std::uint64_t(header.width);
    const std::uint64_t height = std::uint64_t(topDown ? -header.height : header.height);

    Palette palette;
    if (bits <= 8 && !ReadPalette(data, size, header, palette)) return UnknownImageFormat;
    std::uint32_t masks[3] = {header.masks[0], header.masks[1], header.masks[2]};
    if (header.compression != kBitFields) {
        if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    } else if (masks[0] == masks[1] && masks[1] == masks[2]) {
        return UnknownImageFormat;  // no colours to tell apart
    }

    const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (header.pixelOffset > size || (size - header.pixelOffset) / rowBytes < height) return UnknownImageFormat;
    const std::uint64_t bytes = PictureBytes(width, height);
    if (bytes == 0 || bytes > kMaxPixelBytes) return OutOfMemory;

    plan.pixels = data + header.pixelOffset;
    plan.rowBytes = std::size_t(rowBytes);
    plan.width = UINT(width);
    plan.height = UINT(height);
    plan.topDown = topDown;
    plan.bits = bits;
    std::memcpy(plan.palette, palette.entries, sizeof plan.palette);
    for (int i = 0; i < 3; ++i) plan.masks[i] = masks[i];
    return Ok;
}

// Run-length encoded rows, bottom row first. A jump that would leave the
// picture, or a colour index past the palette, is damage; pixels of a run or
// a literal block that reach past the row's end are dropped, as ImageMagick's
// rows padded to 4 pixels need; pixels that the data skips over stay 0. The
// data must reach its end-of-picture code or fill the last row before the
// file ends.
Status DecodeRunLength(const unsigned char* data, std::size_t size, const BmpHeader& header,
                       Picture& picture) noexcept {
    const bool nibbles = header.compression == kRle4;
    if (header.bitsPerPixel != (nibbles ? 4u : 8u)) return UnknownImageFormat;
    // Run-length pictures are always stored bottom row first.
    if (header.width <= 0 || header.height <= 0) return UnknownImageFormat;

    Palette palette;
    if (!ReadPalette(data, size, header, palette)) return UnknownImageFormat;
    const std::uint32_t colours = palette.colours;
    if (header.pixelOffset >= size) return UnknownImageFormat;

    if (const Status status = picture.Allocate(std::uint64_t(header.width), std::uint64_t(header.height), 0, true);
        status != Ok)
        return status;
    const std::size_t width = picture.width();
    const std::size_t height = picture.height();

    std::size_t at = header.pixelOffset;
    std::size_t x = 0;
    std::size_t y = 0;  // counted from the bottom row
    // Puts `count` pixels of index(i) at x; those past the row's end are dropped.
    const auto put = [&](std::size_t count, auto index) noexcept {
        ARGB* row = picture.Row(height - 1 - y);
        const std::size_t kept = count < width - x ? count : width - x;
        for (std::size_t i = 0; i < kept; ++i) {
            const std::uint32_t value = index(i);
            if (value >= colours) return false;
            row[x + i] = palette.entries[value];
        }
        x += kept;
        return true;
    };
    while (y < height) {
        if (size - at < 2) return UnknownImageFormat;  // the data ends early
        const std::uint32_t count = data[at];
        const std::uint32_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            const auto index = [&](std::size_t i) noexcept {
                return !nibbles ? value : (i % 2 == 0 ? value >> 4 : value & 0x0Fu);
            };
            if (!put(count, index)) return UnknownImageFormat;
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
            const unsigned char* block = data + at;
            const auto index = [&](std::size_t i) noexcept {
                const std::uint32_t byte = block[nibbles ? i / 2 : i];
                return !nibbles ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0Fu);
            };
            if (!put(value, index)) return UnknownImageFormat;
            at += bytes + bytes % 2;
            if (at > size) at = size;
            break;
        }
        }
    }
    return Ok;
}

}  // namespace

Status PlanBmpRows(const unsigned char* data, std::size_t size, BmpRows& plan) noexcept {
    BmpHeader header;
    if (!ReadHeader(data, size, header)) return UnknownImageFormat;
    if (header.compression == kRle8 || header.compression == kRle4) return NotImplemented;
    if (header.compression != kRgb && header.compression != kBitFields) return UnknownImageFormat;
    return PlanRows(data, size, header, plan);
}

void WriteBmpRows(const BmpRows& plan, ARGB* first, std::ptrdiff_t stride) noexcept {
    const std::uint32_t bits = plan.bits;
    const BitFields fields{Channel(plan.masks[0]), Channel(plan.masks[1]), Channel(plan.masks[2])};
    const bool plain32 = bits == 32 && plan.masks[0] == 0xFF0000 && plan.masks[1] == 0xFF00 && plan.masks[2] == 0xFF;
    const std::size_t width = plan.width;
    for (std::size_t y = 0; y < plan.height; ++y) {
        const unsigned char* in = plan.pixels + plan.rowBytes * y;
        const std::size_t row = plan.topDown ? y : plan.height - 1 - y;
        ARGB* out = reinterpret_cast<ARGB*>(reinterpret_cast<unsigned char*>(first) + std::ptrdiff_t(row) * stride);
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const unsigned perByte = 8 / bits;
            const std::uint32_t mask = (1u << bits) - 1u;
            for (std::size_t x = 0; x < width; ++x) {
                const unsigned place = unsigned(x % perByte);
                const std::uint32_t index = in[x / perByte] >> (8 - bits * (place + 1)) & mask;
                out[x] = plan.palette[index];
            }
            break;
        }
        case 16:
            for (std::size_t x = 0; x < width; ++x) out[x] = fields.Of(Le16(in + 2 * x));
            break;
        case 24: {
            // Four pixels from three words: a full-size mask is 21 million
            // pixels, read at every kick-off whose file changed.
            std::size_t x = 0;
            for (; x + 4 <= width; x += 4, in += 12) {
                const std::uint32_t a = Le32(in), b = Le32(in + 4), c = Le32(in + 8);
                out[x] = kOpaque | (a & 0xFFFFFFu);
                out[x + 1] = kOpaque | a >> 24 | (b & 0xFFFFu) << 8;
                out[x + 2] = kOpaque | b >> 16 | (c & 0xFFu) << 16;
                out[x + 3] = kOpaque | c >> 8;
            }
            for (; x < width; ++x, in += 3) out[x] = kOpaque | ARGB{in[2]} << 16 | ARGB{in[1]} << 8 | ARGB{in[0]};
            break;
        }
        default:
            if (plain32) {
                std::memcpy(out, in, width * sizeof(ARGB));
                for (std::size_t x = 0; x < width; ++x) out[x] |= kOpaque;
            } else {
                for (std::size_t x = 0; x < width; ++x) out[x] = fields.Of(Le32(in + 4 * x));
            }
            break;
        }
    }
}

Status DecodeBmp(const unsigned char* data, std::size_t size, Picture& picture) noexcept {
    BmpRows plan;
    const Status planned = PlanBmpRows(data, size, plan);
    if (planned == NotImplemented) {
        BmpHeader header;
        ReadHeader(data, size, header);
        return DecodeRunLength(data, size, header, picture);
    }
    if (planned != Ok) return planned;
    // Every pixel is written: no need to clear them first.
    if (const Status status = picture.Allocate(plan.width, plan.height, 0, false); status != Ok) return status;
    WriteBmpRows(plan, picture.Row(0), std::ptrdiff_t(plan.width) * std::ptrdiff_t(sizeof(ARGB)));
    return Ok;
}

}  // namespace fendrake::image
