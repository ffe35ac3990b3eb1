// fendrake-mask end to end: the built program on real files, its masks loaded
// by the real plug-in in the stand-in host, its pictures read back through the
// image facility.

#include "BmpFile.h"
#include "FieldView.h"
#include "FileName.h"
#include "GdiPlus.h"
#include "GdiPlusSession.h"
#include "MaskRaster.h"
#include "MaskRules.h"
#include "TestSupport.h"
#if !defined(_WIN32)
#  include "Encoders.h"
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include "FieldRecording.h"

#  include <sys/stat.h>
#endif

using fendrake::test::BmpPicture;
using fendrake::test::LoadedPlugin;
using fendrake::test::ReadFile;
using fendrake::test::TempDir;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Pixels are 0xAARRGGBB. Blue at exactly 255 marks own-half, red at exactly 255 marks other-half,
// and the two together mark both, so this dark green, with red and blue at 0, marks nothing. The
// 250 and 254 blues further down stand just short of a mark, and the cases below use them for
// colours that a soft edge or a converter leaves behind.
constexpr std::uint32_t kField = 0xFF002800;
constexpr std::uint32_t kBlue255 = 0xFF0000FF;
constexpr std::uint32_t kBlue250 = 0xFF0000FA;
constexpr std::uint32_t kBlue254 = 0xFF0000FE;
// The same colour as kField but with alpha 0x80. It serves to show that the alpha of a BMP changes
// nothing in what check reports.
constexpr std::uint32_t kHalfTransparentField = 0x80002800;
// The exit status of check for a picture that it could read but found problems in. The trace tests
// have a name of their own, kExitRefused, for the same value.
constexpr int kExitProblems = 1;
// The exit status when an input cannot be used, an output may not be written, or check gives up on
// a picture that it did decode, as in the noise case of kCheckCases.
constexpr int kExitError = 2;

// --- running the program ---------------------------------------------------------------------

using Result = fendrake::test::ProgramRun;

// Through the command interpreter, as a user's shell starts the programs.
fendrake::test::RunSettings ThroughInterpreter() {
    fendrake::test::RunSettings settings;
    settings.throughInterpreter = true;
    return settings;
}

// Holds one scratch folder for one test. Tests put their inputs in it and hand the paths to Run,
// and a test that must list what a run left behind makes a second TempDir for that, so that this
// folder's content cannot disturb the listing.
class Tool {
public:
    // Puts the path of the built program before the arguments, so callers pass only the command
    // and its options. A failing run is returned like any other: the exit code, out and err are
    // the caller's to check.
    Result Run(const std::vector<std::string>& args) {
        std::vector<std::string> line{FENDRAKE_MASK_TOOL_PATH};
        line.insert(line.end(), args.begin(), args.end());
        return fendrake::test::RunProgram(std::move(line), scratch.path(), ThroughInterpreter());
    }
    // Runs check with --json and parses its standard output, so the program must print a JSON
    // report even when it exits with an error, as it does for a file that is no picture. The exit
    // code is checked with EXPECT and not ASSERT because GoogleTest allows ASSERT only in
    // functions that return void. Output that is not JSON makes parse throw, which fails the test.
    Json CheckJson(const fs::path& mask, int expectedExit) {
        const Result r = Run({"check", "--json", mask.string()});
        EXPECT_EQ(r.exitCode, expectedExit) << r.out << r.err;
        return Json::parse(r.out);
    }
    TempDir scratch;
};

