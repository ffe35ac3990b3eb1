// The plug-in when our image layer fails under it: each failure ends the mask
// load by the rule for it, the plug-in keeps running, and the next load works.

#include "LayerFaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using fendrake::test::Filled;
using fendrake::test::kNeedsTestHooks;
using fendrake::test::kTestHooks;
using fendrake::test::LoadedPlugin;

constexpr std::uint32_t kBlue = 0xFF0000FF;

// Makes the layer fail while it lives.
class InjectedFault {
public:
    explicit InjectedFault(const char* word) { ::setenv(fendrake::image::kFaultsVariable, word, 1); }
    ~InjectedFault() { ::unsetenv(fendrake::image::kFaultsVariable); }
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;
};

// Whether a blue-team car standing in its own half on the mask's blue is
// demolished, which tells whether the all-blue mask is in force.
bool MaskInForce(LoadedPlugin& p) {
    sim::Car& car = p.world.AddCar(0, {10, -10, 17}, std::string("Probe"));
    p.Tick();
    const bool demolished = car.demolitions > 0;
    p.world.TakeOffField(car);
    return demolished;
}

struct FaultCase {
    const char* name;
    const char* fault;
    std::optional<std::string> line;  // the one line past the usual two, if any
    bool rasterHeld;                  // whether the failing load finds a raster held
};

// A raster is allocated only where none is held: at the first load, or at
// one after the mask was cleared.
const FaultCase kFaultCases[] = {
    {"PictureObject", "alloc", "Null origmapimage!", true},
    {"Raster", "raster", std::nullopt, false},
};

class LayerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LayerFault, LeavesNoMaskAndTheNextLoadWorks) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << fendrake::image::kFaultsVariable;
    const FaultCase& c = GetParam();
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.Enable();
    p.BeginPlay();
    ASSERT_TRUE(MaskInForce(p));
    if (!c.rasterHeld) {
        p.world.map = "Park_P";  // no mask there: the raster is released
        p.BeginPlay();
        p.world.map = "UtopiaStadium_P";
    }

    p.WriteMask(Filled(4, 4, kBlue));  // a changed file, which the load decodes
    p.Lines().clear();
    {
        const InjectedFault fault(c.fault);
        p.BeginPlay();
    }
    std::vector<std::string> expected = {"On utopia!", "Attempting to load image at " + p.MaskPath().generic_string()};
    if (c.line) expected.push_back(*c.line);
    EXPECT_EQ(p.Lines(), expected);
    EXPECT_TRUE(p.ErrorLines().empty());
    EXPECT_FALSE(MaskInForce(p)) << "the failed load must leave no mask";

    p.BeginPlay();
    EXPECT_TRUE(MaskInForce(p)) << "the next load must work again";
}

INSTANTIATE_TEST_SUITE_P(Faults, LayerFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reload writes over the raster it holds and allocates none, so a raster
// allocation that would fail does not stop it; every pixel of the old mask is
// written over.
TEST(LayerFault, ReloadWritesOverTheRasterItHolds) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << fendrake::image::kFaultsVariable;
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.Enable();
    p.BeginPlay();
    ASSERT_TRUE(MaskInForce(p));
    p.WriteMask(Filled(4, 4, 0xFF00FF00));  // green: marks nothing
    {
        const InjectedFault fault("raster");
        p.BeginPlay();
    }
    EXPECT_TRUE(p.ErrorLines().empty());
    EXPECT_FALSE(MaskInForce(p)) << "the new mask must replace every pixel of the old";
    p.WriteMask(Filled(8, 8, kBlue));
    {
        const InjectedFault fault("raster");
        p.BeginPlay();
    }
    EXPECT_TRUE(MaskInForce(p));
}

// The mask load reads the picture and writes the raster through LockBits.
TEST(LayerFault, LockBitsLeavesAnEmptyMaskOrNone) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << fendrake::image::kFaultsVariable;
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.Enable();
    p.BeginPlay();
    ASSERT_TRUE(MaskInForce(p));
    p.WriteMask(Filled(4, 4, kBlue));  // a changed file, which the load decodes and writes
    {
        const InjectedFault fault("lockbits");
        p.BeginPlay();
    }
    EXPECT_TRUE(p.ErrorLines().empty());
    EXPECT_FALSE(MaskInForce(p)) << "a raster that could not be written marks nothing";
    p.BeginPlay();
    EXPECT_TRUE(MaskInForce(p));
}

// A file whose bytes are those the mask in force was made from is neither
// decoded nor written again: a reload asks the layer for nothing that can fail.
TEST(LayerFault, AnUnchangedFileReloadsWithoutTheLayer) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << fendrake::image::kFaultsVariable;
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.Enable();
    p.BeginPlay();
    ASSERT_TRUE(MaskInForce(p));
    p.Lines().clear();
    {
        const InjectedFault fault("alloc,raster,lockbits");
        p.BeginPlay();
    }
    EXPECT_EQ(p.Lines(),
              (std::vector<std::string>{"On utopia!", "Attempting to load image at " + p.MaskPath().generic_string()}));
    EXPECT_TRUE(MaskInForce(p));
}

}  // namespace
