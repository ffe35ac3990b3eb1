// The working raster that the mask's call sequence makes of a picture, on this
// platform's image facility: every raster pixel must take the picture's pixel
// under its centre, whatever the picture's size and the resolution in its header.

#include "Bmp.h"
#include "GdiPlus.h"
#include "MaskRaster.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kRasterWidth = 4096;
constexpr int kRasterHeight = 5120;

#if !defined(_WIN32)
using ULONG_PTR = Gdiplus::ULONG_PTR;
#endif

// Starts the facility for the suite, as the plug-in does on load.
class ImageFacility : public testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

const testing::Environment* const kFacility = testing::AddGlobalTestEnvironment(new ImageFacility);

// The source pixel under the centre of raster pixel `target`, computed apart
// from the facility: floor((target + 0.5) / scale), clamped to the picture.
int SourceOf(int target, float scale, int extent) {
    const float q = std::floor((float(target) + 0.5f) / scale);
    if (!(q > 0.0f)) return 0;
    return q >= float(extent - 1) ? extent - 1 : int(q);
}

// A picture whose every pixel is different, with channels of exactly 0 and 255
// among them, so that a blend or a shift shows.
fendrake::test::BmpPicture Pattern(int width, int height) {
    fendrake::test::BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) {
            const std::uint32_t red = (u * 7 + v) % 3 == 0 ? 255 : std::uint32_t(u % 251);
            const std::uint32_t blue = (u + v * 5) % 4 == 0 ? 255 : std::uint32_t(v % 241);
            const std::uint32_t green = std::uint32_t((u + v) % 256);
            picture.pixels[std::size_t(v) * width + u] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    return picture;
}

struct RasterCase {
    const char* name;
    int width, height;
    std::int32_t pixelsPerMetre;
};

class Raster : public testing::TestWithParam<RasterCase> {};

TEST_P(Raster, EachPixelTakesThePicturesPixelUnderItsCentre) {
    const RasterCase& c = GetParam();
    fendrake::test::TempDir dir;
    const auto path = dir.path() / "mask.bmp";
    const fendrake::test::BmpPicture picture = Pattern(c.width, c.height);
    fendrake::test::WriteBmp(path, picture, fendrake::test::BmpOptions{24, false, c.pixelsPerMetre});

    // The plug-in's own raster, loaded as the mask load does.
    fendrake::MaskRaster raster;
    ASSERT_EQ(raster.Load(path), fendrake::MaskRaster::Outcome::Loaded);
    const float sx = float(kRasterWidth) / float(c.width);
    const float sy = float(kRasterHeight) / float(c.height);

    std::vector<int> sourceColumn(kRasterWidth);
    for (int x = 0; x < kRasterWidth; ++x) sourceColumn[std::size_t(x)] = SourceOf(x, sx, c.width);
    long mismatches = 0;
    for (int y = 0; y < kRasterHeight; ++y) {
        const int v = SourceOf(y, sy, c.height);
        for (int x = 0; x < kRasterWidth; ++x) {
            const std::uint32_t pixel = raster.PixelOr(x, y, 0);
            const std::uint32_t wanted = picture.pixels[std::size_t(v) * c.width + sourceColumn[std::size_t(x)]];
            if (pixel == wanted) continue;
            if (mismatches++ < 5)
                ADD_FAILURE() << "raster pixel (" << x << ", " << y << ") is " << std::hex << pixel
                              << ", the picture's pixel under its centre is " << wanted;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Raster,
                         testing::Values(RasterCase{"Quarter72Dpi", 1024, 1280, 2835},
                                         RasterCase{"Square96Dpi", 1000, 1000, 3780},
                                         RasterCase{"Sample300Dpi", 256, 320, 11811},
                                         RasterCase{"NoResolution", 300, 700, 0}, RasterCase{"Wide", 5000, 20, 2835}),
                         [](const testing::TestParamInfo<RasterCase>& info) { return std::string(info.param.name); });

}  // namespace
