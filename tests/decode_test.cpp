// Our image layer's decoders: what GDI+ reads is decoded to the exact pixels,
// everything else, and every cut-off, damaged or oversized file, is refused.

#include "Bmp.h"
#include "Encoders.h"
#include "GdiPlusLayer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fendrake::test::BmpPicture;
using fendrake::test::Bytes;
using Gdiplus::ARGB;
using Gdiplus::Status;

template <class Case>
requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// What the layer made of a file: its status, and the picture when there is one.
struct Decoded {
    Status status = Gdiplus::GenericError;
    int width = 0;
    int height = 0;
    std::vector<ARGB> pixels;
};

Decoded DecodeFile(const fs::path& path) {
    Decoded decoded;
    Gdiplus::GpBitmap* bitmap = nullptr;
    decoded.status = Gdiplus::GdipCreateBitmapFromFile(path.wstring().c_str(), &bitmap);
    if (decoded.status != Gdiplus::Ok) {
        EXPECT_EQ(bitmap, nullptr);
        return decoded;
    }
    Gdiplus::UINT width = 0, height = 0;
    Gdiplus::GdipGetImageWidth(bitmap, &width);
    Gdiplus::GdipGetImageHeight(bitmap, &height);
    decoded.width = int(width);
    decoded.height = int(height);
    decoded.pixels.resize(std::size_t(width) * height);
    for (Gdiplus::UINT y = 0; y < height; ++y)
        for (Gdiplus::UINT x = 0; x < width; ++x)
            Gdiplus::GdipBitmapGetPixel(bitmap, int(x), int(y), &decoded.pixels[std::size_t(y) * width + x]);
    Gdiplus::GdipDisposeImage(bitmap);
    return decoded;
}

Decoded DecodeBytes(const Bytes& bytes) {
    const fendrake::test::TempDir folder;
    const fs::path path = folder.path() / "picture";
    fendrake::test::WriteBytes(path, bytes);
    return DecodeFile(path);
}

// Flat 16 x 16 blocks, which a lossy format keeps close to their colour.
BmpPicture Blocky(int width, int height) {
    static const ARGB kColours[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF, 0xFF000000, 0xFFFF00FF};
    BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels[std::size_t(y) * width + x] = kColours[(x / 16 + 2 * (y / 16)) % std::size(kColours)];
    return picture;
}

// Few enough colours for a palette, every channel in use, 0 and 255 among them.
BmpPicture Sample(int width, int height) {
    static const ARGB kColours[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF, 0xFF000000,
                                    0xFFFF00FF, 0x80123456, 0x00FEDCBA, 0xFF7F7F7F, 0xC0FF8000};
    BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels[std::size_t(y) * width + x] = kColours[(x * 3 + y * 7 + x * y) % std::size(kColours)];
    return picture;
}

// ---------------------------------------------------------------------------
// Each format GDI+ reads, in its common forms

// A BMP whose pixels start `gap` bytes after its headers, where its pixel
// offset says, as some programs write them.
Bytes WithGapBeforePixels(Bytes bmp, std::size_t gap) {
    const std::size_t offset = bmp[10] | std::size_t(bmp[11]) << 8 | std::size_t(bmp[12]) << 16;
    bmp.insert(bmp.begin() + std::ptrdiff_t(offset), gap, 0xAB);
    const std::size_t moved = offset + gap;
    for (int i = 0; i < 4; ++i) bmp[10 + std::size_t(i)] = std::uint8_t(moved >> (8 * i));
    return bmp;
}

struct FormatCase {
    const char* name;
    std::function<Bytes(const BmpPicture&)> encode;
    std::function<ARGB(ARGB)> expected;  // the decoded value of a pixel of the sample
    int tolerance = 0;                   // per channel, for lossy formats: they get flat blocks
};

ARGB Same(ARGB argb) { return argb; }
ARGB Opaque(ARGB argb) { return argb | 0xFF000000u; }
ARGB Gray(ARGB argb) {
    const ARGB g = (argb >> 8) & 0xFF;
    return 0xFF000000u | g << 16 | g << 8 | g;
}

using fendrake::test::GifOptions;
using fendrake::test::JpegOptions;
using fendrake::test::PngOptions;
using Kind = PngOptions::Kind;

