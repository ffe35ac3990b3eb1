// Building the mask raster: a 1024x1280 picture stretched into a fresh
// 4096x5120 ARGB raster, next to the floor of merely allocating and touching
// that many bytes.

#include "Bmp.h"
#include "GdiPlusLayer.h"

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

void StretchInto(Gdiplus::Bitmap* picture, benchmark::State& state) {
    auto* raster = new Gdiplus::Bitmap(kRasterWidth, kRasterHeight);
    {
        Gdiplus::Graphics graphics(raster);
        graphics.ScaleTransform(float(kRasterWidth) / float(kPictureWidth),
                                float(kRasterHeight) / float(kPictureHeight));
        if (graphics.DrawImage(picture, 0, 0) != Gdiplus::Ok) state.SkipWithError("draw failed");
    }
    Gdiplus::Color colour;
    raster->GetPixel(kRasterWidth - 1, kRasterHeight - 1, &colour);
    benchmark::DoNotOptimize(colour);
    delete raster;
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

void BM_NewRasterAndStretch(benchmark::State& state) {
    auto* picture = new Gdiplus::Bitmap(PicturePath().wstring().c_str());
    for (auto _ : state) StretchInto(picture, state);
    delete picture;
}
BENCHMARK(BM_NewRasterAndStretch)->Unit(benchmark::kMillisecond);

void BM_LoadAndStretch(benchmark::State& state) {
    const std::wstring path = PicturePath().wstring();
    for (auto _ : state) {
        auto* picture = new Gdiplus::Bitmap(path.c_str());
        StretchInto(picture, state);
        delete picture;
    }
}
BENCHMARK(BM_LoadAndStretch)->Unit(benchmark::kMillisecond);

}  // namespace
