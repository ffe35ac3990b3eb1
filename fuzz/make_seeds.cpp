// Writes the seed corpus once: a tiny valid picture in each form of each
// format that the layer reads. Run: make_seeds FOLDER.

#include "Encoders.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    namespace test = fendrake::test;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    test::BmpPicture picture{5, 3, {}};
    for (int i = 0; i < 15; ++i)
        picture.pixels.push_back(i % 3 == 0 ? 0xFF0000FFu : i % 3 == 1 ? 0xFFFF0000u : 0x80102030u);
    const auto write = [&](const std::string& name, const test::Bytes& bytes) {
        test::WriteBytes(folder / name, bytes);
    };
    write("bmp24.bmp", test::EncodeBmp(picture));
    write("bmp32-top-down.bmp", test::EncodeBmp(picture, {.bitsPerPixel = 32, .topDown = true}));
    write("bmp-rle8.bmp", test::EncodeRleBmp(5, 3, 8, {0xFF000000, 0xFFFF0000, 0xFF0000FF},
                                             {2, 1, 0, 3, 2, 1, 2, 0, 0, 0, 5, 2, 0, 0, 0, 2, 1, 0, 2, 1, 0, 1}));
    write("bmp-rle4.bmp", test::EncodeRleBmp(5, 3, 4, {0xFF000000, 0xFFFF0000, 0xFF0000FF},
                                             {5, 0x12, 0, 0, 0, 3, 0x21, 0x20, 2, 0x11, 0, 0, 0, 1}));
    // A mask as the tracer meets one: an own-half ring round a hole holding an
    // island, an other-half diagonal of pixels meeting only at their corners
    // and crossing the ring, on the field's green.
    test::BmpPicture mask{12, 10, {}};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool ring = x >= 1 && x <= 9 && y >= 1 && y <= 8 && !(x >= 3 && x <= 7 && y >= 3 && y <= 6);
            const bool island = x == 5 && (y == 4 || y == 5);
            mask.pixels.push_back((ring || island ? 0xFF0000FFu : 0xFF002800u) | (x == y ? 0xFFFF0000u : 0u));
        }
    write("mask-ring-island-diagonal.bmp", test::EncodeBmp(mask));
    // Shapes whose outlines the tracer cuts into long straight stretches: a
    // disc, a triangle, one-pixel lines at several slopes (blue and red
    // crossing) and a both-rule area alone beside one over part of a red one.
    const auto shape = [&](const std::string& name, int width, int height, auto paint) {
        test::BmpPicture p{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) p.pixels.push_back(paint(x + 0.5, y + 0.5));
        write(name, test::EncodeBmp(p));
    };
    constexpr std::uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kBoth = 0xFFFF00FFu, kGreen = 0xFF002800u;
    shape("mask-disc.bmp", 48, 60, [&](double x, double y) {
        return (x - 23) * (x - 23) + (y - 30) * (y - 30) <= 19.5 * 19.5 ? kBlue : kGreen;
    });
    shape("mask-triangle.bmp", 64, 64,
          [&](double x, double y) { return y >= 4 + 0.3 * x && y <= 60 - 0.9 * x && x >= 3 ? kRed : kGreen; });
    shape("mask-lines.bmp", 64, 64, [&](double x, double y) {
        if (int(y) == int(5 + x / 2) || int(y) == int(60 - x / 3)) return kBlue;
        if (int(x) == int(y * 0.5 + 20) || int(y) == int(x)) return kRed;
        return kGreen;
    });
    shape("mask-both.bmp", 40, 48, [&](double x, double y) {
        if ((x - 12) * (x - 12) + (y - 12) * (y - 12) <= 36) return kBoth;
        if (x < 24 && y < 24) return kRed;
        return (x - 28) * (x - 28) + (y - 34) * (y - 34) <= 64 ? kBoth : kGreen;
    });
    using Kind = test::PngOptions::Kind;
    write("rgba8.png", test::EncodePng(picture));
    write("rgba16-interlaced.png", test::EncodePng(picture, {.bitDepth = 16, .interlaced = true}));
    write("gray16.png", test::EncodePng(picture, {.kind = Kind::Gray, .bitDepth = 16}));
    write("palette.png", test::EncodePng(picture, {.kind = Kind::Palette}));
    write("plain.gif", test::EncodeGif(picture));
    write("interlaced-transparent.gif", test::EncodeGif(picture, {.interlaced = true, .transparentIndex = 1}));
    write("baseline.jpg", test::EncodeJpeg(picture, {.subsampled = true}));
    write("progressive.jpg", test::EncodeJpeg(picture, {.progressive = true}));
    write("gray.jpg", test::EncodeJpeg(picture, {.grayscale = true}));
    return 0;
}