fs::path WriteText(const fs::path& file, const std::string& text) {
    // Binary mode keeps "\n" a single byte on Windows too, so the bytes on disk are those of the
    // text. The stream is a temporary that closes at the end of this statement, so the file is
    // complete before its path is returned and a program is started on it.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// --- the round trip through the plug-in ---------------------------------------------------

// Zones drawn in three different quarters; each applies folded onto |X|, |Y|.
Json RoundTripZones(int width, int height) {
    // The JSON library turns a braced list into an object when its entries are all pairs that
    // begin with a string, and into an array otherwise; that is why the zones become objects and
    // the coordinates arrays. The circle at (-2000, 3000) folds to (2000, 3000) and the polygon's
    // Y of -4000 to 4000, which is where kProbes looks for them.
    return {{"size", {width, height}},
            {"zones",
             {{{"rule", "own-half"}, {"rect", {400, 800, 1200, 1600}}},
              {{"rule", "other-half"}, {"circle", {-2000, 3000, 500}}},
              {{"rule", "both"}, {"polygon", {{2400, -4000}, {3600, -4000}, {2400, -4800}}}},
              // An edge between pixel centres of the reduced picture, to show the centre rule.
              {{"rule", "own-half"}, {"rect", {401, 200, 800, 300}}}}}};
}

// What a point of the mask holds, as the probes expect it. It is a type of the test's own, so the
// expectation in Barred does not lean on the code under test.
enum class Marks { None, OwnHalf, OtherHalf, Both };

// A point of the quarter beside an edge, and what the mask there must be.
struct Probe {
    // Printed with the team and the position when the probe fails, since one test body runs
    // through the whole table.
    const char* where;
    // Both are distances from the axes and not negative; the test puts the signs on to reach the
    // four quarters.
    float x, y;
    Marks full;     // in a picture of 4096 by 5120
    Marks reduced;  // in a picture of 1024 by 1280: 4 by 4 world units to a pixel
};

// Straight edges are probed half a world unit to either side. Curved and sloping ones need more
// room, because a reduced pixel is judged by its centre: 2497 lies in the pixel [2496, 2500) with
// centre 2498, still within 500 of the circle's centre at 2000, while 2503 lies in [2500, 2504)
// with centre 2502, outside it. The triangle's slope passes Y = 4400 at X = 3000, and its probes
// stand 12 units off, at 4388 and 4412.
const Probe kProbes[] = {
    {"rect left edge, outside", 399.5f, 1200, Marks::None, Marks::None},
    {"rect left edge, inside", 400.5f, 1200, Marks::OwnHalf, Marks::OwnHalf},
    {"rect right edge, inside", 1199.5f, 1200, Marks::OwnHalf, Marks::OwnHalf},
    {"rect right edge, outside", 1200.5f, 1200, Marks::None, Marks::None},
    {"rect top edge, outside", 800, 799.5f, Marks::None, Marks::None},
    {"rect top edge, inside", 800, 800.5f, Marks::OwnHalf, Marks::OwnHalf},
    {"rect bottom edge, inside", 800, 1599.5f, Marks::OwnHalf, Marks::OwnHalf},
    {"rect bottom edge, outside", 800, 1600.5f, Marks::None, Marks::None},
    {"circle edge, inside", 2000 + 497, 3000, Marks::OtherHalf, Marks::OtherHalf},
    {"circle edge, outside", 2000 + 503, 3000, Marks::None, Marks::None},
    {"circle top, inside", 2000, 2503, Marks::OtherHalf, Marks::OtherHalf},
    {"circle top, outside", 2000, 2497, Marks::None, Marks::None},
    {"triangle left edge, outside", 2399.5f, 4200, Marks::None, Marks::None},
    {"triangle left edge, inside", 2400.5f, 4200, Marks::Both, Marks::Both},
    {"triangle top edge, outside", 2800, 3999.5f, Marks::None, Marks::None},
    {"triangle top edge, inside", 2800, 4000.5f, Marks::Both, Marks::Both},
    {"triangle slope, inside", 3000, 4388, Marks::Both, Marks::Both},
    {"triangle slope, outside", 3000, 4412, Marks::None, Marks::None},
    // The reduced pixel [400, 404) has its centre, 402, inside a rect from 401.
    {"centre rule, before the edge", 400.5f, 250, Marks::None, Marks::OwnHalf},
    {"centre rule, after the edge", 401.5f, 250, Marks::OwnHalf, Marks::OwnHalf},
};

// Whether a car of the team is demolished at a Y of this sign on these marks:
// team 0 is at home at Y < 0, team 1 at Y > 0; own-half zones bar a car at
// home, other-half zones a car away.
bool Barred(Marks marks, int team, int ySign) {
    // A sign of 0 is not meant to come here: it would count as away for both teams. The callers
    // pass -1 and 1.
    const bool home = team == 0 ? ySign < 0 : ySign > 0;
    // For example, team 1 at a negative Y is away, so OtherHalf bars it and OwnHalf does not. With
    // None both comparisons fail, and the car may stay.
    return marks == Marks::Both || (home ? marks == Marks::OwnHalf : marks == Marks::OtherHalf);
}

// One picture size for the round trip. The name becomes the suffix of the test's name, so it may
// hold only letters, digits and underscores, and no two sizes may share it. The same holds for the
// name field of the other case tables.
struct Size {
    const char* name;
    int width, height;
};

class RoundTrip : public testing::TestWithParam<Size> {};

// Builds the zones into the very path from which the plug-in loads its mask, then places cars
// around the edges and compares the demolitions with Barred. Program, file format, loader and rule
// are thus tested as one chain: a failure here can come from any of them, and the printed probe
// tells which edge is off.
TEST_P(RoundTrip, CarsAreDemolishedExactlyWhereTheZonesSay) {
    const Size size = GetParam();
    Tool tool;
    const fs::path zones =
        WriteText(tool.scratch.path() / "zones.json", RoundTripZones(size.width, size.height).dump());
    LoadedPlugin p;
    // The program does not make missing folders for its output but refuses them, as the case
    // AMissingFolder shows, so the mask's folder has to exist before the build.
    fs::create_directories(p.MaskPath().parent_path());
    const Result built = tool.Run({"build", zones.string(), "-o", p.MaskPath().string()});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    // The mask must be in place before this point, since the first tick after enabling loads it.
    // Built later, it would not be there for that load.
    p.Enable();
    p.Tick();  // loads the mask

    // Only the width is compared, which is enough to tell the two sizes of this suite apart. A
    // further size would need its own column in Probe.
    const bool full = size.width == fendrake::kMaskWidth;
    for (const Probe& probe : kProbes) {
        for (int team = 0; team < 2; ++team) {
            for (int ySign : {-1, 1}) {
                for (int xSign : {-1, 1}) {
                    // 20 probes, two teams and four sign pairs give 160 cars, one on the field at
                    // a time. The height of 17 is the same for each of them, since the zones are
                    // drawn in X and Y alone.
                    sim::Car& car = p.world.AddCar(std::uint8_t(team), {xSign * probe.x, ySign * probe.y, 17},
                                                   std::string("Probe"));
                    p.Tick();
                    // One tick must be enough for the verdict. The reference to the car is read
                    // before the car is taken off the field below, and that order has to stay.
                    EXPECT_EQ(car.demolitions > 0, Barred(full ? probe.full : probe.reduced, team, ySign))
                        << probe.where << ", team " << team << " at (" << xSign * probe.x << ", " << ySign * probe.y
                        << ")";
                    // Without this the cars would pile up near the same edges, and later probes
                    // would run in a fuller world than earlier ones.
                    p.world.TakeOffField(car);
                }
            }
        }
    }
    // A mask that was not loaded would still satisfy the probes that expect no demolition; an
    // empty error log adds that the plug-in had nothing to complain of during the whole run.
    EXPECT_TRUE(p.ErrorLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip, testing::Values(Size{"Full", 4096, 5120}, Size{"Reduced", 1024, 1280}),
                         [](const testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

// --- build ----------------------------------------------------------------------------------

TEST(MaskBuild, RebuildsTheSampleMaskByteForByte) {
    // The sample's zones file and its mask are both kept in the assets folder, and this test ties
    // them together. A change to the zones file, to the rasterising or to the way the BMP is
    // written makes the bytes differ, and then the kept mask has to be built anew along with that
    // change.
    Tool tool;
    const fs::path assets = fs::path(FENDRAKE_SOURCE_DIR) / "assets" / "Fendrake";
    const fs::path out = tool.scratch.path() / "sample.bmp";
    const Result r = tool.Run({"build", (assets / "UtopiaStadium_P.zones.json").string(), "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(out), ReadFile(assets / "UtopiaStadium_P.bmp"));
}

// At 64 by 80 a pixel covers 64 by 64 world units. The circle lies at X < 0, between -1900 and
// -100, so it is folded whole, and the background has three different channels so that a swapped
// or lost channel shows up in the colours.
TEST(MaskBuild, WritesExactChannelsThatCheckFindsFaultless) {
    Tool tool;
    const fs::path zones = WriteText(tool.scratch.path() / "zones.json",
                                     R"({"size": [64, 80], "background": [10, 20, 30], "zones": [
                                          {"rule": "both", "circle": [-1000, 1000, 900], "name": "round"}]})");
    const fs::path out = tool.scratch.path() / "mask.bmp";
    const Result built = tool.Run({"build", zones.string(), "-o", out.string()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.out.find("folded"), std::string::npos) << "a zone at X < 0 is said to be folded: " << built.out;

    // Every pixel is the background or the background with blue and red at 255.
    const std::string bytes = ReadFile(out);
    const fs::path copy = tool.scratch.path() / "expected.bmp";
    std::set<std::uint32_t> colours;
    // BMP rows are padded to a multiple of 4 bytes. Here 64 pixels of 3 bytes are 192, which needs
    // no padding, but going through RowBytes keeps the loop right for other widths.
    const int rowBytes = int(fendrake::bmp::RowBytes(64, 24));
    for (int row = 0; row < 80; ++row)
        for (int x = 0; x < 64; ++x) {
            // The pixels are expected at byte 54, after a file header of 14 bytes and an info
            // header of 40. Each pixel is stored as blue, green, red, so p[2] is the red. Whether
            // the rows run upwards or downwards does not matter, as only the set of colours is
            // kept.
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 54 + row * rowBytes + x * 3;
            colours.insert(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
        }
    // 10, 20, 30 is 0x0A141E, and a marked pixel has red and blue raised to 255 with the green of
    // 20 kept, which is 0xFF14FF. A third colour would mean a softened edge, which the plug-in
    // would not read as marked.
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0x0A141E, 0xFF14FF}));

    const Json report = tool.CheckJson(out, 0);
    EXPECT_TRUE(report["problems"].empty()) << report.dump(2);
    ASSERT_EQ(report["zones"].size(), 1u);
    EXPECT_EQ(report["zones"][0]["rule"], "both");
}

struct BadZones {
    const char* name;
    // A std::string and not a literal, since some cases are generated and one of them is over 4
    // MiB long. The empty string is taken, which is why there is no case for a file that exists
    // but is empty.
    std::string text;    // the zones file; empty: no file at all
    const char* blamed;  // what the one line of error must name
};

// Writes the same zone count times, with a comma before every one but the first. The copies lie on
// top of each other, which is no error, so with 1001 of them the number is the only thing left to
// refuse.
std::string ManyZones(std::size_t count, const std::string& zone) {
    std::string text = R"({"size": [16, 20], "zones": [)";
    for (std::size_t i = 0; i < count; ++i) text += (i ? ", " : "") + zone;
    return text + "]}";
}

// The points come from two remainders of different periods, 97 and 89, so neighbours differ. At no
// more than 10 characters a point, 60000 points stay near 600 KB, and two such polygons remain
// below the 4 MiB limit on the file; otherwise that limit would answer first.
std::string PolygonOf(std::size_t points) {
    std::string text = R"({"rule": "both", "polygon": [)";
    for (std::size_t i = 0; i < points; ++i)
        text += (i ? ", [" : "[") + std::to_string(i % 97) + ", " + std::to_string(i % 89) + "]";
    return text + "]}";
}

// Each text has a single fault, so the message can be held to the field at fault. In NotUtf8 the
// byte 0xE9 follows 30 characters of the second line, hence column 31. In ZoneMarkingNoPixel a
// pixel is 256 units wide and has its centre at 896 or 1152, so a rect from 1000.1 to 1000.2 holds
// none. Two polygons of 60000 points pass the limit of 100000 only with the second, so zones[1] is
// blamed.
const BadZones kBadZones[] = {
    {"MissingFile", "", "no such file"},
    {"NotJson", "{\"zones\": [", "not valid JSON"},
    // Saved in Latin-1: the "é" of the second line is one byte that UTF-8 does not allow alone.
    {"NotUtf8", "{\"zones\": [\n {\"rule\": \"both\", \"name\": \"caf\xE9\", \"rect\": [0, 0, 1, 1]}]}",
     "not UTF-8 text: line 2, column 31 holds byte 0xE9, which UTF-8 does not allow there; save the file as UTF-8"},
    {"WrongType", R"({"zones": {"rule": "both"}})", "zones: expected an array of zones"},
    {"UnknownField", R"({"zones": [{"rule": "both", "rect": [0, 0, 1, 1], "colour": 1}]})",
     "zones[0].colour: unknown field"},
    {"UnknownRule", R"({"zones": [{"rule": "mine", "rect": [0, 0, 1, 1]}]})", "zones[0].rule"},
    {"TwoShapes", R"({"zones": [{"rule": "both", "rect": [0, 0, 1, 1], "circle": [0, 0, 1]}]})", "exactly one shape"},
    {"PolygonOfTwoPoints", R"({"zones": [{"rule": "both", "polygon": [[0, 0], [5, 5]]}]})",
     "zones[0].polygon: needs at least 3 points"},
    {"NegativeRadius", R"({"zones": [{"rule": "both", "circle": [0, 0, -1]}]})", "zones[0].circle[2]"},
    {"SizeTooLarge", R"({"size": [4096, 5121]})", "size[1]"},
    {"RectOfStrings", R"({"zones": [{"rule": "both", "rect": ["a", 0, 1, 1]}]})",
     "zones[0].rect[0]: expected a number"},
    {"BlueBackground", R"({"background": [0, 0, 255]})", "background[2]"},
    {"RedBackground", R"({"background": [255, 0, 0]})", "background[0]"},
    {"CoordinateFarBeyondTheField", R"({"zones": [{"rule": "both", "rect": [-1e10, -1e10, 1e10, 1e10]}]})",
     "zones[0].rect[0]: -10000000000.0 is outside -1000000 to 1000000 world units"},
    {"RadiusFarBeyondTheField", R"({"zones": [{"rule": "both", "circle": [0, 0, 1e300]}]})",
     "zones[0].circle[2]: 1e+300 is outside -1000000 to 1000000"},
    {"SizeOfTwoToTheSixtyFourLessOne", R"({"size": [18446744073709551615, 20]})",
     "size[0]: 18446744073709551615 is outside 1 to 4096"},
    {"NumberBeyondADouble", R"({"zones": [{"rule": "both", "rect": [0, 0, 1e999, 1]}]})",
     "zones[0].rect[2]: 1e999 is out of the range of a double"},
    {"FieldGivenTwice", R"({"zones": [{"rule": "both", "rect": [0, 0, 1, 1], "rule": "own-half"}]})",
     "zones[0].rule: given twice"},
    {"LargerThanFourMiB", R"({"comment": ")" + std::string(4 << 20, 'x') + R"("})", "more than the limit of 4 MiB"},
    {"MoreZonesThanTheLimit", ManyZones(1001, R"({"rule": "both", "rect": [0, 0, 1, 1]})"),
     "zones: 1001 zones are more than the limit of 1000"},
    {"ZoneMarkingNoPixel", R"({"size": [16, 20], "zones": [{"rule": "both", "rect": [1000.1, 0, 1000.2, 5000]}]})",
     "zones[0]: marks no pixel of the 16 by 20 mask"},
    {"MorePolygonPointsThanTheLimit", ManyZones(2, PolygonOf(60000)), "zones[1].polygon: brings the points"},
};

class BadZonesFile : public testing::TestWithParam<BadZones> {};

// Runs build on a faulty zones file and looks at three things: the status, the one line of error
// with the file and the fault in it, and the folder afterwards.
TEST_P(BadZonesFile, IsRefusedInOneLineAndWritesNothing) {
    Tool tool;
    // Apart from the tool's scratch folder, so that the listing at the end shows just the zones
    // file and whatever the run may have left.
    TempDir folder;
    const fs::path zones = folder.path() / "zones.json";
    // For an empty text nothing is written, and the path then names a file that does not exist.
    if (!GetParam().text.empty()) WriteText(zones, GetParam().text);
    const Result r = tool.Run({"build", zones.string(), "-o", (folder.path() / "mask.bmp").string()});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_NE(r.err.find(GetParam().blamed), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zones.json"), std::string::npos) << "the file is named: " << r.err;
    // Counting newlines also catches a message that quotes part of the input, line breaks
    // included, or a second error that follows from the first.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename());
    // Neither the mask nor a temporary file may be left. At most one name is expected, so the
    // unspecified order of a directory listing does no harm.
    EXPECT_EQ(left, !GetParam().text.empty() ? std::vector<fs::path>{"zones.json"} : std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, BadZonesFile, testing::ValuesIn(kBadZones),
                         [](const testing::TestParamInfo<BadZones>& info) { return std::string(info.param.name); });

// An output that may not be written: the run is refused before it writes
// anything, and every file that was there is left as it was.
struct BadOutput {
    const char* name;
    const char* command;                                   // "build" or "preview"
    // Called once "input", "victim" and "sub" exist in the folder and before its content is
    // recorded, so links and pipes made here count as part of the starting state.
    std::function<fs::path(const fs::path& folder)> make;  // makes what is there and returns the output's path
    const char* blamed;
};

// The cases in which the output is the input use the same file once by its plain path and once
// through "sub/..", so comparing the two path strings would not be enough to pass. The link cases
// point at "victim", whose content shows whether a write went through to it.
const BadOutput kBadOutputs[] = {
    {"TheZonesFileItself", "build", [](const fs::path& f) { return f / "input"; }, "which this run reads"},
    {"TheZonesFileByAnotherPath", "build", [](const fs::path& f) { return f / "sub" / ".." / "input"; },
     "which this run reads"},
    {"TheMaskItself", "preview", [](const fs::path& f) { return f / "input"; }, "which this run reads"},
    {"AFolder", "build", [](const fs::path& f) { return f / "sub"; }, "it is a folder"},
    {"AMissingFolder", "build", [](const fs::path& f) { return f / "no-such-folder" / "out"; }, "no folder"},
#if !defined(_WIN32)
    {"ASymbolicLink", "build",
     [](const fs::path& f) {
         // The target comes first and the new link second. If the program wrote through the link,
         // "victim" would no longer hold "precious".
         fs::create_symlink(f / "victim", f / "link");
         return f / "link";
     },
     "it is a symbolic link"},
    {"AFileWithTwoHardLinks", "build",
     [](const fs::path& f) {
         // A second name for the same file: writing in place would change "victim" as well, and
         // replacing the name would part the two. The program refuses instead and gives the count
         // of 2.
         fs::create_hard_link(f / "victim", f / "second-name");
         return f / "second-name";
     },
     "it has 2 hard links"},
    {"AFifo", "preview",
     [](const fs::path& f) {
         // Opening a FIFO for writing waits until someone reads from it, so a program that opened
         // its output before looking at what it is would hang here instead of failing.
         mkfifo((f / "fifo").c_str(), 0600);
         return f / "fifo";
     },
     "not a plain file"},
#endif
};

class BadOutputFile : public testing::TestWithParam<BadOutput> {};

// Every regular file under the folder with its content.
std::map<fs::path, std::string> Contents(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path()] = ReadFile(entry.path());
    return files;
}

// Records the folder, runs the command and compares the folder with the record. The map holds path
// and content, so a changed, a new and a missing file all show up in the one comparison.
TEST_P(BadOutputFile, IsRefusedWithItsReasonAndNothingChanges) {
    Tool tool;
    TempDir folder;
    const bool build = std::string(GetParam().command) == "build";
    const fs::path input = folder.path() / "input";
    // The two commands read different things: build takes a zones file, preview a picture. Both
    // inputs are faultless, so the output is the only reason left for a refusal.
    if (build)
        WriteText(input, R"({"size": [16, 20], "zones": [{"rule": "both", "rect": [0, 0, 500, 500]}]})");
    else
        fendrake::test::WriteBmp(input, fendrake::test::Filled(64, 80, kField));
    WriteText(folder.path() / "victim", "precious");
    fs::create_directories(folder.path() / "sub");
    const fs::path output = GetParam().make(folder.path());
    // Taken after make has run; taken earlier, what make itself adds would look like a change made
    // by the program.
    const auto before = Contents(folder.path());

    const Result r = tool.Run({GetParam().command, input.string(), "-o", output.string()});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_NE(r.err.find(GetParam().blamed), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("-o: cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(Contents(folder.path()), before) << "no file is changed, made or left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOutputFile, testing::ValuesIn(kBadOutputs),
                         [](const testing::TestParamInfo<BadOutput>& info) { return std::string(info.param.name); });

// Replacing an existing output must give the whole new file, keep the old one's permissions and
// leave no temporary file. The long name is the hard part of it, since a temporary name made by
// adding to the output's name would no longer fit.
TEST(MaskBuild, ReplacesAFileWholeKeepingItsPermissionsUnderALongName) {
    Tool tool;
    TempDir folder;
    const fs::path zones = WriteText(folder.path() / "zones.json", R"({"size": [16, 20]})");
    // As long as a file name may be: the temporary file beside it must not be longer.
    const fs::path out = folder.path() / (std::string(250, 'm') + ".bmp");
    WriteText(out, "old");
    // Owner read and write only is narrower than what a newly made file commonly gets, so finding
    // it unchanged below shows that the permissions were carried over to the new content.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
    const Result r = tool.Run({"build", zones.string(), "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(out).substr(0, 2), "BM");
#if !defined(_WIN32)
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    // Two entries, the zones file and the mask. A temporary file that was not renamed or removed
    // would be the third.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// A shape may cross an axis without a warning when it is its own mirror image there, because
// folding then lays one half exactly on the other. The rect from X = -500 to 500 and the circle
// centred on X = 0 are such shapes. The circle at (1000, 100) with radius 300 reaches down to Y =
// -200 without being symmetric, so folding adds a piece that was not drawn there.
TEST(MaskBuild, WarnsOfAShapeThatFoldingChanges) {
    Tool tool;
    const fs::path zones = WriteText(tool.scratch.path() / "zones.json", R"({"size": [64, 80], "zones": [
        {"rule": "both", "polygon": [[-1000, -1000], [-900, -1000], [1000, 1000], [900, 1000]]},
        {"rule": "both", "rect": [-500, 100, 500, 300]},
        {"rule": "both", "circle": [0, 2000, 300]},
        {"rule": "both", "circle": [1000, 100, 300]},
        {"rule": "both", "rect": [-900, 3000, -100, 3500]}]})");
    const Result r = tool.Run({"build", zones.string(), "-o", (tool.scratch.path() / "m.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // For each zone, first a text that its line must hold and then one that it must not; an empty
    // second text forbids nothing. The last zone lies wholly at X < 0, so folding moves it
    // unchanged and a remark without a warning is right.
    const std::pair<const char*, const char*> expected[] = {
        {"zones[0]: both; WARNING: lies across X = 0 and Y = 0", ""},
        {"zones[1]: both", "WARNING"},
        {"zones[2]: both", "WARNING"},
        {"zones[3]: both; WARNING: lies across Y = 0", ""},
        {"zones[4]: both; drawn partly at X < 0", "WARNING"}};
    std::istringstream lines(r.out);
    std::vector<std::string> zoneLines;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  zones[", 0) == 0) zoneLines.push_back(line);
    ASSERT_EQ(zoneLines.size(), std::size(expected)) << r.out;
    for (std::size_t i = 0; i < zoneLines.size(); ++i) {
        EXPECT_NE(zoneLines[i].find(expected[i].first), std::string::npos) << zoneLines[i];
        // Looks at the first character, which is the terminating zero when the second text is
        // empty. Without this test the search for an empty string would succeed at position 0 and
        // fail the check.
        if (*expected[i].second) {
            EXPECT_EQ(zoneLines[i].find(expected[i].second), std::string::npos) << zoneLines[i];
        }
    }
}

// The text is a raw string, so the escapes reach the file as written and the JSON parser turns
// them into a real escape byte and a real line break. Printed as they are, they would clear the
// terminal and put a forged line of output on it.
TEST(MaskBuild, ZoneNamesReachTheTerminalEscaped) {
    Tool tool;
    const fs::path zones = WriteText(tool.scratch.path() / "zones.json",
                                     R"({"size": [16, 20], "zones": [{"rule": "both", "rect": [0, 0, 500, 500],
                                          "name": "\u001b[2J\nwrote forged.bmp"}]})");
    const Result r = tool.Run({"build", zones.string(), "-o", (tool.scratch.path() / "m.bmp").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    // Here the doubled backslashes stand for single ones in the output: the name appears as
    // visible text on its zone's line.
    EXPECT_NE(r.out.find("\\x1b[2J\\nwrote forged.bmp"), std::string::npos) << r.out;
}

// --- check ----------------------------------------------------------------------------------

// A mask that keeps each team in its own half is one other-half rect over the
// whole field: check says what it asks of the teams instead of calling it a
// painted background, and build gives no fold warning for a rect that runs
// past the field's edge on one side only.
TEST(MaskCheck, DescribesOneRuleOverMostOfTheFieldForWhatItDoes) {
    // The second rect goes on to Y = -5200, which folds to 5200, beyond the field's edge at 5120.
    // Within the field both rects fold onto the same area, so the two runs are held to the same
    // expectations.
    for (const char* rect : {"[-4096, -5120, 4096, 5120]", "[-4096, -5200, 4096, 5120]"}) {
        SCOPED_TRACE(rect);
        Tool tool;
        const fs::path zones =
            WriteText(tool.scratch.path() / "zones.json",
                      std::string(R"({"size": [64, 80], "zones": [{"rule": "other-half", "rect": )") + rect + "}]}");
        const fs::path mask = tool.scratch.path() / "m.bmp";
        const Result built = tool.Run({"build", zones.string(), "-o", mask.string()});
        ASSERT_EQ(built.exitCode, 0) << built.err;
        EXPECT_EQ(built.out.find("WARNING"), std::string::npos) << built.out;
        const Json report = tool.CheckJson(mask, 0);
        EXPECT_TRUE(report["problems"].empty()) << report.dump(2);
        // The report's "effect" and the line "reads as" of the plain output must carry the same
        // sentence, so a new wording has to be made in both.
        EXPECT_NE(report["effect"].get<std::string>().find("each team must stay in its own half"), std::string::npos);
        const Result text = tool.Run({"check", mask.string()});
        EXPECT_NE(text.out.find("reads as: each team must stay in its own half"), std::string::npos) << text.out;
    }
}

BmpPicture Picture(int width, int height, std::uint32_t fill) { return fendrake::test::Filled(width, height, fill); }

// Fills columns x0 up to but not including x1, and rows y0 up to but not including y1, counted
// from the top left. Nothing is clipped: a column past the width would land in the next row, and a
// row past the height outside the vector, so callers keep within the picture.
void Paint(BmpPicture& p, int x0, int y0, int x1, int y1, std::uint32_t argb) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = argb;
}

// 64 by 80 pixels: 64 world units to a pixel. A blue zone over pixels 8..15 by 8..15.
BmpPicture WithZone() {
    BmpPicture p = Picture(64, 80, kField);
    Paint(p, 8, 8, 16, 16, kBlue255);
    return p;
}

struct CheckCase {
    const char* name;
    // A plain function pointer, which is enough because the lambdas in the table capture nothing.
    // Each writes the whole file itself, so a case can choose the encoding or spoil the bytes.
    void (*write)(const fs::path& file);
    int exitCode;
    bool decodable;
    // The comparison is exact, order included. Empty normally means that no problem may be
    // reported, but together with an advice it means that the kinds are left open, as for the
    // JPEG.
    std::vector<std::string> problems;  // kinds, in the report's order
    const char* advice = nullptr;       // what the last problem's advice says, when it matters
};

// A case has one peculiarity on top of a sound mask, mostly that of WithZone. The status separates
// three outcomes: 0 for a mask without problems, 1 for one with problems, and 2 for a file that
// cannot be decoded or whose survey is given up.
const CheckCase kCheckCases[] = {
    {"Clean", [](const fs::path& f) { fendrake::test::WriteBmp(f, WithZone()); }, 0, true, {}},
    {"AntiAliasedEdge",
     [](const fs::path& f) {
         BmpPicture p = WithZone();
         // Row 7, directly above the zone's first row 8, and one column wider on either side. With
         // its blue at 250 it marks nothing, though to the eye it belongs to the zone.
         Paint(p, 7, 7, 17, 8, kBlue250);  // a soft rim above the zone
         fendrake::test::WriteBmp(f, p);
     },
     kExitProblems,
     true,
     {"near-miss"}},
    {"DitheredSpecks",
     [](const fs::path& f) {
         BmpPicture p = WithZone();
         // The stripe itself is 5 short of nothing but 1 short of a mark, and the three pixels
         // painted after it reach 255 on their own. They are zones of one pixel, hence the specks,
         // and the 254 pixels around them are the near misses.
         Paint(p, 30, 30, 50, 50, kBlue254);  // a 254 stripe that a converter dithered
         Paint(p, 33, 34, 34, 35, kBlue255);
         Paint(p, 41, 45, 42, 46, kBlue255);
         Paint(p, 47, 31, 48, 32, kBlue255);
         fendrake::test::WriteBmp(f, p);
     },
     kExitProblems,
     true,
     {"near-miss", "speck"}},
    // GDI+ reads a BMP's pixels as opaque, and so does our layer: the
    // plug-in never sees this alpha, and check does not warn of it.
    {"AlphaOfABmp",
     [](const fs::path& f) {
         BmpPicture p = WithZone();
         // placeholder
         Paint(p, 40, 40, 44, 44, kHalfTransparentField);
         fendrake::test::WriteBmp(f, p, {.bitsPerPixel = 32});
     },
     0,
     true,
     {}},
    {"Empty",
     [](const fs::path& f) { fendrake::test::WriteBmp(f, Picture(64, 80, kField)); },
     kExitProblems,
     true,
     {"empty"}},
    {"WhiteBackground",
     [](const fs::path& f) {
         // White has red and blue at 255, so everything outside the painted square is marked for
         // both rules. That is why two problems are expected, the colour itself and the share of
         // the field it takes.
         BmpPicture p = Picture(64, 80, 0xFFFFFFFF);  // a new canvas's white
         Paint(p, 8, 8, 16, 16, kBlue255);
         fendrake::test::WriteBmp(f, p);
     },
     kExitProblems,
     true,
     {"white", "mostly-marked"},
     "mark only the zones"},
    {"MostOfTheFieldMarkedForBothRules",
     [](const fs::path& f) {
         // The OR adds red 255 to the blue and gives both rules. Columns 0 to 19 are then cleared,
         // which leaves 44 of 64 columns marked, about 69 percent of the field.
         BmpPicture p = Picture(64, 80, kBlue255 | 0x00FF0000u);
         Paint(p, 0, 0, 20, 80, kField);
         fendrake::test::WriteBmp(f, p);
     },
     kExitProblems,
     true,
     {"mostly-marked"}},
    {"EmptyAt254",
     [](const fs::path& f) { fendrake::test::WriteBmp(f, Picture(64, 80, kBlue254)); },
     kExitProblems,
     true,
     {"empty"},
     "exactly 255"},
#if !defined(_WIN32)
    {"JpegWithSoftEdges",
     [](const fs::path& f) { fendrake::test::WriteBytes(f, fendrake::test::EncodeJpeg(WithZone())); },
     kExitProblems,
     true,
     {},
     "save the mask as BMP or PNG"},
#endif
    {"NoiseBeyondTheSurveyBudget",
     [](const fs::path& f) {
         BmpPicture p = Picture(2048, 2560, kField);
         // Marks a pixel wherever column plus row is even, so marked pixels meet only at corners.
         // That makes 2048 * 2560 / 2 = 2621440 of them. The picture is decodable all the same, so
         // the report has to say so while the status is that of an error.
         for (int y = 0; y < p.height; ++y)
             for (int x = y % 2; x < p.width; x += 2)
                 p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = kBlue255;
         fendrake::test::WriteBmp(f, p);
     },
     kExitError,
     true,
     {}},
    {"Truncated",
     [](const fs::path& f) {
         const BmpPicture p = WithZone();
         // Half of the encoded length leaves the headers whole and cuts into the pixels, so the
         // fault lies in the missing data and not in the file's start.
         fendrake::test::WriteTruncatedBmp(f, p, fendrake::test::EncodeBmp(p).size() / 2);
     },
     kExitError,
     false,
     {}},
    {"NotAPicture", [](const fs::path& f) { WriteText(f, "a mask, I promise\n"); }, kExitError, false, {}},
};

class CheckMask : public testing::TestWithParam<CheckCase> {};

// Writes the case's file, runs check on it and compares the report. The checks that hold for any
// report, on count and example, are made in the loop, and the case's own expectations after it.
TEST_P(CheckMask, ReportsWhatThePlugInWillMakeOfIt) {
    const CheckCase& c = GetParam();
    Tool tool;
    const fs::path mask = tool.scratch.path() / "mask.bmp";
    c.write(mask);
    const Json report = tool.CheckJson(mask, c.exitCode);
    EXPECT_EQ(report["decodable"], c.decodable);
    std::vector<std::string> kinds;
    for (const Json& problem : report["problems"]) {
        kinds.push_back(problem["kind"]);
        // An "empty" problem is about the lack of marks, so it may have a count of 0 and has no
        // example. Any other kind must count at least one and give a place to look at.
        EXPECT_GT(problem["count"].get<int>(), problem["kind"] == "empty" ? -1 : 0);
        EXPECT_EQ(problem["example"].is_array(), problem["kind"] != "empty");
    }
    if (c.problems.empty() && c.advice != nullptr) {
        // A lossy picture: whatever its problems, the advice is the format.
        ASSERT_FALSE(report["problems"].empty()) << report.dump(2);
    } else {
        EXPECT_EQ(kinds, c.problems) << report.dump(2);
    }
    if (c.advice != nullptr) {
        const Json& problems = report["problems"];
        // It is enough that one of the problems carries the advice, wherever it stands in the
        // list.
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const Json& p) {
            return p["advice"].get<std::string>().find(c.advice) != std::string::npos;
        })) << report.dump(2);
    }
    if (!c.decodable) {
        // An undecodable file must come with a reason in words and with a list of zones that is
        // present but empty.
        EXPECT_TRUE(report["reason"].is_string());
        EXPECT_TRUE(report["zones"].empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, CheckMask, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A soft rim is a near miss within two picture pixels of a 255, across, down
// and on the diagonal, and not beyond, whatever the picture's size: the
// search takes one path for the short reach of a large picture and another
// for a small one's.
class NearMissReach : public testing::TestWithParam<int> {};

TEST_P(NearMissReach, IsTwoPicturePixelsEveryWay) {
    const int width = GetParam();
    // 64, 8 and 4 world units for the widths of 64, 512 and 1024. The report counts in world units
    // while the reach is in picture pixels, so a reach that was fixed in world units would pass
    // for one width at most.
    const int scale = fendrake::kMaskWidth / width;  // world units a picture pixel
    BmpPicture p = Picture(width, width * 5 / 4, kField);
    Paint(p, 10, 10, 18, 18, kBlue255);  // pixels 10 to 17 each way
    // Two pixels beyond an edge or a corner: near.
    Paint(p, 19, 10, 20, 18, kBlue250);
    Paint(p, 10, 19, 18, 20, kBlue250);
    Paint(p, 19, 19, 20, 20, kBlue250);
    Paint(p, 8, 10, 9, 18, kBlue250);
    Paint(p, 10, 8, 18, 9, kBlue250);
    Paint(p, 8, 8, 9, 9, kBlue250);
    // Four pixels beyond: not.
    Paint(p, 21, 10, 22, 18, kBlue250);
    Paint(p, 10, 21, 18, 22, kBlue250);
    Paint(p, 6, 10, 7, 18, kBlue250);
    Paint(p, 10, 6, 18, 7, kBlue250);
    Tool tool;
    const fs::path mask = tool.scratch.path() / "mask.bmp";
    fendrake::test::WriteBmp(mask, p);
    const Json report = tool.CheckJson(mask, kExitProblems);
    ASSERT_EQ(report["problems"].size(), 1u) << report.dump(2);
    const Json& nearMiss = report["problems"][0];
    EXPECT_EQ(nearMiss["kind"], "near-miss");
    // Four rims of 8 pixels and two corner pixels make 34. Each covers scale by scale world units,
    // so a width of 64 gives 34 * 64 * 64 = 139264. The rims four pixels away would raise the
    // count if the reach were too long.
    EXPECT_EQ(nearMiss["count"], 34 * scale * scale);
    EXPECT_EQ(nearMiss["example"], Json::array({8 * scale, 8 * scale}));  // the first in reading order
}

INSTANTIATE_TEST_SUITE_P(PictureWidths, NearMissReach, testing::Values(64, 512, 1024),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// A pixel is 64 world units wide here. The blue square of 8 by 8 pixels gives an area of 64 * 4096
// = 262144 and a box from 512 to 1024; the red and the two-rule patches are 2 by 4 pixels each,
// 32768. The two patches touch, but they differ in rule and so are listed apart. The arrays are
// compared in order.
TEST(MaskCheck, ListsZonesInWorldUnitsWithTheirRule) {
    Tool tool;
    BmpPicture p = WithZone();
    Paint(p, 20, 2, 22, 6, 0xFFFF0000);  // red: other-half
    Paint(p, 22, 2, 24, 6, 0xFFFF00FF);  // both channels: a zone of its own rule beside it
    const fs::path mask = tool.scratch.path() / "mask.bmp";
    fendrake::test::WriteBmp(mask, p);
    const Json report = tool.CheckJson(mask, 0);
    EXPECT_EQ(report["width"], 64);
    EXPECT_EQ(report["height"], 80);
    EXPECT_EQ(report["stretch"]["across"]["factor"], 64.0);
    EXPECT_EQ(report["stretch"]["across"]["whole"], true);
    EXPECT_EQ(report["zones"], Json::parse(R"([
        {"rule": "own-half", "area": 262144, "bbox": [512, 512, 1024, 1024]},
        {"rule": "other-half", "area": 32768, "bbox": [1280, 128, 1408, 384]},
        {"rule": "both", "area": 32768, "bbox": [1408, 128, 1536, 384]}])"));
}

TEST(MaskCheck, SaysHowFarAFractionalStretchMovesABorder) {
    Tool tool;
    const fs::path mask = tool.scratch.path() / "mask.bmp";
    // 1000 columns stretched over 4096 world units are 4.096 units each, so a column becomes 4 or
    // 5 units wide. A border is moved by the rounding, which cannot be more than half a unit.
    BmpPicture p = Picture(1000, 1000, kField);
    Paint(p, 0, 0, 10, 10, kBlue255);
    fendrake::test::WriteBmp(mask, p);
    const Json report = tool.CheckJson(mask, 0);
    const Json& across = report["stretch"]["across"];
    EXPECT_EQ(across["whole"], false);
    EXPECT_EQ(across["narrowest"], 4);
    EXPECT_EQ(across["widest"], 5);
    EXPECT_GT(across["borderShift"].get<double>(), 0.0);
    EXPECT_LE(across["borderShift"].get<double>(), 0.5);
    const Result text = tool.Run({"check", mask.string()});
    // The plain output has to give the same two widths as the JSON report.
    EXPECT_NE(text.out.find("4 or 5 world units"), std::string::npos) << text.out;
}

// Uses the plain form of check, whose error has to repeat the path as it was given, so that a user
// with several masks can tell which one is missing.
TEST(MaskCheck, AMissingFileIsNamedWithExitStatusTwo) {
    Tool tool;
    const fs::path mask = tool.scratch.path() / "absent.bmp";
    const Result r = tool.Run({"check", mask.string()});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_NE(r.err.find(mask.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no such file"), std::string::npos) << r.err;
}

// --- preview ----------------------------------------------------------------------------------

// Reads a PNG through the image facility, as 0xAARRGGBB rows.
struct Read {
    int width = 0, height = 0;
    // Row after row from the top, without padding, so the index is y * width + x.
    std::vector<std::uint32_t> pixels;
    // Cuts the coordinates down to whole pixels and drops the alpha. There is no range check: the
    // point must lie within the picture, and the pixels must have been read.
    fendrake::Rgb At(fendrake::FieldPoint p) const {
        const std::uint32_t argb = pixels[std::size_t(int(p.y)) * std::size_t(width) + std::size_t(int(p.x))];
        return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb)};
    }
    fendrake::Rgb AtWorld(double x, double y) const { return At(fendrake::FieldPointOf(x, y)); }
};

// Gives the picture back as the image facility decodes it. On a file that it cannot open the width
// is 0, and if the pixels cannot be locked the size is set but the pixels are empty, so callers
// compare the size with what they expect before they rely on it.
Read ReadPicture(const fs::path& file) {
    // Must come before the bitmap: GDI+ has to be started before its objects are made, and since
    // locals are destroyed in reverse order, the bitmap is gone before the session ends.
    const fendrake::mask_tool::GdiPlusSession session;
    Gdiplus::Bitmap bitmap(fendrake::image::WideFileName(file).c_str());
    Read read{int(bitmap.GetWidth()), int(bitmap.GetHeight()), {}};
    Gdiplus::BitmapData data;
    if (read.width == 0 ||
        bitmap.LockBits(nullptr, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return read;
    for (int y = 0; y < read.height; ++y) {
        // Rows are found through the stride, which may be larger than four bytes a pixel and is
        // negative for a picture stored bottom up. That is why the offset is computed in a signed
        // type and each row is copied on its own.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(data.Scan0) +
                                                                 std::ptrdiff_t(y) * data.Stride);
        read.pixels.insert(read.pixels.end(), row, row + read.width);
    }
    bitmap.UnlockBits(&data);
    return read;
}

// One zone of each rule, each in a place of its own, shared by the preview test and the match
// test. ExpectPreviewOfZones has its points fixed to these zones, so moving a zone means moving
// those points too.
constexpr const char* kPreviewZones = R"({"size": [1024, 1280], "zones": [
    {"rule": "own-half", "rect": [400, 800, 1200, 1600]},
    {"rule": "other-half", "rect": [2000, 2000, 2800, 2800]},
    {"rule": "both", "circle": [3000, 4400, 300]}]})";

// Looks at single points of the picture whose colour follows from the zones. A zone is drawn once
// but shows in all four quarters, and the sign of Y decides which team it forbids, so the points
// are spread over different quarters.
void ExpectPreviewOfZones(const Read& field) {
    ASSERT_EQ(field.width, fendrake::kFieldWidth);
    // The field keeps its rows; the caption is a band under it.
    ASSERT_GT(field.height, fendrake::kFieldHeight);
    // An own-half zone: the blue team's in its half (Y < 0), the orange team's in its own.
    EXPECT_EQ(field.AtWorld(800, -1200), fendrake::kBlueTeamZone);
    EXPECT_EQ(field.AtWorld(-800, 1200), fendrake::kOrangeTeamZone);
    // An other-half zone: the blue team's in the orange half and the other way round.
    EXPECT_EQ(field.AtWorld(-2400, 2400), fendrake::kBlueTeamZone);
    EXPECT_EQ(field.AtWorld(2400, -2400), fendrake::kOrangeTeamZone);
    // Both teams: stripes of both colours.
    std::set<std::pair<int, int>> seen;
    // Eleven points from 40 units left of the centre to 40 units right, all well inside the circle
    // of radius 300. They must meet both stripe colours and no third one.
    for (int dx = -40; dx <= 40; dx += 8) {
        const fendrake::Rgb c = field.AtWorld(-3000 + dx, -4400);
        // placeholder
        seen.insert({c.r, c.b});
    }
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{fendrake::kBlueTeamZone.r, fendrake::kBlueTeamZone.b},
                                                   {fendrake::kOrangeTeamZone.r, fendrake::kOrangeTeamZone.b}}));
    // Folded, this is (1500, 3300), which lies in none of the three zones, so the bare field has
    // to show.
    EXPECT_EQ(field.AtWorld(-1500, -3300), fendrake::kFieldGrass);
    EXPECT_EQ(field.AtWorld(1500, 0), fendrake::kHalfwayLine);
    // The line has to cover Y = -4 as well as Y = 0, so it has some width and is not a single row
    // on one side.
    EXPECT_EQ(field.AtWorld(1500, -4), fendrake::kHalfwayLine);
}

// The caption under the field: a swatch of each colour the field uses, the
// stripes of both teams side by side, and a scale bar of 1000 world units.
void ExpectCaption(const Read& picture) {
    constexpr fendrake::Rgb kScaleBar{255, 255, 255};
    // The length of the bar in pixels, from the number of world units that one pixel of the field
    // picture stands for.
    constexpr int kScaleBarPixels = 1000 / fendrake::kFieldScale;
    constexpr int kSwatchInside[2] = {12, 8};  // a swatch's colour within its border
    // Tries a test at each pixel of the caption band, from the field's last row to the picture's
    // end, and stops at the first success. The last column is left out so that a test may look at
    // x + 1.
    auto inBand = [&](auto&& test) {
        for (int y = fendrake::kFieldHeight; y < picture.height; ++y)
            for (int x = 0; x + 1 < picture.width; ++x)
                if (test(x, y)) return true;
        return false;
    };
    auto at = [&](int x, int y) { return picture.At({double(x), double(y)}); };
    // Whether a block of 12 by 8 pixels in one single colour stands somewhere in the band. The
    // search does not depend on where the caption puts its swatches, so the layout may change
    // while the swatches remain large enough.
    auto block = [&](fendrake::Rgb colour) {
        return inBand([&](int x0, int y0) {
            if (x0 + kSwatchInside[0] > picture.width || y0 + kSwatchInside[1] > picture.height) return false;
            for (int y = y0; y < y0 + kSwatchInside[1]; ++y)
                for (int x = x0; x < x0 + kSwatchInside[0]; ++x)
                    if (!(at(x, y) == colour)) return false;
            return true;
        });
    };
    for (const fendrake::Rgb colour : {fendrake::kBlueTeamZone, fendrake::kOrangeTeamZone, fendrake::kFieldGrass,
                                       fendrake::kBlueHalfFrame, fendrake::kOrangeHalfFrame}) {
        SCOPED_TRACE(testing::Message() << "swatch " << int(colour.r) << ", " << int(colour.g) << ", "
                                        << int(colour.b));
        EXPECT_TRUE(block(colour));
    }
    // A blue pixel directly left of an orange one is found at the border between two stripes,
    // while separate swatches with a border around them would not give it.
    EXPECT_TRUE(inBand([&](int x, int y) {
        return at(x, y) == fendrake::kBlueTeamZone && at(x + 1, y) == fendrake::kOrangeTeamZone;
    })) << "the stripes of both teams";
    // The bar is taken to be the longest run of pure white within one row. Letters in the same
    // white are allowed as long as their strokes are shorter than the bar.
    int longest = 0;
    for (int y = fendrake::kFieldHeight; y < picture.height; ++y)
        for (int x = 0, run = 0; x < picture.width; ++x) {
            // The run starts again at 0 with each row, as it is declared in the inner loop, so
            // white at the end of one row does not join white at the start of the next.
            run = at(x, y) == kScaleBar ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    EXPECT_EQ(longest, kScaleBarPixels) << "the scale bar";
}

// Goes from a zones file over the mask to the picture, so the preview is tested on a mask that the
// program itself built. The first two steps are asserted, since the picture says nothing if one of
// them failed.
TEST(MaskPreview, ShowsEachTeamsForbiddenAreaInAllFourQuarters) {
    Tool tool;
    const fs::path zones = WriteText(tool.scratch.path() / "zones.json", kPreviewZones);
    const fs::path mask = tool.scratch.path() / "mask.bmp", png = tool.scratch.path() / "field.png";
    ASSERT_EQ(tool.Run({"build", zones.string(), "-o", mask.string()}).exitCode, 0);
    const Result r = tool.Run({"preview", mask.string(), "-o", png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Read picture = ReadPicture(png);
    ExpectPreviewOfZones(picture);
    ExpectCaption(picture);
}

TEST(MaskPreview, AnUndecodableMaskIsAnErrorAndWritesNothing) {
    Tool tool;
    const fs::path mask = WriteText(tool.scratch.path() / "mask.bmp", "not a picture");
    const fs::path png = tool.scratch.path() / "field.png";
    const Result r = tool.Run({"preview", mask.string(), "-o", png.string()});
    EXPECT_EQ(r.exitCode, kExitError);
    EXPECT_NE(r.err.find(mask.string()), std::string::npos) << r.err;
    // The picture must not exist even as an empty file: the mask has to be decoded before the
    // output is made.
    EXPECT_FALSE(fs::exists(png));
}

#if defined(TARVEX_SIM_PATH)

// The match on the field: a blue car drives along Y = -2500, then stands in
// its own-half zone and is demolished there, away from the points the
// preview's checks look at. An orange car, whose name the font cannot show
// whole, stands still.
TEST(FieldPicture, ShowsTheZonesEachTrackAndWhereCarsWereDemolished) {
    Tool tool;
    const fs::path zones = WriteText(tool.scratch.path() / "zones.json", kPreviewZones);
    // The scenario below names its data folder "data", and the mask has to lie where the plug-in
    // looks within that folder. The two names must be changed together.
    const fs::path mask = fendrake::MaskPathIn(tool.scratch.path() / "data");
    fs::create_directories(mask.parent_path());
    ASSERT_EQ(tool.Run({"build", zones.string(), "-o", mask.string()}).exitCode, 0);
    // The blue car first drives through |X| from 3000 to 1000 at |Y| = 2500, across the other-half
    // rect, but at Y < 0 it is at home and that rule does not bar it. At 2.1 seconds it is at
    // (1000, -1400), inside the own-half rect, and is demolished. Respawning takes 5 seconds and
    // the match lasts 3, so it does not come back to draw a further track.
    const Json scenario = {
        {"dataFolder", "data"},
        {"ticksPerSecond", 10},
        {"seconds", 3},
        {"respawnSeconds", 5},
        {"settings", {{"Enabled", true}}},
        {"camera", nullptr},
        {"frames", Json::array()},
        {"cars",
         {{{"player", "Ada"},
           {"team", 0},
           {"path",
            {{{"t", 0}, {"at", {-3000, -2500, 17}}},
             {{"t", 2}, {"at", {-1000, -2500, 17}}},
             {{"t", 2.1}, {"at", {1000, -1400, 17}}}}}},
          {{"player", "Zo\u00eb \U0001F697\x1b[2J"}, {"team", 1}, {"path", {{{"t", 0}, {"at", {2000, 3500, 17}}}}}}}}};
    const fs::path file = WriteText(tool.scratch.path() / "scenario.json", scenario.dump());
    const fs::path png = tool.scratch.path() / "match.png";
    const Result r = fendrake::test::RunProgram({TARVEX_SIM_PATH, "run", file.string(), "--plugin",
                                                 fendrake::test::PluginPath().string(), "--field", png.string()},
                                                tool.scratch.path(), ThroughInterpreter());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Read field = ReadPicture(png);
    ExpectPreviewOfZones(field);
    // The middle of the blue car's first leg, far from its name at the start and from the mark at
    // its end.
    EXPECT_EQ(field.AtWorld(-2000, -2500), sim::kBlueTrack);
    EXPECT_EQ(field.AtWorld(1000, -1400), sim::kDemolitionMark);
    ExpectCaption(field);
    // Each player's name at the start of the car's track: white letters
    // within a name's height and width of it, off the track itself.
    constexpr fendrake::Rgb kLabelText{255, 255, 255};
    // The window reaches 40 pixels to each side of the track's start. Pixels are read without a
    // range check, so the starting points must be at least that far from the picture's edges.
    constexpr int kNear = 40;
    // The rows within 3 pixels of the start are skipped, since the first track runs along them and
    // could be mistaken for letters or hide them.
    constexpr int kTrackHalfWidth = 3;
    // A low bar on purpose of the check: it asks that some text is there, not which letters, so a
    // font with thinner strokes can still pass.
    constexpr int kLetterPixels = 20;
    for (const auto& [x, y] : {std::pair{-3000.0, -2500.0}, std::pair{2000.0, 3500.0}}) {
        const fendrake::FieldPoint start = fendrake::FieldPointOf(x, y);
        int letters = 0;
        for (int py = int(start.y) - kNear; py <= int(start.y) + kNear; ++py)
            for (int px = int(start.x) - kNear; px <= int(start.x) + kNear; ++px)
                if (std::abs(py - int(start.y)) > kTrackHalfWidth && field.At({double(px), double(py)}) == kLabelText)
                    ++letters;
        EXPECT_GE(letters, kLetterPixels) << "a name near the track's start at " << x << ", " << y;
    }
}
#endif

// --- trace ------------------------------------------------------------------------------------

constexpr std::uint32_t kRed255 = 0xFFFF0000;
constexpr std::uint32_t kBoth255 = 0xFFFF00FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// Trace gives this status when it understood the mask but will not write its zones, because they
// would pass a limit. A mask that cannot be read gives kExitError instead.
constexpr int kExitRefused = 1;

// A picture of the field colour with pixels set by `paint`.
BmpPicture Painted(int width, int height, const std::function<std::uint32_t(int, int)>& paint) {
    // Calls paint for each pixel from left to right and from top to bottom. Noise depends on this
    // order, since its generator moves on by one step a call; another order would give another
    // picture.
    BmpPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.pixels.push_back(paint(x, y));
    return picture;
}

// Rings with holes, an island in a hole, a blue ring overlapping a red square
// (both where they meet), pixels meeting only at corners, a checkerboard
// patch, a one-pixel cross and a single pixel in the last corner.
BmpPicture Shapes(int width, int height) {
    return Painted(width, height, [=](int x, int y) -> std::uint32_t {
        // Whether the pixel is in the box from (x0, y0) up to but not including (x1, y1). The
        // tests below are tried in turn and the first that fits decides, so their order is part of
        // the picture.
        const auto in = [&](int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
        if (x == width - 1 && y == height - 1) return kBlue255;
        // A ring with two holes, the first with an island.
        if (in(1, 1, 14, 10) && !in(3, 3, 8, 8) && !in(10, 3, 12, 5)) return kBlue255;
        // The island: one pixel in the first hole, which spans columns and rows 3 to 7. It has to
        // be found as a zone of its own inside the outline of another.
        if (in(5, 5, 6, 6)) return kBlue255;
        // Red square under a blue ring: both where they meet.
        if (in(16, 1, 22, 7)) return in(17, 2, 21, 6) && !in(18, 3, 20, 5) ? kBoth255 : kRed255;
        // Diagonals, touching only at corners, and a saddle of two rules.
        if (y >= 12 && y < 20 && (x == y - 12 || x == 27 - y)) return (x + y) % 2 ? kBlue255 : kBoth255;
        // Two red pixels that touch at one corner only. In the diagonals above, the falling one
        // has an even x + y and holds both rules, while the rising one always has x + y = 27 and
        // is blue; they come together at columns 7 and 8 of row 19.
        if (in(10, 12, 11, 13) || in(11, 13, 12, 14)) return kRed255;
        // A checkerboard patch.
        if (in(14, 12, 22, 20)) return (x + y) % 2 == 0 ? kBlue255 : ((x + 2 * y) % 3 == 0 ? kRed255 : kField);
        // A one-pixel cross.
        if ((x == 3 && y >= 21) || (y == height - 3 && x >= 1)) return kRed255;
        return kField;
    });
}

// Pixels of one rule or both set at random, a third of them: every way
// pixels can meet, many times.
BmpPicture Noise(int width, int height) {
    // A fixed start value and arithmetic that wraps at 32 bits, which is well defined for unsigned
    // numbers, give the same noise on every platform, so a failure can be repeated.
    std::uint32_t state = 12345;
    return Painted(width, height, [&](int, int) {
        state = state * 1103515245u + 12345u;
        // Takes the upper half of the state, because the low bits of such a generator repeat after
        // a few steps. Three of the nine values mark a pixel, which gives the third.
        const std::uint32_t pick = (state >> 16) % 9;
        return pick == 0 ? kBlue255 : pick == 1 ? kRed255 : pick == 2 ? kBoth255 : kField;
    });
}

// One-pixel lines: across, down and at a slant.
BmpPicture Lines(int width, int height) {
    // Where a blue and a red line cross, the blue wins, as it is tested first. The lines are
    // single pixels, so they are cut by each other and, along the slants, hold together only at
    // corners or by short steps.
    return Painted(width, height, [=](int x, int y) {
        if (y == height / 2 || x == width / 3) return kBlue255;
        if (x == y || x == width - 1 - y / 2) return kRed255;
        return kField;
    });
}

struct TraceCase {
    const char* name;
    // A function and not a picture, so that a picture, some of them of full size, is made only
    // when its case runs and not when the table is set up.
    std::function<BmpPicture()> picture;
    std::function<std::vector<std::uint8_t>(const BmpPicture&)> encode;
    // The name under which the picture is saved, with the ending that fits its format.
    const char* file;
};

std::vector<std::uint8_t> Bmp24(const BmpPicture& p) { return fendrake::test::EncodeBmp(p); }

// Together the cases vary two things: the shapes that the trace must outline and the formats that
// the decoder must read. Except for the JPEG the formats keep the marks exactly.
// AntiAliasedDiscAtFullSize has as many pixels as the mask can have, and SinglePixelOfBoth as few
// as a picture can have.
const TraceCase kTraceCases[] = {
    {"ShapesBmp24", [] { return Shapes(31, 27); }, Bmp24, "mask.bmp"},
    {"ShapesBmp32WithAlpha",
     [] {
         BmpPicture p = Shapes(31, 27);
         // The plug-in ignores alpha: half of the pixels half transparent.
         for (std::size_t i = 0; i < p.pixels.size(); i += 2) p.pixels[i] = (p.pixels[i] & 0xFFFFFF) | 0x80000000;
         return p;
     },
     [](const BmpPicture& p) { return fendrake::test::EncodeBmp(p, {.bitsPerPixel = 32}); }, "mask.bmp"},
    {"ShapesBmpTopDown", [] { return Shapes(31, 27); },
     [](const BmpPicture& p) { return fendrake::test::EncodeBmp(p, {.topDown = true}); }, "mask.bmp"},
    {"NoiseBmp24", [] { return Noise(61, 47); }, Bmp24, "mask.bmp"},
    {"LinesAtAnOddSize", [] { return Lines(333, 517); }, Bmp24, "mask.bmp"},
    {"SinglePixelInTheLastCorner",
     [] { return Painted(101, 99, [](int x, int y) { return x == 100 && y == 98 ? kRed255 : kField; }); }, Bmp24,
     "mask.bmp"},
    {"SinglePixelOfBoth", [] { return Painted(1, 1, [](int, int) { return kBoth255; }); }, Bmp24, "mask.bmp"},
    {"Empty", [] { return Painted(40, 50, [](int, int) { return kField; }); }, Bmp24, "mask.bmp"},
    {"AntiAliasedDiscAtFullSize", [] { return fendrake::test::AntiAliasedDisc(4096, 5120, 1000.0); }, Bmp24,
     "mask.bmp"},
    {"WhiteCanvas", [] { return Painted(64, 80, [](int, int) { return kWhite; }); }, Bmp24, "mask.bmp"},
#if !defined(_WIN32)
    {"ShapesBmp8RleAtAnOddWidth", [] { return Shapes(31, 27); },
     [](const BmpPicture& p) { return fendrake::test::EncodeIndexedBmp(p, 8, true); }, "mask.bmp"},
    {"ShapesBmp4", [] { return Shapes(31, 27); },
     [](const BmpPicture& p) { return fendrake::test::EncodeIndexedBmp(p, 4); }, "mask.bmp"},
    {"LinesBmp1",
     [] {
         BmpPicture p = Lines(45, 37);
         // A picture of one bit a pixel has room for two colours, so the red lines are turned blue
         // before it is encoded.
         for (std::uint32_t& pixel : p.pixels) pixel = pixel == kField ? kField : kBlue255;
         return p;
     },
     [](const BmpPicture& p) { return fendrake::test::EncodeIndexedBmp(p, 1); }, "mask.bmp"},
    {"NoisePng", [] { return Noise(61, 47); }, [](const BmpPicture& p) { return fendrake::test::EncodePng(p); },
     "mask.png"},
    {"ShapesGif", [] { return Shapes(31, 27); }, [](const BmpPicture& p) { return fendrake::test::EncodeGif(p); },
     "mask.gif"},
    // Lossy: what counts is what the decoder makes of the file.
    {"ShapesJpeg",
     [] {
         return Painted(96, 80, [](int x, int y) {
             // A blue ring with an outer radius of 30 and a hole of radius 10, and a red band to
             // the right of column 70. Compression blurs the edges, so only part of what is
             // painted here need come back at exactly 255.
             const int dx = x - 40, dy = y - 40;
             return dx * dx + dy * dy < 900 && !(dx * dx + dy * dy < 100) ? kBlue255 : x > 70 ? kRed255 : kField;
         });
     },
     [](const BmpPicture& p) { return fendrake::test::EncodeJpeg(p, {.quality = 100}); }, "mask.jpg"},
#endif
};

// Which rules each pixel holds, as the plug-in reads them.
std::vector<fendrake::RuleSet> MarksOf(const Read& picture) {
    std::vector<fendrake::RuleSet> marks;
    for (const std::uint32_t pixel : picture.pixels) marks.push_back(fendrake::RulesOf(pixel));
    return marks;
}

// Compares the rules and not the colours: the trace keeps a single background colour, so a picture
// with several unmarked colours comes back different there but with the same meaning.
void ExpectSameMarks(const Read& original, const Read& rebuilt) {
    ASSERT_EQ(rebuilt.width, original.width);
    ASSERT_EQ(rebuilt.height, original.height);
    const std::vector<fendrake::RuleSet> want = MarksOf(original), got = MarksOf(rebuilt);
    std::size_t changed = 0, first = 0;
    // Runs from the last pixel to the first, so that when it ends, first holds the lowest index
    // that differs, and the message names the topmost place. The decrement in the condition keeps
    // the unsigned index from passing below 0 inside the body.
    for (std::size_t i = want.size(); i-- > 0;)
        if (want[i] != got[i]) ++changed, first = i;
    EXPECT_EQ(changed, 0u) << "first at column " << first % std::size_t(original.width) << ", row "
                           << first / std::size_t(original.width) << ": rules " << int(got[first]) << ", not "
                           << int(want[first]);
}

class TraceMask : public testing::TestWithParam<TraceCase> {};

// Traces the mask into a zones file, builds that file into a new mask and compares the two. Build
// is tested on its own further up, so a difference here points to the trace.
TEST_P(TraceMask, BuildGivesBackEveryMarkedPixelAndNoOther) {
    const TraceCase& c = GetParam();
    Tool tool;
    const fs::path mask = tool.scratch.path() / c.file, zones = tool.scratch.path() / "traced.json",
                   rebuilt = tool.scratch.path() / "rebuilt.bmp";
    const std::vector<std::uint8_t> bytes = c.encode(c.picture());
    std::ofstream(mask, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const Result traced = tool.Run({"trace", mask.string(), "-o", zones.string()});
    ASSERT_EQ(traced.exitCode, 0) << traced.out << traced.err;
    // The original is read back from the file and not taken from the painted picture. For the JPEG
    // the two differ, and the trace can only be held to what the decoder delivers.
    const Read original = ReadPicture(mask);
    const Json file = Json::parse(ReadFile(zones));
    EXPECT_EQ(file["size"], Json({original.width, original.height}));
    // The background is the picture's most common unmarked colour.
    std::map<std::uint32_t, int> unmarked;
    // Counts the colours of the pixels that carry no rule, with the alpha cut off because the
    // zones file holds only red, green and blue.
    for (const std::uint32_t pixel : original.pixels)
        if (fendrake::RulesOf(pixel) == 0) ++unmarked[pixel & 0xFFFFFF];
    // A picture such as WhiteCanvas is marked all over and has no unmarked colour, so there is no
    // background to compare.
    if (!unmarked.empty()) {
        // The map is sorted by colour and max_element returns the first of equal counts, so on a
        // tie the lowest colour value is the one expected.
        const auto most = std::max_element(unmarked.begin(), unmarked.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(file["background"], Json({most->first >> 16, (most->first >> 8) & 0xFF, most->first & 0xFF}));
    }
    const Result built = tool.Run({"build", zones.string(), "-o", rebuilt.string()});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    ExpectSameMarks(original, ReadPicture(rebuilt));
}

INSTANTIATE_TEST_SUITE_P(Masks, TraceMask, testing::ValuesIn(kTraceCases),
                         [](const testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

// Painted shapes, each traced and rebuilt pixel for pixel, with the most
// points (bridges included) the trace may write for it: an edge runs as far
// as the pixel centres allow, so a staircase of any slope is one edge, and a
// painted disc of square pixels is the circle whose centres it holds.
struct FewCornersCase {
    const char* name;
    std::function<BmpPicture()> picture;
    // An upper limit and not the exact number: a better trace passes, a worse one fails. If a
    // change raises a count, it costs users corners to edit, so the limit should move only with a
    // reason.
    std::size_t ceiling;    // points of all zones, as measured: a rect's two, a circle's centre, each polygon's
    std::size_t bothZones;  // zones of the rule both
};

// Whether the centre of pixel (x, y) lies within radius of (cx, cy), in pixels.
bool InDisc(int x, int y, double cx, double cy, double radius) {
    // Measures from the pixel's centre, half a pixel in from its corner, and counts a centre
    // exactly on the radius as inside.
    return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius;
}

// The pixel of each column (rows for steep lines) nearest the line through (x0, y0) of this slope.
std::function<BmpPicture()> OnePixelLine(double slope, double x0, double y0) {
    // Captures by value, because the returned function is called long after the arguments are
    // gone.
    return [=] {
        return Painted(128, 160, [=](int x, int y) {
            // A flat line has one pixel in each column, a steep one in each row, so neither has
            // gaps. With slope 0.5 from (0, 30), column 0 gives 30.25 and row 30, column 1 gives
            // 30.75 and again row 30, column 2 gives 31.25 and row 31. The steep form divides by
            // the slope, which is then greater than 1 in size and so not 0.
            const bool on = std::fabs(slope) <= 1.0 ? y == int(std::floor(y0 + slope * (x + 0.5 - x0)))
                                                    : x == int(std::floor(x0 + (y + 0.5 - y0) / slope));
            return on ? kBlue255 : kField;
        });
    };
}

// A ceiling of 1 leaves room for a circle and nothing else, as a rect counts two points and a
// polygon at least three. IslandInAHole is the Ring's 38 and one more for the circle within.
// BothOverPartOfOneRule adds up a red rect (2), a blue circle lying over it (1) and a circle of
// rule both (1). In the last case a pixel is about 12.3 by 9.9 world units, so a disc of pixels is
// no circle on the field and needs a polygon.
const FewCornersCase kFewCornersCases[] = {
    {"Rect",
     [] {
         return Painted(64, 80,
                        [](int x, int y) { return x >= 10 && x < 50 && y >= 12 && y < 70 ? kBlue255 : kField; });
     },
     4, 0},

    {"RotatedSquare",
     [] {
         return Painted(64, 80, [](int x, int y) {
             // A square standing on its corner, with its centre at (32, 40) and its corners 20
             // pixels from it. Its edges are staircases of single steps, which have to become four
             // straight edges.
             return std::fabs(x + 0.5 - 32) + std::fabs(y + 0.5 - 40) <= 20 ? kRed255 : kField;
         });
     },
     4, 0},

    {"Triangle",
     [] {
         return Painted(128, 160, [](int x, int y) {
             const double px = x + 0.5, py = y + 0.5;
             return (py >= 20 + 0.3 * px) && (py <= 150 - 0.9 * px) && px >= 8 ? kBlue255 : kField;
         });
     },
     3, 0},

    {"DiscRadius5",
     [] { return Painted(32, 40, [](int x, int y) { return InDisc(x, y, 16, 20, 5) ? kBlue255 : kField; }); }, 1, 0},

    {"DiscRadius12",
     [] { return Painted(64, 80, [](int x, int y) { return InDisc(x, y, 30, 40, 12) ? kBlue255 : kField; }); }, 1, 0},

    {"DiscRadius40",
     [] { return Painted(128, 160, [](int x, int y) { return InDisc(x, y, 60, 70, 40) ? kBlue255 : kField; }); }, 1, 0},

    {"DiagonalLineSlope1", OnePixelLine(1.0, 0.0, 10.0), 4, 0},

    {"DiagonalLineSlopeHalf", OnePixelLine(0.5, 0.0, 30.0), 4, 0},

    {"DiagonalLineSlopeThird", OnePixelLine(1.0 / 3.0, 0.0, 50.0), 4, 0},

    {"DiagonalLineSlope2", OnePixelLine(2.0, 20.0, 0.0), 4, 0},

    {"Ring",
     [] {
         return Painted(128, 160, [](int x, int y) {
             return InDisc(x, y, 64, 80, 40) && !InDisc(x, y, 64, 80, 22) ? kBlue255 : kField;
         });
     },
     38, 0},

    // Lines chosen one by one would meet outside the corridor at four of its
    // junctions; chosen with their neighbours', every corner is one point.
    {"WideRing",
     [] {
         return Painted(256, 320, [](int x, int y) {
             return InDisc(x, y, 128, 160, 90) && !InDisc(x, y, 128, 160, 50) ? kBlue255 : kField;
         });
     },
     78, 0},

    {"IslandInAHole",
     [] {
         return Painted(128, 160, [](int x, int y) {
             return (InDisc(x, y, 64, 80, 40) && !InDisc(x, y, 64, 80, 22)) || InDisc(x, y, 64, 80, 10) ? kBlue255
                                                                                                        : kField;
         });
     },
     39, 0},

    {"CornerTouchingPixels",
     [] {
         return Painted(64, 80, [](int x, int y) {
             const bool squares = (x >= 10 && x < 20 && y >= 10 && y < 20) || (x >= 20 && x < 30 && y >= 20 && y < 30);
             // Half of an 8 by 8 block, so 32 single pixels that meet at corners. The two squares
             // before it meet at the one corner (20, 20).
             const bool pairs = y >= 40 && y < 48 && x >= 10 && x < 18 && (x + y) % 2 == 0;
             return squares || pairs ? kRed255 : kField;
         });
     },
     142, 0},

    {"BothOverPartOfOneRule",
     [] {
         return Painted(128, 160, [](int x, int y) {
             if (InDisc(x, y, 40, 50, 12)) return kBoth255;  // both rules over part of a red area
             if (x >= 20 && x < 70 && y >= 30 && y < 80) return kRed255;
             if (InDisc(x, y, 90, 120, 15)) return kBoth255;  // both rules alone: one zone of rule both
             return kField;
         });
     },
     4, 1},

    {"AntiAliasedDisc", [] { return fendrake::test::AntiAliasedDisc(256, 320, 60.0); }, 1, 0},

    {"OddSizeThatDoesNotDivideTheField",
     [] { return Painted(333, 517, [](int x, int y) { return InDisc(x, y, 150, 260, 70) ? kRed255 : kField; }); }, 32,
     0},
};
class TraceFewCorners : public testing::TestWithParam<FewCornersCase> {};

// Checks two demands that pull against each other: the rebuilt mask must have the same marks, and
// the file must not use more points than the ceiling. Meeting just one of them is easy, by tracing
// each pixel step or by smoothing the outline.
TEST_P(TraceFewCorners, RebuildsEveryPixelWithinItsCeilingOfCorners) {
    const FewCornersCase& c = GetParam();
    Tool tool;
    const fs::path mask = tool.scratch.path() / "mask.bmp", zones = tool.scratch.path() / "traced.json",
                   rebuilt = tool.scratch.path() / "rebuilt.bmp";
    fendrake::test::WriteBmp(mask, c.picture());
    const Result traced = tool.Run({"trace", mask.string(), "-o", zones.string()});
    ASSERT_EQ(traced.exitCode, 0) << traced.out << traced.err;
    const Result built = tool.Run({"build", zones.string(), "-o", rebuilt.string()});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    ExpectSameMarks(ReadPicture(mask), ReadPicture(rebuilt));
    std::size_t points = 0, both = 0;
    const Json file = Json::parse(ReadFile(zones));
    for (const Json& zone : file["zones"]) {
        if (zone["rule"] == "both") ++both;
        // Every written point: a rect's two corners, a circle's centre.
        if (zone.contains("rect")) points += 2;
        if (zone.contains("circle")) points += 1;
        // A zone without a polygon gives an empty array, so the loop does nothing for it. The
        // value returned is a temporary that the range-based loop keeps alive until it ends.
        for (const Json& point : zone.value("polygon", Json::array())) {
            ++points;
            // Every corner in the quarter the mask covers, where folding leaves it alone.
            EXPECT_GE(point[0].get<double>(), 0.0) << point;
            EXPECT_GE(point[1].get<double>(), 0.0) << point;
        }
    }
    EXPECT_LE(points, c.ceiling) << ReadFile(zones);
    // Exact, unlike the ceiling: where two rules overlap in part the trace may not cut out a zone
    // of rule both, and where they cover the same pixels alone it must write one.
    EXPECT_EQ(both, c.bothZones);
}

INSTANTIATE_TEST_SUITE_P(Masks, TraceFewCorners, testing::ValuesIn(kFewCornersCases),
                         [](const testing::TestParamInfo<FewCornersCase>& info) { return info.param.name; });

// Zones files of separate rects, circles and polygons, none touching another or an axis.
struct DrawnShapesCase {
    const char* name;
    int width;
    int height;
    // In world units and in the form of a zones file, so the list can be written out for build and
    // afterwards compared with what the trace gives.
    Json zones;
};

const DrawnShapesCase kDrawnShapesCases[] = {
    {"QuarterSize",
     1024,
     1280,
     {{{"rule", "own-half"}, {"rect", {100, 200, 900, 700}}},
      {{"rule", "other-half"}, {"circle", {2000, 1500, 400}}},
      {{"rule", "own-half"}, {"circle", {3000, 3000, 85}}},
      {{"rule", "own-half"}, {"polygon", {{500, 2500}, {1500, 2600}, {900, 3500}}}},
      {{"rule", "both"}, {"polygon", {{2500, 4000}, {3800, 4200}, {3700, 4900}, {2600, 4700}}}},
      {{"rule", "other-half"}, {"rect", {1234.5, 4321, 1500, 4500}}}}},
    // Pixels that are not square, of a size that does not divide the field.
    {"OddSize",
     777,
     1001,
     {{{"rule", "both"}, {"circle", {1000, 1000, 700}}},
      {{"rule", "own-half"}, {"rect", {2500, 300, 3900, 333}}},
      {{"rule", "other-half"}, {"polygon", {{2200, 2200}, {4000, 2600}, {3100, 3300}, {3900, 4000}, {2300, 3900}}}},
      {{"rule", "own-half"}, {"circle", {700.25, 4000.5, 333.3}}}}},
};

class TraceDrawnShapes : public testing::TestWithParam<DrawnShapesCase> {};

// The chain begins with a drawing here: drawn zones, mask, traced zones and rebuilt mask. Besides
// equal marks it asks that a drawn circle returns as a circle and a rect as a rect with the same
// rule, so that a traced file can be edited like the one it came from.
TEST_P(TraceDrawnShapes, GivesBackTheKindsDrawnWithNoMoreCorners) {
    const DrawnShapesCase& c = GetParam();
    Tool tool;
    const fs::path drawn = tool.scratch.path() / "drawn.json", mask = tool.scratch.path() / "mask.bmp",
                   zones = tool.scratch.path() / "traced.json", rebuilt = tool.scratch.path() / "rebuilt.bmp";
    WriteText(drawn, Json{{"size", {c.width, c.height}}, {"zones", c.zones}}.dump());
    ASSERT_EQ(tool.Run({"build", drawn.string(), "-o", mask.string()}).exitCode, 0);
    const Result traced = tool.Run({"trace", mask.string(), "-o", zones.string()});
    ASSERT_EQ(traced.exitCode, 0) << traced.out << traced.err;
    ASSERT_EQ(tool.Run({"build", zones.string(), "-o", rebuilt.string()}).exitCode, 0);
    ExpectSameMarks(ReadPicture(mask), ReadPicture(rebuilt));
    // Of each kind and rule, the count; of each kind, every polygon's corners, in order.
    const auto kinds = [](const Json& list) {
        std::map<std::string, int> counts;
        std::vector<std::size_t> corners;
        for (const Json& zone : list)
            for (const char* kind : {"rect", "circle", "polygon"})
                if (zone.contains(kind)) {
                    // The key is made of kind and rule, for example "circle own-half", so a shape
                    // that returns with the right form but the wrong rule is noticed.
                    ++counts[std::string(kind) + " " + zone["rule"].get<std::string>()];
                    if (zone.contains("polygon")) corners.push_back(zone["polygon"].size());
                }
        // The trace may list its zones in another order than they were drawn in, so the corner
        // counts are sorted before they are compared place by place.
        std::sort(corners.begin(), corners.end());
        return std::pair{counts, corners};
    };
    // A copy and not a reference, because the parsed document it is taken from is gone at the end
    // of this statement.
    const Json back = Json::parse(ReadFile(zones))["zones"];
    const auto [wanted, drawnCorners] = kinds(c.zones);
    const auto [got, tracedCorners] = kinds(back);
    EXPECT_EQ(got, wanted) << back.dump();
    // Must hold before the loop, which uses one index for both lists. Two more corners than drawn
    // are allowed for each polygon, as the pixels leave some freedom in where an edge runs.
    ASSERT_EQ(tracedCorners.size(), drawnCorners.size());
    for (std::size_t i = 0; i < drawnCorners.size(); ++i)
        EXPECT_LE(tracedCorners[i], drawnCorners[i] + 2) << back.dump();
}

INSTANTIATE_TEST_SUITE_P(Masks, TraceDrawnShapes, testing::ValuesIn(kDrawnShapesCases),
                         [](const testing::TestParamInfo<DrawnShapesCase>& info) { return info.param.name; });

TEST(MaskTrace, APictureLargerThanTheRasterIsTracedAsTheRasterThePlugInMakes) {
    Tool tool;
    // 4099 columns onto 4096: three picture columns are dropped, as the plug-in drops them.
    const fs::path mask = tool.scratch.path() / "large.bmp", zones = tool.scratch.path() / "traced.json",
                   rebuilt = tool.scratch.path() / "rebuilt.bmp";
    fendrake::test::WriteBmp(mask,
                             Painted(4099, 7, [](int x, int y) { return (x / 37 + y) % 5 == 0 ? kBlue255 : kField; }));
    const Result traced = tool.Run({"trace", mask.string(), "-o", zones.string()});
    ASSERT_EQ(traced.exitCode, 0) << traced.out << traced.err;
    // The picture has only 7 rows, but it is too wide for the raster, so the file takes the
    // raster's full size in both directions and not the picture's.
    EXPECT_EQ(Json::parse(ReadFile(zones))["size"], Json({fendrake::kMaskWidth, fendrake::kMaskHeight}));
    ASSERT_EQ(tool.Run({"build", zones.string(), "-o", rebuilt.string()}).exitCode, 0);
    // The plug-in's own loader makes the raster here, so the traced zones are compared with what
    // the plug-in holds. Comparing with the picture would not work, as its size differs from that
    // of the rebuilt mask.
    fendrake::MaskRaster raster;
    ASSERT_EQ(raster.Load(mask), fendrake::MaskRaster::Outcome::Loaded);
    Read working{fendrake::kMaskWidth, fendrake::kMaskHeight, {}};
    ASSERT_TRUE(raster.ReadRows([&](const fendrake::PixelRows& rows) {
        for (int y = 0; y < rows.height; ++y)
            working.pixels.insert(working.pixels.end(), fendrake::RowOf(rows, y),
                                  fendrake::RowOf(rows, y) + rows.width);
    }));
    ExpectSameMarks(working, ReadPicture(rebuilt));
}

struct OverLimitCase {
    const char* name;
    std::function<BmpPicture()> picture;
    // Each of these texts must occur in the error. The phrases are cut so that numbers without a
    // plain derivation from the picture are left out.
    std::vector<std::string> said;  // what the refusal names
};

// In the first case 60 columns by 20 rows of single pixels give the 1200 zones, over the limit of
// 1000. In the second 45000 marked pixels with four corners each come to about 180000 points, over
// the limit of 100000, although the number of zones is just 1.
const OverLimitCase kOverLimitCases[] = {
    // 1200 specks of one pixel each, one every fourth pixel of a 120 by 40 patch.
    {"TooManyZones",
     [] {
         return Painted(400, 80,
                        [](int x, int y) { return x < 120 && y < 40 && x % 2 == 0 && y % 2 == 0 ? kRed255 : kField; });
     },
     {"1200 zones (0 own-half, 1200 other-half), more than", "1200 zones are specks"}},
    // A checkerboard is one zone, its pixels meeting at corners, with a corner at every step and a hole
    // in every square between.
    {"TooManyPoints",
     [] { return Painted(300, 300, [](int x, int y) { return (x + y) % 2 == 0 ? kBlue255 : kField; }); },
     {"1 zone (1 own-half, 0 other-half) and ", "holes or corner-joined outlines take a bridge",
      "the largest zone alone takes "}},
};

class TraceBeyondLimits : public testing::TestWithParam<OverLimitCase> {};

// A trace that would write a file too large for build to accept is refused as a whole. The message
// has to give the counts of this picture and the limits, and no partly written zones file may
// remain.
TEST_P(TraceBeyondLimits, IsRefusedWithItsCountsAndWritesNothing) {
    Tool tool;
    const fs::path mask = tool.scratch.path() / "mask.bmp", zones = tool.scratch.path() / "traced.json";
    fendrake::test::WriteBmp(mask, GetParam().picture());
    const Result r = tool.Run({"trace", mask.string(), "-o", zones.string()});
    EXPECT_EQ(r.exitCode, kExitRefused) << r.out << r.err;
    for (const std::string& said : GetParam().said) EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("more than a zones file may hold (1000 zones, 100000 polygon points, 4 MiB)"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(zones));
}

INSTANTIATE_TEST_SUITE_P(Masks, TraceBeyondLimits, testing::ValuesIn(kOverLimitCases),
                         [](const testing::TestParamInfo<OverLimitCase>& info) { return info.param.name; });

// The budget has to be checked from counts, before the outlines are stored. In a checkerboard no
// two marked pixels are side by side, so each is a run of its own: 2048 * 2048 / 2 = 2097152, the
// number that the message must give.
TEST(MaskTrace, APictureWhoseTraceWouldPassTheMemoryBudgetIsRefusedBeforeTakingIt) {
    Tool tool;
    // A checkerboard: one zone of pixels meeting at corners, with a run, two
    // outlines and four corners for every other pixel.
    const fs::path mask = tool.scratch.path() / "checkerboard.bmp", zones = tool.scratch.path() / "traced.json";
    fendrake::test::WriteBmp(mask,
                             Painted(2048, 2048, [](int x, int y) { return (x + y) % 2 == 0 ? kBlue255 : kField; }));
    const Result r = tool.Run({"trace", mask.string(), "-o", zones.string()});
    EXPECT_EQ(r.exitCode, kExitRefused) << r.out << r.err;
    for (const char* said : {"2097152 runs of marked pixels", "more than the 256 MiB a trace may take"})
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(zones));
    // The program's peak use must stay under the very budget it quotes. This is what tells a
    // refusal in time from one that comes after the memory was taken.
    EXPECT_LT(r.peakBytes, std::uint64_t(256) << 20);
}

TEST(MaskTrace, AnUndecodableMaskGivesChecksReasonAndWritesNothing) {
    Tool tool;
    // The text begins with the letters BM, the signature of a BMP, so the first two bytes alone do
    // not give it away as no picture.
    const fs::path mask = WriteText(tool.scratch.path() / "mask.bmp", "BM not a picture");
    const fs::path zones = tool.scratch.path() / "traced.json";
    const Result r = tool.Run({"trace", mask.string(), "-o", zones.string()});
    EXPECT_EQ(r.exitCode, kExitError);
    // Runs check on the same file and looks for its reason within the error of trace, so the two
    // commands cannot drift apart in what they say about a mask. The reason's wording is free to
    // change as long as both use it.
    EXPECT_NE(r.err.find(tool.CheckJson(mask, kExitError)["reason"].get<std::string>()), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(zones));
}

}  // namespace
