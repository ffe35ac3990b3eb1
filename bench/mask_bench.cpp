// The mask load at a kick-off beside its floors: a match's first load, a
// reload of an unchanged file and of a changed one, at the size of the sample
// mask and at full size; beside them the file's read, the warm write of the
// raster and a fresh raster's first write. Then the platform's decode from a
// file's name and from its bytes, the check of a full-size mask, busy and as
// built from the sample zones, and the per-tick car check with 8 cars and
// with 64.

#include "Bmp.h"
#include "FileInMemory.h"
#include "FileName.h"
#include "GdiPlusSession.h"
#include "Check.h"
#include "MaskRaster.h"
#include "MaskRules.h"
#include "PluginHost.h"
#include "SettingsWindow.h"
#include "World.h"
#include "Zones.h"
#include "ZonesFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRasterBytes = std::size_t{4096} * 5120 * 4;

// A mask picture: `block`-pixel squares of blue and red, shifted by `phase`
// blocks, each with a rim at 250 along its top, so that the check's every
// path runs, near-misses included. The rims keep every block a zone of its own.
fendrake::test::BmpPicture BusyMask(int width, int height, int block, int phase) {
    fendrake::test::BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) {
            const bool blue = (u / block + v / block + phase) % 2 != 0;
            const bool rim = v % block == 0;
            picture.pixels[std::size_t(v) * std::size_t(width) + std::size_t(u)] =
                blue ? (rim ? 0xFF0000FA : 0xFF0000FF) : (rim ? 0xFFFA0000 : 0xFFFF0000);
        }
    return picture;
}

constexpr int kBlock = 64;

// A host with the plug-in loaded and a mask of width x height in its data
// folder; beside it a second mask of the same size with other pixels.
struct Fixture {
    std::filesystem::path data;
    std::filesystem::path mask;
    std::filesystem::path other;
    std::filesystem::path spare;
    sim::World world;
    sim::PluginHost host{world};

    Fixture(int width, int height) {
        data = std::filesystem::temp_directory_path() / ("fendrake-bench-" + std::to_string(std::random_device{}()));
        mask = fendrake::MaskPathIn(data);
        other = mask.parent_path() / "other.bmp";
        spare = mask.parent_path() / "spare.bmp";
        std::filesystem::create_directories(mask.parent_path());
        fendrake::test::WriteBmp(mask, BusyMask(width, height, kBlock, 0));
        fendrake::test::WriteBmp(other, BusyMask(width, height, kBlock, 1));
        world.dataFolder = data;
        host.Load(FENDRAKE_PLUGIN_PATH);
    }
    ~Fixture() {
        host.Unload();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    void Load() { world.FireEvent(Tarvex::Events::kTeamBeginPlay); }
    // The other mask takes the mask's place, by name only: both stay in the page cache.
    void Swap() {
        std::filesystem::rename(mask, spare);
        std::filesystem::rename(other, mask);
        std::filesystem::rename(spare, other);
    }
    // Only loads that found and decoded the picture are the ones measured.
    void Verify(benchmark::State& state) const {
        const auto& lines = world.console.lines;
        if (lines.empty() || lines.back().rfind("Attempting to load image at ", 0) != 0 ||
            !world.callbackErrors.empty() || world.console.lines.size() % 2 != 0)
            state.SkipWithError("the mask did not load");
    }
};

// A match's first load: no raster is held, as the mask is cleared (on a map
// without one) before each load, outside the timing.
void FirstLoad(benchmark::State& state, int width, int height) {
    Fixture f(width, height);
    const std::string stadium = f.world.map;
    for (auto _ : state) {
        state.PauseTiming();
        f.world.map = "Park_P";
        f.Load();
        f.world.map = stadium;
        state.ResumeTiming();
        f.Load();
    }
    f.Verify(state);
}

// A kick-off's reload of the file the mask in force was made from.
void ReloadUnchanged(benchmark::State& state, int width, int height) {
    Fixture f(width, height);
    f.Load();
    for (auto _ : state) f.Load();
    f.Verify(state);
}

// A kick-off's reload after the file changed: two masks take turns at its place.
void ReloadChanged(benchmark::State& state, int width, int height) {
    Fixture f(width, height);
    f.Load();
    for (auto _ : state) {
        state.PauseTiming();
        f.Swap();
        state.ResumeTiming();
        f.Load();
    }
    f.Verify(state);
}

// The floor of every load: the file's bytes read, from the page cache, into
// memory already touched.
void FloorReadFile(benchmark::State& state, int width, int height) {
    Fixture f(width, height);
    std::vector<unsigned char> bytes(std::filesystem::file_size(f.mask));
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.mask.string().c_str(), "rb");
        const std::size_t got = file != nullptr ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
        if (file != nullptr) std::fclose(file);
        if (got != bytes.size()) state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

BENCHMARK_CAPTURE(FirstLoad, 1024x1280, 1024, 1280)
    ->Name("BM_FirstLoad1024x1280")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReloadUnchanged, 1024x1280, 1024, 1280)
    ->Name("BM_ReloadUnchanged1024x1280")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReloadChanged, 1024x1280, 1024, 1280)
    ->Name("BM_ReloadChanged1024x1280")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FloorReadFile, 1024x1280, 1024, 1280)
    ->Name("BM_FloorReadFile1024x1280")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FirstLoad, 4096x5120, 4096, 5120)
    ->Name("BM_FirstLoad4096x5120")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReloadUnchanged, 4096x5120, 4096, 5120)
    ->Name("BM_ReloadUnchanged4096x5120")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReloadChanged, 4096x5120, 4096, 5120)
    ->Name("BM_ReloadChanged4096x5120")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FloorReadFile, 4096x5120, 4096, 5120)
    ->Name("BM_FloorReadFile4096x5120")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of every load that writes the raster: one write of all of it,
