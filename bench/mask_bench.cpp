// Loading the mask beside its floor (a fresh raster's worth of memory, touched
// once), the load of a match's first mask, and the per-tick car check.

#include "Bmp.h"
#include "Check.h"
#include "MaskRaster.h"
#include "MaskRules.h"
#include "PluginHost.h"
#include "SettingsWindow.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::size_t kRasterBytes = std::size_t{4096} * 5120 * 4;

struct Fixture {
    std::filesystem::path data;
    sim::World world;
    sim::PluginHost host{world};

    explicit Fixture(int width, int height) {
        data = std::filesystem::temp_directory_path() / ("fendrake-bench-" + std::to_string(std::random_device{}()));
        const auto mask = fendrake::MaskPathIn(data);
        std::filesystem::create_directories(mask.parent_path());
        fendrake::test::BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
        for (int v = 0; v < height; ++v)
            for (int u = 0; u < width; ++u)
                picture.pixels[std::size_t(v) * width + u] = (u / 64 + v / 64) % 2 ? 0xFF0000FF : 0xFFFF0000;
        fendrake::test::WriteBmp(mask, picture);
        world.dataFolder = data;
        host.Load(FENDRAKE_PLUGIN_PATH);
    }
    ~Fixture() {
        host.Unload();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
};

// The floor: every load allocates a new raster and writes all of it.
void BM_RasterFloor(benchmark::State& state) {
    for (auto _ : state) {
        void* raster = std::malloc(kRasterBytes);
        // Escapes first, so the compiler cannot turn malloc and memset into calloc.
        benchmark::DoNotOptimize(raster);
        std::memset(raster, 0, kRasterBytes);
        benchmark::ClobberMemory();
        std::free(raster);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRasterBytes));
}
BENCHMARK(BM_RasterFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole load, as every team begin-play event starts it: after the first,
// over the raster held.
void BM_LoadMask1024x1280(benchmark::State& state) {
    Fixture f(1024, 1280);
    for (auto _ : state) f.world.FireEvent(Tarvex::Events::kTeamBeginPlay);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRasterBytes));
    // Only a load that found and decoded the picture is the one measured.
    const auto& lines = f.world.console.lines;
    if (lines.size() != 2 * std::size_t(state.iterations()) ||
        lines.back().rfind("Attempting to load image at ", 0) != 0 || !f.world.callbackErrors.empty())
        state.SkipWithError("the mask did not load");
}
BENCHMARK(BM_LoadMask1024x1280)->Unit(benchmark::kMillisecond)->UseRealTime();

// The load that finds no raster held, as the first of a match does: the mask
// is cleared (on a map without one) before each load, outside the timing.
void BM_FirstLoadMask1024x1280(benchmark::State& state) {
    Fixture f(1024, 1280);
    const std::string stadium = f.world.map;
    for (auto _ : state) {
        state.PauseTiming();
        f.world.map = "Park_P";
        f.world.FireEvent(Tarvex::Events::kTeamBeginPlay);
        f.world.map = stadium;
        state.ResumeTiming();
        f.world.FireEvent(Tarvex::Events::kTeamBeginPlay);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRasterBytes));
    const auto& lines = f.world.console.lines;
    if (lines.empty() || lines.back().rfind("Attempting to load image at ", 0) != 0 || !f.world.callbackErrors.empty())
        state.SkipWithError("the mask did not load");
}
BENCHMARK(BM_FirstLoadMask1024x1280)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full-size mask: 64-pixel blocks of blue and red, each with a rim at 250
// along its top, so that the check's every path runs, near-misses included.
// The rims keep every block a zone of its own.
constexpr int kBlock = 64;
constexpr std::size_t kBusyZones = std::size_t(fendrake::kMaskWidth / kBlock) * (fendrake::kMaskHeight / kBlock);
void WriteBusyFullSizeMask(const std::filesystem::path& file) {
    fendrake::test::BmpPicture picture{
        fendrake::kMaskWidth, fendrake::kMaskHeight,
        std::vector<std::uint32_t>(std::size_t(fendrake::kMaskWidth) * fendrake::kMaskHeight)};
    for (int v = 0; v < picture.height; ++v)
        for (int u = 0; u < picture.width; ++u) {
            const bool blue = (u / kBlock + v / kBlock) % 2 != 0;
            const bool rim = v % kBlock == 0;
            picture.pixels[std::size_t(v) * std::size_t(picture.width) + std::size_t(u)] =
                blue ? (rim ? 0xFF0000FA : 0xFF0000FF) : (rim ? 0xFFFA0000 : 0xFFFF0000);
        }
    fendrake::test::WriteBmp(file, picture);
}

