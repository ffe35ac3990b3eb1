// The per-tick test of every car against the working mask.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using fendrake::test::BmpOptions;
using fendrake::test::BmpPicture;
using fendrake::test::LoadedPlugin;

namespace {

// A 16 by 20 picture, stretched 256 times: each column block of 256 world
// units across has one colour for the whole length of the field.
constexpr std::uint32_t kColumnColours[16] = {
    0xFF0000FF,  // |X| 0-255: blue 255 only
    0xFFFF0000,  // 256-511: red 255 only
    0xFFFF00FF,  // 512-767: both
    0xFFFE00FE,  // 768-1023: both at 254
    0x000000FF,  // 1024-1279: blue 255 with alpha 0
    0x00FF0000,  // 1280-1535: red 255 with alpha 0
    0xFF00FF00,  // 1536-1791: green 255 only
};

// Each picture pixel stands for 256 world units both ways (4096 / 16 and 5120 / 20), and all rows
// are alike, so |X| alone picks the colour: |X| = 600 falls in column 2, both channels. The table
// names seven colours; the other nine entries are zero and replace the black fill, so nothing is
// marked from |X| = 1792 on.
BmpPicture ColumnMask() {
    BmpPicture picture{16, 20, std::vector<std::uint32_t>(16 * 20, 0xFF000000)};
    for (int v = 0; v < 20; ++v)
        for (int u = 0; u < 16; ++u) picture.pixels[std::size_t(v * 16 + u)] = kColumnColours[u];
    return picture;
}

// A plug-in enabled in a local match with the column mask loaded.
struct Enforcing : LoadedPlugin {
    // The mask is written before enabling, so the file is already there when the plug-in comes to
    // load it.
    Enforcing() {
        WriteMask(ColumnMask(), BmpOptions{32});
        Enable();
    }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One car and its expected fate; the name serves both as the player's name and as the trace label.
struct Placement {
    const char* name;
    std::uint8_t team;
    Vector at;
    bool demolished;
};

// Blue 255 forbids a team its own half and red 255 the other half: Y <= 0 is home for team 0, Y >=
// 0 for team 1, and team 255 is treated like team 1. Thus team 0 at (44.5, -1000.2) stands on blue
// at home and is demolished, while at Y = 1000.2 it is spared. A channel of 254 does not count,
// alpha is ignored, Z must be below 40, and a NaN in any coordinate spares the car.
const Placement kPlacements[] = {
    {"Team0BlueHomeHalf", 0, {300.5f - 256, -1000.2f, 17}, true},
    {"Team0BlueOtherHalf", 0, {300.5f - 256, 1000.2f, 17}, false},
    {"Team0BlueOnCentreLine", 0, {10, 0, 17}, true},
    {"Team0RedJustOverCentre", 0, {300, 0.5f, 17}, true},
    {"Team0RedHomeHalf", 0, {300, -0.5f, 17}, false},
    {"Team1BlueHomeHalf", 1, {-100, 1000.2f, 17}, true},
    {"Team1BlueOnCentreLine", 1, {100, 0, 17}, true},
    {"Team1RedJustOverCentre", 1, {-300, -0.5f, 17}, true},
    {"Team1RedHomeHalf", 1, {300, 0.5f, 17}, false},
    {"Team255BlueHomeHalf", 255, {100, 300, 17}, true},
    {"BothChannelsHomeHalf", 0, {600, -500, 17}, true},
    {"BothChannelsOtherHalf", 1, {-600, -500, 17}, true},
    {"Blue254", 0, {800, -500, 17}, false},
    {"Red254", 0, {800, 500, 17}, false},
    {"BlueWithAlpha0", 0, {1100, -500, 17}, true},
    {"RedWithAlpha0", 1, {1300, -500, 17}, true},
    {"GreenOnly", 0, {1600, -500, 17}, false},
    {"AtGroundLimit", 0, {100, -500, 40.0f}, false},
    {"JustBelowGroundLimit", 0, {100, -500, 39.9f}, true},
    {"FarBelowGround", 0, {100, -500, -300}, true},
    {"LastRow", 1, {100, 5119.9f, 17}, true},
    {"PastLastRow", 1, {100, 5120, 17}, false},
    {"PastLastColumn", 0, {4096, -100, 17}, false},
    {"NotANumberX", 0, {kNaN, -100, 17}, false},
    {"NotANumberY", 0, {100, kNaN, 17}, false},
    {"NotANumberZ", 0, {100, -100, kNaN}, false},
};

}  // namespace

TEST(CarCheck, DemolishesCarsOnZonesOfTheirTeamAndHalf) {
    Enforcing p;
    // The pointers are kept while more cars are added, so the world must not move its cars in
    // memory.
    std::vector<sim::Car*> cars;
    for (const Placement& placement : kPlacements)
        cars.push_back(&p.world.AddCar(placement.team, placement.at, std::string(placement.name)));
    // A single tick is not enough here: a demolished car leaves the list and the next one slips
    // into its slot unvisited.
    p.TickUntilSettled();

    std::vector<std::string> expectedLines;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(kPlacements[i].name);
        EXPECT_EQ(cars[i]->demolitions, kPlacements[i].demolished ? 1 : 0);
        EXPECT_EQ(cars[i]->reads.name, kPlacements[i].demolished ? 1 : 0) << "the name is read only to log it";
    }
    EXPECT_TRUE(p.ErrorLines().empty());
}

