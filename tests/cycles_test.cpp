// One process loads and unloads the plug-in library a thousand times, each
// time through a whole life (open, getPlugin, onLoad, mask loads, ticks and a
// frame, onUnload, deleteMe, close). LeakSanitizer checks the heap at exit;
// the raster's own mappings, which it cannot see, and the resident size are
// checked here: the last cycle ends where the first one did.

#include "LayerFaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back for a while (256 MiB by default)
// to catch late uses; so little here that the resident size shows what the
// cycles themselves keep.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif

namespace {

using fendrake::test::Filled;

constexpr int kCycles = 1000;
// What the resident size may grow by over the cycles. Under AddressSanitizer
// its own bookkeeping of each library load grows by about 150 KiB a cycle
// (measured: 21 MiB after the first cycle, 166 MiB after the last), which
// a raster kept by every cycle, 80 MiB each, passes within four cycles; the
// mapping count catches even one.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kResidentSlackBytes = std::uint64_t{kCycles} * (256 << 10);
#else
constexpr std::uint64_t kResidentSlackBytes = std::uint64_t{1} << 20;  // measured: 20 KiB
#endif

struct Memory {
    int rasterMappings = 0;        // the layer's raster mappings (LayerFaults.h)
    std::uint64_t rasterBytes = 0;  // their size
    std::uint64_t residentBytes = 0;
};

Memory ReadMemory() {
    Memory memory;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::uint64_t size = 0;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Size:") {
            fields >> size;
        } else if (key == "Rss:") {
            std::uint64_t kilobytes = 0;
            fields >> kilobytes;
            memory.residentBytes += kilobytes << 10;
        } else if (key == "VmFlags:") {
            std::string flag;
            while (fields >> flag)
                if (flag == "hg") {
                    ++memory.rasterMappings;
                    memory.rasterBytes += size << 10;
                }
        }
    }
    return memory;
}

TEST(Cycles, ThousandLoadsEndWhereTheFirstEnded) {
    const fendrake::test::TempDir data;
    fendrake::test::WriteMask(data.path(), Filled(8, 8, 0xFF0000FF));
    const auto cycle = [&](Memory* whileLoaded) {
        sim::World world;
        world.dataFolder = data.path();
        sim::PluginHost host(world);
        host.Load(fendrake::test::PluginPath());
        world.FireEvent(Tarvex::Events::kTeamBeginPlay);  // loads the mask
        world.AddCar(0, {10, -10, 17}, std::string("Probe"));
        world.FireEvent(Tarvex::Events::kVehicleInput);
        sim::Canvas canvas(640, 360);
        world.DrawFrame(canvas);
        if (whileLoaded) *whileLoaded = ReadMemory();
        host.Unload();
        ASSERT_TRUE(world.callbackErrors.empty()) << world.callbackErrors.front().what;
    };

    Memory loaded;
    cycle(&loaded);
    const Memory first = ReadMemory();
    ASSERT_EQ(loaded.rasterMappings, 1) << "the loaded mask's raster must be seen as one mapping";
    EXPECT_GE(loaded.rasterBytes, std::uint64_t{4096} * 5120 * 4);
    EXPECT_EQ(first.rasterMappings, 0);

    for (int i = 1; i < kCycles - 1; ++i) {
        cycle(nullptr);
        if (HasFatalFailure()) return;
    }
    cycle(&loaded);
    const Memory last = ReadMemory();
    EXPECT_EQ(loaded.rasterMappings, 1);
    EXPECT_EQ(last.rasterMappings, first.rasterMappings);
    EXPECT_EQ(last.rasterBytes, first.rasterBytes);
    EXPECT_LE(last.residentBytes, first.residentBytes + kResidentSlackBytes)
        << "resident after the first cycle " << (first.residentBytes >> 20) << " MiB, after the last "
        << (last.residentBytes >> 20) << " MiB";
}

}  // namespace
