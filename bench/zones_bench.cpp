// The zones rasteriser, native: `fendrake-mask build` of the editor's
// benchmark file (20 zones, 4096 by 5120), its BMP included, to set beside the
// same build in the editor's WebAssembly module (editor/bench/editor-bench.js).

#include "BmpFile.h"
#include "Zones.h"
#include "ZonesFile.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BuildZonesFile(benchmark::State& state) {
    const auto zones =
        fendrake::mask_tool::ReadZones(std::filesystem::path(FENDRAKE_SOURCE_DIR) / "editor/bench/zones-20.json");
    for (auto _ : state) {
        const auto mask = fendrake::zones::BuildMask(zones);
        const auto bmp = fendrake::bmp::Encode(mask.width, mask.height, mask.pixels.data());
        benchmark::DoNotOptimize(bmp.data());
    }
}
BENCHMARK(BM_BuildZonesFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