TEST(CarCheck, LogsTheNameBeforeTheDemolition) {
    Enforcing p;
    sim::Car& car = p.world.AddCar(0, {100, -100, 17}, std::string("{x} {} {:>9}"));
    // Starts at 0, so the last check also fails if the callback never ran, as the log is not empty
    // by then.
    std::size_t linesAtDemolition = 0;
    p.world.onDemolished = [&](sim::Car&) { linesAtDemolition = p.Lines().size(); };
    p.Tick();
    ASSERT_EQ(car.demolitions, 1);
    // Stops the test here on an empty log, where back() would be undefined.
    ASSERT_FALSE(p.Lines().empty());
    EXPECT_EQ(p.Lines().back(), "{x} {} {:>9} is not allowed, DEMOING") << "braces in a name are not a format";
    // Equal counts mean that the line was already logged when the demolition came, and that
    // nothing was logged after it.
    EXPECT_EQ(linesAtDemolition, p.Lines().size());
}

// Three ticks must give three demolitions, so the plug-in may not remember a car as already dealt
// with.
TEST(CarCheck, KeepsDemolishingACarThatStaysOnAZone) {
    Enforcing p;
    sim::Car& car = p.world.AddCar(0, {100, -100, 17}, std::string("Ada"));
    for (int i = 0; i < 3; ++i) {
        p.Tick();
        p.world.PutOnField(car);  // back at once, on the same spot
    }
    EXPECT_EQ(car.demolitions, 3);
}

struct ExemptCase {
    const char* name;
    const char* box;    // the check box that is unticked
    std::uint8_t team;  // a team it exempts
};

class Exemption : public testing::TestWithParam<ExemptCase> {};

// |X| = 600 is marked in both channels, so the spot is forbidden to both teams in either half and
// only the unticked box can spare a car. The zero read counts require the exemption to be decided
// before the player or the location is read.
TEST_P(Exemption, ExemptTeamsAreNeitherReadNorDemolished) {
    const ExemptCase& c = GetParam();
    Enforcing p;
    p.Set(c.box, false);
    sim::Car& exempt = p.world.AddCar(c.team, {600, 600, 17}, std::string("Exempt"));
    sim::Car& other = p.world.AddCar(c.team == 0 ? 1 : 0, {600, 600, 17}, std::string("Other"));
    p.TickUntilSettled();
    EXPECT_EQ(exempt.demolitions, 0);
    EXPECT_EQ(exempt.reads.pri, 0);
    EXPECT_EQ(exempt.reads.location, 0);
    EXPECT_EQ(other.demolitions, 1) << "the other team is still tested";
}

// Team 7 goes with the "Hurt Orange" box just as team 1 does. The names become part of the test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, Exemption,
                         testing::Values(ExemptCase{"HurtBlueOffTeam0", "Hurt Blue", 0},
                                         ExemptCase{"HurtOrangeOffTeam1", "Hurt Orange", 1},
                                         ExemptCase{"HurtOrangeOffTeam7", "Hurt Orange", 7}),
                         [](const testing::TestParamInfo<ExemptCase>& info) { return std::string(info.param.name); });

