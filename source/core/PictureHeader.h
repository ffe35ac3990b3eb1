#pragma once
// What a picture file says about itself in its header: format, size, bit
// depth, encoding and resolution. Read here, apart from the image facility,
// because the facility hands out pixels only; whether the file decodes is
// for the facility alone to say.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fendrake {

// The memory a picture's decode may take: its pixels at 4 bytes each, and the
// decoder's own rows, tables and buffers. Our image layer counts it as it
// decodes; on Windows a picture whose pixels alone would take more is not
// handed to GDI+; check's survey of a mask keeps within it too.
inline constexpr std::size_t kDecodeBudget = std::size_t{256} << 20;

// The formats GDI+ reads, known by their first bytes as GDI+ knows them; any
// other file, however well another program reads it, is no picture here.
enum class PictureFormat { Unknown, Bmp, Png, Gif, Jpeg };
PictureFormat FormatOf(const unsigned char* data, std::size_t size) noexcept;

struct PictureHeader {
    std::string format;  // "BMP", "PNG", "GIF", "JPEG", or empty when not recognised
    int width = 0;       // as the header says; 0 when it does not say
    int height = 0;
    int bitsPerPixel = 0;        // as stored; 0 when unknown
    std::string encoding;        // e.g. "uncompressed", "RLE-8", "RGB", "palette", "progressive"
    std::optional<double> dpiX;  // the resolution the header records, in dots per inch
    std::optional<double> dpiY;
    std::string fault;  // what the header shows to be wrong, e.g. pixel data cut short
};

// Reads the header from the first `size` bytes of a file of `fileSize` bytes.
// Never reads past `size`; a header cut short leaves the facts it could not
// read at their defaults and says so in `fault`.
PictureHeader ReadPictureHeader(const unsigned char* data, std::size_t size, std::uint64_t fileSize) noexcept;

}  // namespace fendrake