// its pages already mapped, as a reload finds the raster it holds.
void BM_FloorWarmWrite(benchmark::State& state) {
    void* raster = std::malloc(kRasterBytes);
    benchmark::DoNotOptimize(raster);
    std::memset(raster, 0, kRasterBytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(raster, ++value & 0xFF, kRasterBytes);
        benchmark::ClobberMemory();
    }
    std::free(raster);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kRasterBytes));
}
BENCHMARK(BM_FloorWarmWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// A match's first load also allocates its raster: a fresh one, written once.
void BM_FloorFreshRaster(benchmark::State& state) {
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
BENCHMARK(BM_FloorFreshRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

// The platform's decode of a full-size mask, read out into the raster's
// rows as a load does: from the file's name, as the plug-in once asked for
// it, and from the file's bytes already in memory, as it does now.
void DecodeInto(benchmark::State& state, Gdiplus::Bitmap& picture, std::vector<std::uint32_t>& rows) {
    Gdiplus::BitmapData data{};
    data.Width = picture.GetWidth();
    data.Height = picture.GetHeight();
    data.Stride = int(data.Width * 4);
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = rows.data();
    const Gdiplus::Rect whole(0, 0, int(data.Width), int(data.Height));
    if (std::size_t(data.Width) * data.Height > rows.size() ||
        picture.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                         &data) != Gdiplus::Ok) {
        state.SkipWithError("the mask did not decode");
        return;
    }
    picture.UnlockBits(&data);
}

void BM_DecodeFileName4096x5120(benchmark::State& state) {
    Fixture f(fendrake::kMaskWidth, fendrake::kMaskHeight);
    const fendrake::mask_tool::GdiPlusSession session;
    const std::wstring name = fendrake::image::WideFileName(f.mask);
    std::vector<std::uint32_t> rows(kRasterBytes / 4);
    for (auto _ : state) {
        Gdiplus::Bitmap picture(name.c_str());
        DecodeInto(state, picture, rows);
    }
}
BENCHMARK(BM_DecodeFileName4096x5120)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeFileInMemory4096x5120(benchmark::State& state) {
    Fixture f(fendrake::kMaskWidth, fendrake::kMaskHeight);
    const fendrake::mask_tool::GdiPlusSession session;
    std::vector<std::uint32_t> rows(kRasterBytes / 4);
    // Read once first: a reload finds the memory of the last read, as the
    // mask held keeps it; only a match's first load reads into fresh pages.
    fendrake::image::FileInMemory bytes;
    if (!bytes.Read(f.mask)) state.SkipWithError("the mask could not be read");
    for (auto _ : state) {
        if (!bytes.Read(f.mask)) state.SkipWithError("the mask could not be read");
        const std::unique_ptr<Gdiplus::Bitmap> picture = bytes.Decode();
        if (picture != nullptr) DecodeInto(state, *picture, rows);
    }
}
BENCHMARK(BM_DecodeFileInMemory4096x5120)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t kBusyZones = std::size_t(fendrake::kMaskWidth / kBlock) * (fendrake::kMaskHeight / kBlock);

// fendrake-mask check: the same decode and stretch, then the survey of zones and problems.
void BM_CheckMask4096x5120(benchmark::State& state) {
    Fixture f(fendrake::kMaskWidth, fendrake::kMaskHeight);
    const auto mask = f.mask;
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

// fendrake-mask check of what a player checks: the sample zones built at the
// full size, which is what build writes unless told otherwise.
void BM_CheckSampleMask4096x5120(benchmark::State& state) {
    Fixture f(16, 20);
    fendrake::zones::ZoneFile zones = fendrake::mask_tool::ReadZones(std::filesystem::path(FENDRAKE_SOURCE_DIR) /
                                                                     "assets/Fendrake/UtopiaStadium_P.zones.json");
    zones.width = fendrake::kMaskWidth;
    zones.height = fendrake::kMaskHeight;
    fendrake::zones::MaskPicture built = fendrake::zones::BuildMask(zones);
    const auto mask = f.mask.parent_path() / "sample.bmp";
    fendrake::test::WriteBmp(mask, {built.width, built.height, std::move(built.pixels)});
    bool decodable = false;
    for (auto _ : state) {
        decodable = fendrake::mask_tool::CheckMask(mask).decodable;
        benchmark::DoNotOptimize(decodable);
    }
    if (!decodable) state.SkipWithError("the sample mask did not decode");
}
BENCHMARK(BM_CheckSampleMask4096x5120)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check's own part: the survey of a raster already loaded.
void BM_SurveyRaster4096x5120(benchmark::State& state) {
    Fixture f(fendrake::kMaskWidth, fendrake::kMaskHeight);
    const auto mask = f.mask;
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

// One vehicle-input tick with `cars` cars on the field, none of them on a
// zone: the local-match gate and the check of every car, each asking the host
// for the count of cars again.
void CheckCars(benchmark::State& state, int cars) {
    Fixture f(16, 20);
    // Nothing marked where the cars stand, so every car is tested to the end.
    fendrake::test::BmpPicture empty{16, 20, std::vector<std::uint32_t>(16 * 20, 0xFF000000)};
    fendrake::test::WriteBmp(fendrake::MaskPathIn(f.data), empty);
    for (int i = 0; i < cars; ++i)
        f.world.AddCar(std::uint8_t(i % 2), {float(100 + 400 * i), float(-2000 + 500 * i), 17.0f},
                       "Player " + std::to_string(i));
    sim::SettingsWindow settings(*f.host.settings);
    settings.SetTicked("Enabled", true);
    f.world.FireEvent(Tarvex::Events::kVehicleInput);  // the first enabled tick loads the mask
    for (auto _ : state) f.world.FireEvent(Tarvex::Events::kVehicleInput);
    if (f.world.console.lines.size() != 2) state.SkipWithError("unexpected console lines");
}
void BM_CheckCars8(benchmark::State& state) { CheckCars(state, 8); }
BENCHMARK(BM_CheckCars8);
// The most cars a scenario may have: the largest scenario's match is 432000
// of these ticks, so the host's side of each call counts too.
void BM_CheckCars64(benchmark::State& state) { CheckCars(state, 64); }
BENCHMARK(BM_CheckCars64);

}  // namespace
