// Masks made from zones at the full working size, as `fendrake-mask build`
// and the mask editor make them.

#include "MaskRules.h"
#include "Zones.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace fendrake::zones;
using fendrake::Rule;

ZoneFile FullSize() {
    ZoneFile zones;
    zones.width = fendrake::kMaskWidth;
    zones.height = fendrake::kMaskHeight;
    return zones;
}

// One polygon of state.range(0) vertices across the whole quarter and over
// both axes, its radius alternating so that its edges are short and many.
void BM_BuildPolygon(benchmark::State& state) {
    ZoneFile zones = FullSize();
    Zone polygon;
    polygon.rule = Rule::Both;
    polygon.shape = Zone::Shape::Polygon;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / count;
        const double radius = i % 2 == 0 ? 4000.0 : 3600.0;
        polygon.points.push_back({1500.0 + radius * std::cos(angle), 1800.0 + 1.2 * radius * std::sin(angle)});
    }
    zones.zones.push_back(polygon);
    for (auto _ : state) benchmark::DoNotOptimize(BuildMask(zones).pixels.data());
    state.SetLabel(std::to_string(count) + " vertices at 4096 by 5120");
}
BENCHMARK(BM_BuildPolygon)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

// state.range(0) zones, each a rect over the whole field, alternating rules.
void BM_BuildWholeFieldZones(benchmark::State& state) {
    ZoneFile zones = FullSize();
    for (int i = 0; i < state.range(0); ++i) {
        Zone rect;
        rect.rule = i % 2 == 0 ? Rule::OwnHalf : Rule::OtherHalf;
        rect.points = {{-5000.0, -6000.0}, {5000.0, 6000.0}};
        zones.zones.push_back(rect);
    }
    for (auto _ : state) benchmark::DoNotOptimize(BuildMask(zones).pixels.data());
    state.SetLabel(std::to_string(state.range(0)) + " zones at 4096 by 5120");
}
BENCHMARK(BM_BuildWholeFieldZones)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
