#pragma once
// Writes BMP files for tests, including deliberately broken ones.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace fendrake::test {

struct BmpPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width * height, row 0 = top
};

struct BmpOptions {
    int bitsPerPixel = 24;               // 24 drops alpha; 32 keeps it (with an explicit alpha mask)
    bool topDown = false;                // rows stored top first, marked by a negative height
    std::int32_t pixelsPerMetre = 2835;  // 72 dpi
};

std::vector<std::uint8_t> EncodeBmp(const BmpPicture& picture, const BmpOptions& options = {});
void WriteBmp(const std::filesystem::path& path, const BmpPicture& picture, const BmpOptions& options = {});

// Only the first keepBytes bytes of the encoded picture.
void WriteTruncatedBmp(const std::filesystem::path& path, const BmpPicture& picture, std::size_t keepBytes,
                       const BmpOptions& options = {});

// A well-formed header claiming width x height, followed by a single row of
// pixel data.
void WriteBmpClaimingSize(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                          const BmpOptions& options = {});

// A disc of blue 255 on the field's green (0, 40, 0), centred in the picture,
// as a painting program paints it: anti-aliased, its edge pixels blended by
// how much of them it covers, so that only its inside is at 255.
BmpPicture AntiAliasedDisc(int width, int height, double radius);

}  // namespace fendrake::test
