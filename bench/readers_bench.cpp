// The zones reader and the scenario reader on files of 1, 2 and 4 MiB: files
// refused for holding too many zones or cars, and files within every limit
// (1000 zones and 100000 polygon points; 64 cars with long paths). Each
// refusal and each read should take time in proportion to the file's size.

#include "InputError.h"
#include "Scenario.h"
#include "Zones.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// `item` repeated, comma-separated, between `head` and `tail`, as many times
// as fit in `size` bytes.
std::string Repeated(const std::string& head, const std::string& item, const std::string& tail, std::size_t size) {
    std::string text = head;
    const std::size_t count = (size - head.size() - tail.size()) / (item.size() + 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += item;
    }
    return text + tail;
}

// Tiny rects, far more than the zone limit.
std::string ZonesOverTheLimit(std::size_t size) {
    return Repeated(R"({"size": [256, 320], "zones": [)", R"({"rule": "both", "rect": [0, 0, 10, 10]})", "]}", size);
}

// 1000 polygons of 100 points each, their names long enough to fill the size.
std::string ZonesWithinTheLimits(std::size_t size) {
    std::string points;
    // Appended piece by piece: GCC 12 misreads "text" + string as overlapping copies.
    for (int i = 0; i < 100; ++i) {
        if (i > 0) points += ',';
        points += '[';
        points += std::to_string(10 + i % 50);
        points += ',';
        points += std::to_string(20 + (i * 7) % 50);
        points += ']';
    }
    const std::string head = R"({"size": [256, 320], "zones": [)";
    const std::string bare = R"({"rule": "both", "polygon": [)" + points + R"(], "name": ""})";
    const std::size_t room = size - head.size() - 2 - 1000 * (bare.size() + 1);
    const std::string zone =
        R"({"rule": "both", "polygon": [)" + points + R"(], "name": ")" + std::string(room / 1000, 'n') + "\"}";
    return Repeated(head, zone, "]}", size);
}

// One-point cars, far more than the car limit.
std::string CarsOverTheLimit(std::size_t size) {
    return Repeated(R"({"seconds": 1, "cars": [)", R"({"team": 0, "path": [{"t": 0, "at": [0, 0, 17]}]})", "]}", size);
}

// 64 cars whose paths fill the size.
std::string CarsWithinTheLimits(std::size_t size) {
    const std::string head = R"({"seconds": 1, "cars": [)";
    const std::string point = R"({"t": 0, "at": [100, 200, 17]})";
    const std::size_t perCar = (size - head.size()) / 64;
    const std::string car = Repeated(R"({"team": 0, "path": [)", point, "]}", perCar - 1);
    return Repeated(head, car, "]}", size);
}

template <typename Read>
void Measure(benchmark::State& state, const std::string& text, bool refused, Read read) {
    for (auto _ : state) {
        bool failed = false;
        try {
            read(text);
        } catch (const std::runtime_error&) {
            failed = true;
        }
        if (failed != refused) state.SkipWithError(refused ? "the file was not refused" : "the file was refused");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void ReadZones(const std::string& text) {
    benchmark::DoNotOptimize(fendrake::zones::ParseZones(text, "zones.json").zones.size());
}

void ReadScenario(const std::string& text) {
    benchmark::DoNotOptimize(sim::ParseScenario(text, "scenario.json", ".").cars.size());
}

void BM_ZonesRefused(benchmark::State& state) {
    Measure(state, ZonesOverTheLimit(std::size_t(state.range(0)) * kMiB), true, ReadZones);
}
void BM_ZonesAccepted(benchmark::State& state) {
    Measure(state, ZonesWithinTheLimits(std::size_t(state.range(0)) * kMiB), false, ReadZones);
}
void BM_ScenarioRefused(benchmark::State& state) {
    Measure(state, CarsOverTheLimit(std::size_t(state.range(0)) * kMiB), true, ReadScenario);
}
void BM_ScenarioAccepted(benchmark::State& state) {
    Measure(state, CarsWithinTheLimits(std::size_t(state.range(0)) * kMiB), false, ReadScenario);
}

// The argument is the file's size in MiB.
BENCHMARK(BM_ZonesRefused)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZonesAccepted)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioRefused)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioAccepted)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
