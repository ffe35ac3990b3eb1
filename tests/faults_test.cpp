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
};

const FaultCase kFaultCases[] = {
    {"PictureObject", "alloc", "Null origmapimage!"},
    {"Raster", "raster", std::nullopt},
};

class LayerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LayerFault, LeavesNoMaskAndTheNextLoadWorks) {
    const FaultCase& c = GetParam();
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.Enable();
    p.BeginPlay();
    ASSERT_TRUE(MaskInForce(p));

    p.Lines().clear();
    {
        const InjectedFault fault(c.fault);
        p.BeginPlay();
    }
    std::vector<std::string> expected = {"On utopia!", "Attempting to load image at " + p.MaskPath().generic_string()};
    if (c.line) expected.push_back(*c.line);
    EXPECT_EQ(p.Lines(), expected);
    EXPECT_TRUE(p.ErrorLines().empty());
    EXPECT_FALSE(MaskInForce(p)) << "the failed load must clear the mask";

    p.BeginPlay();
    EXPECT_TRUE(MaskInForce(p)) << "the next load must work again";
}

INSTANTIATE_TEST_SUITE_P(Faults, LayerFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mask load reads the picture and writes the raster through LockBits.
TEST(LayerFault, LockBitsLeavesAnEmptyMaskOrNone) {
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.Enable();
    p.BeginPlay();
    ASSERT_TRUE(MaskInForce(p));
    {
        const InjectedFault fault("lockbits");
        p.BeginPlay();
    }
    EXPECT_TRUE(p.ErrorLines().empty());
    EXPECT_FALSE(MaskInForce(p)) << "a raster that could not be written marks nothing";
    p.BeginPlay();
    EXPECT_TRUE(MaskInForce(p));
}

}  // namespace