const FormatCase kFormatCases[] = {
    {"Bmp24", [](const BmpPicture& p) { return fendrake::test::EncodeBmp(p); }, Opaque},
    // GDI+ takes a BMP's pixels as opaque, whatever its alpha mask says.
    {"Bmp32", [](const BmpPicture& p) { return fendrake::test::EncodeBmp(p, {.bitsPerPixel = 32}); }, Opaque},
    {"Bmp24GapBeforePixels", [](const BmpPicture& p) { return WithGapBeforePixels(fendrake::test::EncodeBmp(p), 6); },
     Opaque},
    {"Bmp32TopDown",
     [](const BmpPicture& p) { return fendrake::test::EncodeBmp(p, {.bitsPerPixel = 32, .topDown = true}); }, Opaque},
    {"PngRgba8", [](const BmpPicture& p) { return fendrake::test::EncodePng(p); }, Same},
    {"PngRgba16", [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.bitDepth = 16}); }, Same},
    {"PngRgb8", [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.kind = Kind::Rgb}); }, Opaque},
    {"PngRgb16Interlaced",
     [](const BmpPicture& p) {
         return fendrake::test::EncodePng(p, {.kind = Kind::Rgb, .bitDepth = 16, .interlaced = true});
     },
     Opaque},
    {"PngGray8", [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.kind = Kind::Gray}); }, Gray},
    {"PngGray16",
     [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.kind = Kind::Gray, .bitDepth = 16}); }, Gray},
    {"PngPalette", [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.kind = Kind::Palette}); }, Opaque},
    {"PngInterlaced", [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.interlaced = true}); }, Same},
    {"Gif", [](const BmpPicture& p) { return fendrake::test::EncodeGif(p); }, Opaque},
    {"GifInterlaced", [](const BmpPicture& p) { return fendrake::test::EncodeGif(p, {.interlaced = true}); }, Opaque},
    {"Jpeg", [](const BmpPicture& p) { return fendrake::test::EncodeJpeg(p, {.quality = 100}); }, Opaque, 48},
    {"JpegProgressive",
     [](const BmpPicture& p) { return fendrake::test::EncodeJpeg(p, {.quality = 100, .progressive = true}); }, Opaque,
     48},
    {"JpegGray", [](const BmpPicture& p) { return fendrake::test::EncodeJpeg(p, {.quality = 100, .grayscale = true}); },
     Gray, 8},
};