// The plug-in's load of a full-size mask, beside the check of the same file.
void BM_LoadMask4096x5120(benchmark::State& state) {
    Fixture f(16, 20);
    WriteBusyFullSizeMask(fendrake::MaskPathIn(f.data));
    for (auto _ : state) f.world.FireEvent(Tarvex::Events::kTeamBeginPlay);
    if (f.world.console.lines.size() != 2 * std::size_t(state.iterations()) ||
        f.world.console.lines.back().rfind("Attempting to load image at ", 0) != 0)
        state.SkipWithError("the mask did not load");
}
BENCHMARK(BM_LoadMask4096x5120)->Unit(benchmark::kMillisecond)->UseRealTime();

// fendrake-mask check: the same decode and stretch, then the survey of zones and problems.
void BM_CheckMask4096x5120(benchmark::State& state) {
    Fixture f(16, 20);
    const auto mask = fendrake::MaskPathIn(f.data);
    WriteBusyFullSizeMask(mask);
    std::size_t zones = 0;
    std::string reason;
    for (auto _ : state) {
        const fendrake::zones::CheckReport report = fendrake::mask_tool::CheckMask(mask);
        zones = report.survey.zoneCount;
        reason = report.reason;
        benchmark::DoNotOptimize(zones);
    }
    if (zones != kBusyZones) state.SkipWithError(("the check did not find every block: " + reason).c_str());
}
BENCHMARK(BM_CheckMask4096x5120)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check's own part: the survey of a raster already loaded.
void BM_SurveyRaster4096x5120(benchmark::State& state) {
    Fixture f(16, 20);
    const auto mask = fendrake::MaskPathIn(f.data);
    WriteBusyFullSizeMask(mask);
    fendrake::MaskRaster raster;
    if (raster.Load(mask) != fendrake::MaskRaster::Outcome::Loaded) state.SkipWithError("the mask did not load");
    std::size_t zones = 0;
    for (auto _ : state)
        raster.ReadRows([&](const fendrake::PixelRows& rows) {
            zones = fendrake::zones::SurveyRaster(rows, 1.0f, 1.0f).zoneCount;
            benchmark::DoNotOptimize(zones);
        });
    if (zones != kBusyZones) state.SkipWithError("the survey did not find every block");
}
BENCHMARK(BM_SurveyRaster4096x5120)->Unit(benchmark::kMillisecond)->UseRealTime();

// One vehicle-input tick with 8 cars on the field, none of them on a zone:
// the local-match gate and the check of every car.
void BM_CheckCars8(benchmark::State& state) {
    Fixture f(16, 20);
    // Nothing marked where the cars stand, so every car is tested to the end.
    fendrake::test::BmpPicture empty{16, 20, std::vector<std::uint32_t>(16 * 20, 0xFF000000)};
    fendrake::test::WriteBmp(fendrake::MaskPathIn(f.data), empty);
    for (int i = 0; i < 8; ++i)
        f.world.AddCar(std::uint8_t(i % 2), {float(100 + 400 * i), float(-2000 + 500 * i), 17.0f},
                       "Player " + std::to_string(i));
    sim::SettingsWindow settings(*f.host.settings);
    settings.SetTicked("Enabled", true);
    f.world.FireEvent(Tarvex::Events::kVehicleInput);  // the first enabled tick loads the mask
    for (auto _ : state) f.world.FireEvent(Tarvex::Events::kVehicleInput);
    if (f.world.console.lines.size() != 2) state.SkipWithError("unexpected console lines");
}
BENCHMARK(BM_CheckCars8);

}  // namespace
