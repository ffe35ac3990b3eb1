// One process loads and unloads the plug-in library a thousand times, each
// time through a whole life (open, getPlugin, onLoad, mask loads, ticks and a
// frame, onUnload, deleteMe, close). LeakSanitizer checks the heap at exit;
// the raster's own mappings, which it cannot see, and the resident size (the
// live heap under AddressSanitizer) are checked here: the last cycle ends
// where the first one did.

#include "LayerFaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using fendrake::test::Filled;

constexpr int kCycles = 1000;

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// Under AddressSanitizer the resident size grows by its own bookkeeping of
// each library load (about 250 KiB a cycle, against under 100 KiB in all without
// it), so there the live heap stands for it. It grows by about 130 bytes a
// cycle, all of it still reachable; a raster or a picture kept would be far
// more.
constexpr bool kResidentComparable = false;
std::uint64_t HeapBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
constexpr bool kResidentComparable = true;
std::uint64_t HeapBytes() { return 0; }
#endif
constexpr std::uint64_t kHeapSlackBytes = std::uint64_t{kCycles} * 1024;
constexpr std::uint64_t kResidentSlackBytes = std::uint64_t{1} << 20;  // measured: under 100 KiB

struct Memory {
    int rasterMappings = 0;         // the layer's raster mappings (LayerFaults.h)
    std::uint64_t rasterBytes = 0;  // their size
    std::uint64_t residentBytes = 0;
    std::uint64_t heapBytes = 0;
};

Memory ReadMemory() {
    Memory memory;
    memory.heapBytes = HeapBytes();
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
    EXPECT_LE(last.heapBytes, first.heapBytes + kHeapSlackBytes);
    if (kResidentComparable) {
        EXPECT_LE(last.residentBytes, first.residentBytes + kResidentSlackBytes)
            << "resident after the first cycle " << (first.residentBytes >> 10) << " KiB, after the last "
            << (last.residentBytes >> 10) << " KiB";
    }
}

}  // namespace
