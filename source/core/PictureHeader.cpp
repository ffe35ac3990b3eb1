/*
 * Recognises a picture by its first bytes and gathers what its header states, without decoding a
 * pixel. ReadPictureHeader has FormatOf choose the format, then passes a view of the bytes to that
 * format's reader, which fills one PictureHeader as it goes. A reader that meets trouble sets the
 * fault and stops, so the facts found before it stay. Offsets are fixed for BMP and GIF, while PNG
 * and JPEG are walked chunk by chunk or segment by segment.
 */
#include "PictureHeader.h"

#include <cstring>
#include <string>

namespace fendrake {
namespace {

constexpr double kInchesPerMetre = 0.0254;
constexpr double kCentimetresPerInch = 2.54;

// Bounds-checked little- and big-endian reads: out of range reads as absent.
class Bytes {
public:
    // Borrows the bytes without copying them, so they must outlive this object.
    Bytes(const unsigned char* data, std::size_t size) noexcept : data_(data), size_(size) {}
    bool Has(std::size_t offset, std::size_t count) const noexcept {
        // Compares with what is left after the offset, because offset + count could wrap round;
        // the first test keeps the subtraction from wrapping too.
        return offset <= size_ && count <= size_ - offset;
    }
    // This read and the four below do no check themselves: the caller must first have had Has
    // cover the bytes. For the bytes 34 12 in hex, Le16 gives 0x1234 and Be16 gives 0x3412.
    std::uint32_t U8(std::size_t at) const noexcept { return data_[at]; }
    std::uint32_t Le16(std::size_t at) const noexcept { return data_[at] | (std::uint32_t(data_[at + 1]) << 8); }
    std::uint32_t Le32(std::size_t at) const noexcept { return Le16(at) | (Le16(at + 2) << 16); }
    std::uint32_t Be16(std::size_t at) const noexcept { return (std::uint32_t(data_[at]) << 8) | data_[at + 1]; }
    std::uint32_t Be32(std::size_t at) const noexcept { return (Be16(at) << 16) | Be16(at + 2); }
    bool Matches(std::size_t at, const char* text, std::size_t count) const noexcept {
        return Has(at, count) && std::memcmp(data_ + at, text, count) == 0;
    }
    std::size_t size() const noexcept { return size_; }

private:
    const unsigned char* data_;
    std::size_t size_;
};

// The magnitude, capped to int. The parameter is 64 bits wide so that -2147483648 can be negated;
// it comes out as 2147483647.
int Clamped(std::int64_t value) noexcept {
    if (value < 0) value = -value;
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : int(value);
}

const char* BmpCompression(std::uint32_t compression) noexcept {
    switch (compression) {
    case 0: return "uncompressed";
    case 1: return "RLE-8 compressed";
    case 2: return "RLE-4 compressed";
    case 3: return "uncompressed, bit fields";
    case 4: return "JPEG inside";
    case 5: return "PNG inside";
    case 6: return "uncompressed, alpha bit fields";
    default: return "unknown compression";
    }
}

void ReadBmp(const Bytes& b, std::uint64_t fileSize, PictureHeader& h) {
    h.format = "BMP";
    if (!b.Has(14, 4)) {
        h.fault = "the header is cut short";
        return;
    }
    const std::uint32_t pixelOffset = b.Le32(10);
    const std::uint32_t headerBytes = b.Le32(14);
    std::uint32_t compression = 0;
    std::int64_t rows = 0;
    // The 12-byte header has 16-bit sizes and neither compression nor resolution, so compression
    // stays 0, uncompressed.
    if (headerBytes == 12) {
        if (!b.Has(18, 8)) {
            h.fault = "the header is cut short";
            return;
        }
        h.width = int(b.Le16(18));
        rows = b.Le16(20);
        h.bitsPerPixel = int(b.Le16(24));
    } else {
        // The 28 bytes from offset 18 reach to offset 45, the last byte of the vertical resolution
        // read below.
        if (headerBytes < 40 || !b.Has(18, 28)) {
            h.fault = "the header is cut short or of an unknown kind";
            return;
        }
        h.width = Clamped(std::int32_t(b.Le32(18)));
        // Signed, because a negative height means the rows are stored top down; Clamped drops the
        // sign later.
        rows = std::int32_t(b.Le32(22));
        h.bitsPerPixel = int(b.Le16(28));
        compression = b.Le32(30);
        const auto ppmX = std::int32_t(b.Le32(38));
        const auto ppmY = std::int32_t(b.Le32(42));
        // Stored as pixels per metre: 3780 * 0.0254 gives 96.012 dpi. Zero or less leaves the
        // resolution unset.
        if (ppmX > 0) h.dpiX = ppmX * kInchesPerMetre;
        if (ppmY > 0) h.dpiY = ppmY * kInchesPerMetre;
    }
    h.height = Clamped(rows);
    h.encoding = BmpCompression(compression);
    // Only without compression does the size of the pixel data follow from width, height and bit
    // depth.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && h.bitsPerPixel > 0) {
        // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
        // = 4 units, so 16 bytes.
        const std::uint64_t rowBytes = (std::uint64_t(h.width) * std::uint64_t(h.bitsPerPixel) + 31) / 32 * 4;
        const std::uint64_t needed = std::uint64_t(pixelOffset) + rowBytes * std::uint64_t(h.height);
        if (needed > fileSize)
            h.fault = "the pixel data is cut short: the header promises " + std::to_string(needed) +
                      " bytes, the file has " + std::to_string(fileSize);
    }
}

void ReadPng(const Bytes& b, std::uint64_t fileSize, PictureHeader& h) {
    h.format = "PNG";
    // After the 8-byte signature come 25 bytes of header chunk: length, type, 13 bytes of data and
    // a checksum.
    if (!b.Has(8, 25) || !b.Matches(12, "IHDR", 4)) {
        h.fault = "the header is cut short";
        return;
    }
    h.width = Clamped(std::int64_t(b.Be32(16)));
    h.height = Clamped(std::int64_t(b.Be32(20)));
    const int depth = int(b.U8(24));
    const std::uint32_t colourType = b.U8(25);
    // Stays 0 for an unknown colour type, which makes bitsPerPixel 0, meaning unknown.
    int channels = 0;
    switch (colourType) {
    case 0:
        h.encoding = "grey";
        channels = 1;
        break;
    case 2:
        h.encoding = "RGB";
        channels = 3;
        break;
    case 3:
        h.encoding = "palette";
        channels = 1;
        break;
    case 4:
        h.encoding = "grey with alpha";
        channels = 2;
        break;
    case 6:
        h.encoding = "RGBA";
        channels = 4;
        break;
    default: h.encoding = "unknown colour type"; break;
    }
    // Depth counts bits per channel, so RGBA at depth 8 gives 32; a palette picture has one index
    // per pixel.
    h.bitsPerPixel = depth * channels;
    if (b.U8(28) == 1) h.encoding += ", interlaced";
    // The chunks after the header, as far as the bytes read go: a resolution,
    // and whether the file ends where it should.
    std::size_t at = 8;
    // The walk begins at the header chunk itself, so its length leads to the first chunk after it.
    while (b.Has(at, 8)) {
        const std::uint64_t length = b.Be32(at);
        // Unit 1 is the metre; with unit 0 the two numbers give only the pixel's aspect ratio, so
        // no resolution is taken.
        if (b.Matches(at + 4, "pHYs", 4) && b.Has(at + 8, 9) && b.U8(at + 16) == 1) {
            h.dpiX = b.Be32(at + 8) * kInchesPerMetre;
            h.dpiY = b.Be32(at + 12) * kInchesPerMetre;
        }
        if (b.Matches(at + 4, "IEND", 4)) return;
        // The 12 bytes are length, type and checksum, which the length field leaves out: the
        // header chunk at 8 with length 13 leads to 33. The sum is 64 bits wide, so a huge length
        // cannot wrap it.
        const std::uint64_t next = std::uint64_t(at) + 12 + length;
        if (next > fileSize) {
            h.fault = "the file is cut short inside a chunk";
            return;
        }
        if (next > b.size()) return;  // beyond what was read
        at = std::size_t(next);
    }
    // Fewer than 8 bytes are left here. That proves the end chunk missing only if the whole file
    // was read.
    if (std::uint64_t(b.size()) >= fileSize) h.fault = "the file is cut short: no end chunk";
}

void ReadGif(const Bytes& b, PictureHeader& h) {
    h.format = "GIF";
    h.encoding = "palette";
    if (!b.Has(6, 7)) {
        h.fault = "the header is cut short";
        return;
    }
    h.width = int(b.Le16(6));
    h.height = int(b.Le16(8));
    const std::uint32_t packed = b.U8(10);
    // The top bit says a global colour table follows, and the low three bits hold its depth less
    // one: 0xF7 gives 8. Without that table the depth stays 0.
    if (packed & 0x80) h.bitsPerPixel = int(packed & 0x07) + 1;
}

// 0xC4, 0xC8 and 0xCC lie inside the range but are no frame headers: Huffman tables, a reserved
// code and arithmetic conditioning.
bool IsStartOfFrame(std::uint32_t marker) noexcept {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

void ReadJpeg(const Bytes& b, PictureHeader& h) {
    h.format = "JPEG";
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    while (b.Has(at, 4)) {
        if (b.U8(at) != 0xFF) {
            h.fault = "a segment marker is missing";
            return;
        }
        const std::uint32_t marker = b.U8(at + 1);
        // Any number of 0xFF bytes may precede a marker, so step on by one and look again.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::uint32_t length = b.Be16(at + 2);
        // JFIF units 1 and 2 are dots per inch and per centimetre: 118 per centimetre gives 299.72
        // dpi. Unit 0 is only an aspect ratio and sets nothing.
        if (marker == 0xE0 && b.Matches(at + 4, "JFIF\0", 5) && b.Has(at + 4, 12)) {
            const std::uint32_t units = b.U8(at + 11);
            const double x = b.Be16(at + 12), y = b.Be16(at + 14);
            if (units == 1) h.dpiX = x, h.dpiY = y;
            if (units == 2) h.dpiX = x * kCentimetresPerInch, h.dpiY = y * kCentimetresPerInch;
        }
        if (IsStartOfFrame(marker)) {
            // Leaves the loop for the fault below, as the frame header is incomplete.
            if (!b.Has(at + 4, 6)) break;
            const int precision = int(b.U8(at + 4));
            h.height = int(b.Be16(at + 5));
            h.width = int(b.Be16(at + 7));
            h.bitsPerPixel = precision * int(b.U8(at + 9));
            h.encoding = marker == 0xC0   ? "baseline"
                         : marker == 0xC1 ? "extended sequential"
                         : marker == 0xC2 ? "progressive"
                         : marker == 0xC3 ? "lossless"
                                          : "arithmetic or hierarchical";
            return;
        }
        if (marker == 0xDA) break;  // the scan began without a frame header
        // The length counts its own two bytes but not the marker's two, hence the 2: a length of
        // 16 moves on by 18.
        at += 2 + length;
    }
    h.fault = "no frame header found";
}

}  // namespace

// Each length is tested before its bytes are compared, so short data is Unknown. No signature
// begins another, so the order of the tests does not matter.
PictureFormat FormatOf(const unsigned char* data, std::size_t size) noexcept {
    const auto startsWith = [&](const char* magic, std::size_t length) {
        return size >= length && std::memcmp(data, magic, length) == 0;
    };
    if (startsWith("BM", 2)) return PictureFormat::Bmp;
    if (startsWith("\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return PictureFormat::Gif;
    if (startsWith("\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
    return PictureFormat::Unknown;
}

PictureHeader ReadPictureHeader(const unsigned char* data, std::size_t size, std::uint64_t fileSize) noexcept {
    PictureHeader header;
    try {
        const Bytes bytes(data, size);
        switch (FormatOf(data, size)) {
        case PictureFormat::Bmp: ReadBmp(bytes, fileSize, header); break;
        case PictureFormat::Png: ReadPng(bytes, fileSize, header); break;
        case PictureFormat::Gif: ReadGif(bytes, header); break;
        case PictureFormat::Jpeg: ReadJpeg(bytes, header); break;
        // Leaves the header at its defaults, with an empty format and no fault.
        case PictureFormat::Unknown: break;
        }
    } catch (...) {
        // Only the strings can throw, and only when memory runs out: the facts so far stand.
    }
    return header;
}

}  // namespace fendrake
