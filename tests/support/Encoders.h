#pragma once
// Writes pictures in the other formats GDI+ reads, with the reference
// libraries, and run-length BMPs by hand, for tests and the fuzzing seeds.

#include "Bmp.h"

#include <cstdint>
#include <vector>

namespace fendrake::test {

using Bytes = std::vector<std::uint8_t>;

struct PngOptions {
    enum class Kind { Rgba, Rgb, Gray, Palette } kind = Kind::Rgba;
    int bitDepth = 8;  // 8 or 16; a palette is always 8
    bool interlaced = false;
};
// For Rgb and Gray, alpha is dropped; Gray keeps the green channel; Palette
// takes at most 256 distinct colours.
Bytes EncodePng(const BmpPicture& picture, const PngOptions& options = {});

// A black 8-bit gray PNG, written row by row: large pictures in small files.
Bytes BlankGrayPng(int width, int height);

struct GifOptions {
    bool interlaced = false;
    int transparentIndex = -1;  // the palette index that shows nothing
    int screenWidth = 0;        // 0: the picture's own size
    int screenHeight = 0;
    int left = 0;  // the picture's place on the screen
    int top = 0;
};
// At most 256 distinct colours; alpha is dropped (the transparent index aside).
Bytes EncodeGif(const BmpPicture& picture, const GifOptions& options = {});

struct JpegOptions {
    int quality = 95;
    bool progressive = false;
    bool grayscale = false;
    bool subsampled = false;  // colour at half resolution both ways, as most cameras write it
};
Bytes EncodeJpeg(const BmpPicture& picture, const JpegOptions& options = {});

// An 8-bit (RLE8) or 4-bit (RLE4) run-length BMP with the given palette and
// already encoded pixel data.
Bytes EncodeRleBmp(int width, int height, int bitsPerPixel, const std::vector<std::uint32_t>& palette,
                   const Bytes& data);

// A BMP of 1, 4 or 8 bits a pixel indexing a palette of the picture's colours
// (alpha dropped), uncompressed or, at 8 bits, run-length encoded (RLE8).
Bytes EncodeIndexedBmp(const BmpPicture& picture, int bitsPerPixel, bool runLength = false);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace fendrake::test
