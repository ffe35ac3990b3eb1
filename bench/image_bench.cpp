// Building the mask raster: decoding a 1024x1280 picture, and stretching it
// into a fresh 4096x5120 ARGB raster as the mask load does, next to the floor
// of merely allocating and touching that many bytes.

#include "Bmp.h"
#include "GdiPlusLayer.h"
#include "MaskRaster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRasterWidth = 4096;
constexpr int kRasterHeight = 5120;
constexpr int kPictureWidth = 1024;
constexpr int kPictureHeight = 1280;
constexpr std::size_t kRasterBytes = std::size_t{kRasterWidth} * kRasterHeight * 4;

// A picture of a few colour zones, as a mask would be, written once per run
// and removed at exit.
class TempPicture {
public:
    TempPicture()
        : path_(std::filesystem::temp_directory_path() /
                ("fendrake-image-bench-" + std::to_string(::getpid()) + ".bmp")) {
        fendrake::test::BmpPicture picture{kPictureWidth, kPictureHeight, {}};
        picture.pixels.resize(std::size_t{kPictureWidth} * kPictureHeight);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                picture.pixels[std::size_t(y) * kPictureWidth + std::size_t(x)] =
                    0xFF000000u | (std::uint32_t(x / 128) << 16) | (std::uint32_t(y / 160) << 8);
        fendrake::test::WriteBmp(path_, picture);
    }
    ~TempPicture() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& PicturePath() {
    static const TempPicture picture;
    return picture.path();
}

void BM_FloorMallocMemset(benchmark::State& state) {
    for (auto _ : state) {
        void* memory = std::malloc(kRasterBytes);
        benchmark::DoNotOptimize(memory);  // keeps malloc + memset from becoming calloc
        std::memset(memory, 0, kRasterBytes);
        benchmark::ClobberMemory();
        std::free(memory);
    }
}
BENCHMARK(BM_FloorMallocMemset)->Unit(benchmark::kMillisecond);

// Decoding the picture alone.
void BM_Decode(benchmark::State& state) {
    const std::wstring path = PicturePath().wstring();
    for (auto _ : state) {
        auto* picture = new Gdiplus::Bitmap(path.c_str());
        if (picture->GetWidth() != kPictureWidth) state.SkipWithError("decode failed");
        delete picture;
    }
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

// The whole raster as the mask load makes it: decode, a fresh raster, the stretch.
void BM_LoadAndStretch(benchmark::State& state) {
    for (auto _ : state) {
        fendrake::MaskRaster raster;
        if (raster.Load(PicturePath()) != fendrake::MaskRaster::Outcome::Loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(raster.PixelOr(kRasterWidth - 1, kRasterHeight - 1, 0));
    }
}
BENCHMARK(BM_LoadAndStretch)->Unit(benchmark::kMillisecond);

}  // namespace