bool Near(ARGB a, ARGB b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || -d > tolerance) return false;
    }
    return true;
}

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, DecodesEveryPixel) {
    const FormatCase& c = GetParam();
    // Odd sizes: row padding, partial interlace blocks and partial JPEG blocks show.
    const BmpPicture picture = c.tolerance ? Blocky(41, 23) : Sample(13, 11);
    const Decoded decoded = DecodeBytes(c.encode(picture));
    ASSERT_EQ(decoded.status, Gdiplus::Ok);
    ASSERT_EQ(decoded.width, picture.width);
    ASSERT_EQ(decoded.height, picture.height);
    int mismatches = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const ARGB wanted = c.expected(picture.pixels[i]);
        if (!Near(decoded.pixels[i], wanted, c.tolerance) && mismatches++ < 3)
            ADD_FAILURE() << std::hex << decoded.pixels[i] << " instead of " << wanted << " at " << std::dec
                          << i % std::size_t(picture.width) << "," << i / std::size_t(picture.width);
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Format, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A GIF's first picture on its logical screen: what it does not cover reads
// 0, and its transparent colour keeps its red, green and blue at alpha 0.
TEST(Gif, PlacesItsPictureOnTheScreen) {
    const BmpPicture picture = Sample(5, 4);
    const ARGB transparent = picture.pixels[0] & 0xFFFFFF;
    const Decoded decoded = DecodeBytes(fendrake::test::EncodeGif(
        picture, {.transparentIndex = 0, .screenWidth = 9, .screenHeight = 7, .left = 3, .top = 2}));
    ASSERT_EQ(decoded.status, Gdiplus::Ok);
    ASSERT_EQ(decoded.width, 9);
    ASSERT_EQ(decoded.height, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
            ARGB wanted = 0;
            if (inside) {
                const ARGB p = picture.pixels[std::size_t(y - 2) * 5 + std::size_t(x - 3)] & 0xFFFFFF;
                wanted = p == transparent ? p : p | 0xFF000000u;
            }
            EXPECT_EQ(decoded.pixels[std::size_t(y) * 9 + std::size_t(x)], wanted) << "at " << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------
// Cut-off files: every cut before the last byte of pixel data is refused;
// only what follows the pixel data may be missing.

struct CutCase {
    const char* name;
    std::function<Bytes(const BmpPicture&)> encode;
    std::size_t optionalTail;  // bytes after the pixel data: PNG's end chunk, GIF's trailer
};

const CutCase kCutCases[] = {
    {"Bmp24", [](const BmpPicture& p) { return fendrake::test::EncodeBmp(p); }, 0},
    {"Png", [](const BmpPicture& p) { return fendrake::test::EncodePng(p); }, 12},
    {"PngInterlaced16",
     [](const BmpPicture& p) { return fendrake::test::EncodePng(p, {.bitDepth = 16, .interlaced = true}); }, 12},
    {"Gif", [](const BmpPicture& p) { return fendrake::test::EncodeGif(p); }, 1},
    {"GifInterlaced", [](const BmpPicture& p) { return fendrake::test::EncodeGif(p, {.interlaced = true}); }, 1},
    {"Jpeg", [](const BmpPicture& p) { return fendrake::test::EncodeJpeg(p, {.subsampled = true}); }, 0},
    {"JpegProgressive", [](const BmpPicture& p) { return fendrake::test::EncodeJpeg(p, {.progressive = true}); }, 0},
};

class CutOff : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutOff, IsRefusedAtEveryLength) {
    const CutCase& c = GetParam();
    const Bytes whole = c.encode(Sample(40, 30));
    const fendrake::test::TempDir folder;
    const fs::path path = folder.path() / "cut";
    const std::size_t complete = whole.size() - c.optionalTail;
    for (std::size_t length = 1; length < whole.size(); ++length) {
        fendrake::test::WriteBytes(path, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        const Decoded decoded = DecodeFile(path);
        if (length < complete)
            EXPECT_EQ(decoded.status, Gdiplus::UnknownImageFormat) << "cut to " << length << " of " << whole.size();
        else
            EXPECT_EQ(decoded.status, Gdiplus::Ok) << "cut to " << length << " of " << whole.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, CutOff, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Run-length BMPs, which GDI+ reads

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kWhite = 0xFFFFFFFF;

struct RleCase {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    Bytes data;
    std::vector<ARGB> expected;  // row 0 at the top; empty: refused as damaged
};

const std::vector<std::uint32_t> kRlePalette = {0xFF000000, kRed, kBlue, kWhite};

const RleCase kRleCases[] = {
    // Bottom row first: a run of 3 red then a literal white, blue, red (padded to even).
    {"Rle8RunsAndLiterals",
     4,
     2,
     8,
     {0, 3, 3, 2, 1, 0, 0, 0, 4, 1, 0, 1},
     {kRed, kRed, kRed, kRed, kWhite, kBlue, kRed, 0}},
    // A jump of one right and one up skips pixels, which stay 0; the end code leaves the rest at 0.
    {"Rle8JumpAndEarlyEnd", 3, 3, 8, {1, 2, 0, 2, 1, 1, 1, 3, 0, 1}, {0, 0, 0, 0, 0, kWhite, kBlue, 0, 0}},
    // Nibbles alternate within a run; a literal of 3 takes two bytes.
    {"Rle4", 4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}, {kWhite, kRed, kBlue, 0, kRed, kBlue, kRed, kBlue}},
    // Every row ended by its end-of-row code, without an end-of-picture code.
    {"Rle8RowsFilledWithoutEnd", 2, 2, 8, {2, 1, 0, 0, 2, 2, 0, 0}, {kBlue, kBlue, kRed, kRed}},
    // ImageMagick pads each row to 4 pixels: what reaches past the row's end is dropped.
    {"RunPastRowEnd", 3, 2, 8, {4, 1, 0, 0, 2, 2, 0, 1}, {kBlue, kBlue, 0, kRed, kRed, kRed}},
    {"LiteralPastRowEnd", 2, 2, 8, {0, 3, 1, 2, 1, 0, 0, 1}, {0, 0, kRed, kBlue}},
    {"JumpPastTop", 2, 2, 8, {0, 2, 0, 2, 0, 1}, {}},
    {"JumpPastRowEnd", 2, 2, 8, {0, 2, 3, 0, 0, 1}, {}},
    {"IndexPastPalette", 2, 1, 8, {2, 9, 0, 1}, {}},
    {"EndsBeforeLastRow", 2, 2, 8, {2, 1, 0, 0}, {}},
    {"EndsInsideLiteral", 4, 1, 8, {0, 4, 1, 2}, {}},
    {"EndsInsideJump", 4, 2, 8, {0, 2, 1}, {}},
};

class RunLength : public ::testing::TestWithParam<RleCase> {};

TEST_P(RunLength, DecodesOrRefuses) {
    const RleCase& c = GetParam();
    const Decoded decoded =
        DecodeBytes(fendrake::test::EncodeRleBmp(c.width, c.height, c.bitsPerPixel, kRlePalette, c.data));
    if (c.expected.empty()) {
        EXPECT_EQ(decoded.status, Gdiplus::UnknownImageFormat);
        return;
    }
    ASSERT_EQ(decoded.status, Gdiplus::Ok);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.pixels, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Bmp, RunLength, ::testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Hostile files: each refused, quickly and without a sanitizer report

struct HostileCase {
    const char* name;
    const char* file;
    Status status;
    Gdiplus::UINT width = 0;  // when decoded
    Gdiplus::UINT height = 0;
};

const HostileCase kHostileCases[] = {
    {"Pgm16Bit", "pgm-16bit-overread.pgm", Gdiplus::UnknownImageFormat},
    {"JpegHuffmanCounts", "jpeg-huffman-counts-overflow.jpg", Gdiplus::UnknownImageFormat},
    {"TgaRle17Bytes", "tga-rle-17-bytes-4135x14375.tga", Gdiplus::UnknownImageFormat},
    {"TgaRle101Bytes", "tga-rle-101-bytes-4112x4112.tga", Gdiplus::UnknownImageFormat},
    {"TgaRle360Bytes", "tga-rle-360-bytes-15623x1605.tga", Gdiplus::UnknownImageFormat},
    {"Psd", "psd-alpha-unpremultiply-overflow.psd", Gdiplus::UnknownImageFormat},
    // Valid, but 8192 x 8192 at 16 bits a channel takes more than the cap.
    {"Png16Bit8192", "png-16bit-8192x8192.png", Gdiplus::OutOfMemory},
    // A valid run-length picture whose data skips nearly every pixel: 210 MB of 0.
    {"BmpRle4MostlySkipped", "bmp-rle4-mostly-skipped-10245x5127.bmp", Gdiplus::Ok, 10245, 5127},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, IsRefusedOrDecoded) {
    const HostileCase& c = GetParam();
    const fs::path path = fs::path(FENDRAKE_SOURCE_DIR) / "fuzz" / "corpus" / "regression" / c.file;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    Gdiplus::GpBitmap* bitmap = nullptr;
    ASSERT_EQ(Gdiplus::GdipCreateBitmapFromFile(path.wstring().c_str(), &bitmap), c.status);
    if (c.status != Gdiplus::Ok) return;
    Gdiplus::UINT width = 0, height = 0;
    Gdiplus::GdipGetImageWidth(bitmap, &width);
    Gdiplus::GdipGetImageHeight(bitmap, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    Gdiplus::GdipDisposeImage(bitmap);
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fuzzing seeds are valid pictures, one per form of each format.
TEST(Seeds, EachDecodes) {
    const fs::path folder = fs::path(FENDRAKE_SOURCE_DIR) / "fuzz" / "corpus" / "seeds";
    int seeds = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        ++seeds;
        EXPECT_EQ(DecodeFile(entry.path()).status, Gdiplus::Ok) << entry.path().filename();
    }
    EXPECT_GE(seeds, 4);
}

// ---------------------------------------------------------------------------
// The memory cap, on its own: a valid, complete picture whose memory passes
// kMaxPixelBytes is refused, and one just within it is not.

using fendrake::test::BlankGrayPng;

TEST(MemoryCap, RefusesAPictureJustOverIt) {
    // 8192 x 8193 pixels at 4 bytes are 32 KiB over the cap.
    static_assert(std::uint64_t{8192} * 8193 * 4 > Gdiplus::kMaxPixelBytes);
    EXPECT_EQ(DecodeBytes(BlankGrayPng(8192, 8193)).status, Gdiplus::OutOfMemory);
}

TEST(MemoryCap, DecodesAPictureWithin) {
    // 16 MiB under the cap, room enough for what the decoder holds besides.
    const int height = int((Gdiplus::kMaxPixelBytes - (std::size_t{16} << 20)) / (8192 * 4));
    const fendrake::test::TempDir folder;
    const fs::path path = folder.path() / "within.png";
    fendrake::test::WriteBytes(path, BlankGrayPng(8192, height));
    Gdiplus::GpBitmap* bitmap = nullptr;
    ASSERT_EQ(Gdiplus::GdipCreateBitmapFromFile(path.wstring().c_str(), &bitmap), Gdiplus::Ok);
    Gdiplus::UINT decodedHeight = 0;
    Gdiplus::GdipGetImageHeight(bitmap, &decodedHeight);
    EXPECT_EQ(decodedHeight, Gdiplus::UINT(height));
    ARGB last = 0;
    EXPECT_EQ(Gdiplus::GdipBitmapGetPixel(bitmap, 8191, height - 1, &last), Gdiplus::Ok);
    EXPECT_EQ(last, 0xFF000000u);
    Gdiplus::GdipDisposeImage(bitmap);
}

}  // namespace