TEST(CarCheck, CarsWithoutAPlayerAreNeverDemolished) {
    Enforcing p;
    // The spot is forbidden to team 0, so only the missing player spares this car, and it must be
    // skipped before its location is read.
    sim::Car& driverless = p.world.AddCar(0, {100, -100, 17}, std::nullopt);
    p.TickUntilSettled();
    EXPECT_EQ(driverless.demolitions, 0);
    EXPECT_EQ(driverless.reads.location, 0);
    EXPECT_TRUE(p.ErrorLines().empty());
}

TEST(CarCheck, WithoutAMaskTheCarListIsNotFetched) {
    LoadedPlugin p;  // no mask file
    p.world.AddCar(0, {100, -100, 17}, std::string("Ada"));
    p.Enable();
    p.Tick();
    p.Tick();
    EXPECT_EQ(p.Calls("GetCars"), 0);
}

TEST(CarCheck, AShrinkingListEndsThePassEarly) {
    Enforcing p;
    // All three stand on blue in their own half, so only the order of the pass decides who is
    // left.
    sim::Car& a = p.world.AddCar(0, {100, -100, 17}, std::string("A"));
    sim::Car& b = p.world.AddCar(0, {100, -200, 17}, std::string("B"));
    sim::Car& c = p.world.AddCar(0, {100, -300, 17}, std::string("C"));
    p.Tick();
    // A leaves the list, B moves into the visited slot, C is tested next and
    // leaves too; then the list is shorter than the index and the pass ends.
    EXPECT_EQ(a.demolitions, 1);
    EXPECT_EQ(b.demolitions, 0);
    EXPECT_EQ(c.demolitions, 1);
    EXPECT_TRUE(p.ErrorLines().empty()) << "no car was asked for past the end of the list";
    // The new pass starts at the front of the list again, where B now stands.
    p.Tick();
    EXPECT_EQ(b.demolitions, 1);
}

TEST(CarCheck, ANullCarListOrNullCarsAreSkipped) {
    Enforcing p;
    sim::Car& car = p.world.AddCar(0, {100, -100, 17}, std::string("Ada"));
    p.world.carListExists = false;
    p.Tick();
    EXPECT_EQ(car.demolitions, 0);
    p.world.carListExists = true;
    // The same car on the same spot is now demolished, so the tick without a list did not stop
    // later checks.
    p.Tick();
    EXPECT_EQ(car.demolitions, 1);
    EXPECT_TRUE(p.ErrorLines().empty());
}

TEST(CarCheck, WorldPositionsFallOnColumnAbsXAndRowAbsY) {
    LoadedPlugin p;
    // A picture of the raster's own size: one picture pixel is one raster pixel.
    BmpPicture picture = fendrake::test::Filled(4096, 5120, 0xFF000000);
    // The index is row * width + column, so this marks column 100 of row 2000, and the next line
    // the last column of row 10.
    picture.pixels[std::size_t(2000) * 4096 + 100] = 0xFF0000FF;
    picture.pixels[std::size_t(10) * 4096 + 4095] = 0xFF0000FF;
    p.WriteMask(picture);
    p.Enable();
    // Each car's team has its home on its side of Y = 0, so blue applies to all and only the pixel
    // decides. X = -100.7 gives column 100, which is marked; X = -101.0 gives column 101, which is
    // not.
    const Placement placements[] = {
        {"FractionsDropped", 1, {-100.7f, 2000.2f, 17}, true}, {"MirroredQuarter", 0, {100.2f, -2000.9f, 17}, true},
        {"NextColumn", 1, {-101.0f, 2000.2f, 17}, false},      {"NextRow", 1, {-100.7f, 2001.0f, 17}, false},
        {"LastColumn", 1, {4095.99f, 10.5f, 17}, true},        {"PastLastColumn", 1, {4096.0f, 10.5f, 17}, false},
    };
    std::vector<sim::Car*> cars;
    for (const Placement& placement : placements)
        cars.push_back(&p.world.AddCar(placement.team, placement.at, std::string(placement.name)));
    p.TickUntilSettled();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(placements[i].name);
        EXPECT_EQ(cars[i]->demolitions, placements[i].demolished ? 1 : 0);
    }
}
