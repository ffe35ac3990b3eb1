// tarvex-sim end to end: scenario files on disk, run through the built command
// against the built plug-in library, its outputs read back.

#include "Picture.h"
#include "TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fendrake::test::BmpPicture;
using fendrake::test::ReadFile;
using fendrake::test::TempDir;
using Json = nlohmann::ordered_json;

// --- the mask of these tests ---------------------------------------------------------------
// 16 by 20 pixels, each stretched over 256 by 256 world units. Each zone is
// three by three pixels, so that its middle reads 255 whatever the stretch's
// resampling does at the zone's edges.
constexpr int kMaskWidth = 16;
// Twenty rows of 256 world units make 5120, as sixteen columns make 4096. The helpers and world
// positions below take this size for granted, so a change here also moves the zone middles.
constexpr int kMaskHeight = 20;
// Alpha is set in each of these colours, so the background is opaque black. Blue and red sit in
// separate bytes, which lets one pixel carry either mark without touching the other.
constexpr std::uint32_t kNothing = 0xFF000000;
constexpr std::uint32_t kBlue255 = 0xFF0000FF;
constexpr std::uint32_t kRed255 = 0xFFFF0000;
// Middles of the zones, in world units: blue over pixels 1..3 x 2..4, red over 9..11 x 12..14.
constexpr float kBlueX = 640, kBlueY = 896;
// Derived from the zone's middle pixel: column 10 gives (10 + 0.5) * 256 = 2688 and row 13 gives
// (13 + 0.5) * 256 = 3456. Both must be recomputed when the red block in TestMask moves.
constexpr float kRedX = 2688, kRedY = 3456;
// Height at which the test cars stand. It is below the 40 given to the Airborne car, which the
// plug-in must leave alone.
constexpr float kGround = 17;

// Starts from a picture filled with kNothing and overwrites two blocks in it. The blocks must stay
// apart and clear of the border, since the tests aim cars at their middles and expect the rest to
// be unmarked.
BmpPicture TestMask() {
    BmpPicture mask = fendrake::test::Filled(kMaskWidth, kMaskHeight, kNothing);
    // Takes the block's top-left pixel and writes row by row into the flat pixel array. There is
    // no bounds check, so column + 2 must stay below 16 and row + 2 below 20; the red block
    // reaches column 11 and row 14.
    auto paint = [&](int column, int row, std::uint32_t argb) {
        for (int y = row; y < row + 3; ++y)
            for (int x = column; x < column + 3; ++x) mask.pixels[std::size_t(y * kMaskWidth + x)] = argb;
    };
    paint(1, 2, kBlue255);
    paint(9, 12, kRed255);
    return mask;
}

// --- scenarios --------------------------------------------------------------------------------

Json Point(double t, float x, float y, float z) { return {{"t", t}, {"at", {x, y, z}}}; }

// Builds one entry of "cars". A missing player is written as an explicit JSON null and not left
// out, which the tests see again as the label "(no player)".
Json Car(std::optional<std::string> player, int team, Json path) {
    Json car;
    car["player"] = player ? Json(*player) : Json(nullptr);
    car["team"] = team;
    car["path"] = std::move(path);
    return car;
}

// A path of a single point at time 0 keeps the car in place for the whole match: the respawn cases
// find it on the same spot up to the last tick. Json::array makes the one-point path a list
// without doubt, where plain braces round one value can be taken for a copy of that value.
Json StandingCar(std::optional<std::string> player, int team, float x, float y, float z = kGround) {
    return Car(std::move(player), team, Json::array({Point(0, x, y, z)}));
}

// Ten ticks a second for three seconds; nobody comes back within the match.
Json BaseScenario() {
    // At 10 ticks a second for 3 s the match has ticks 0 to 29, and a wait of 5 s is 50 ticks, so
    // a demolished car stays away and is counted once. Tests change single fields of the returned
    // copy. Camera, canvas, frames and map are left to the command's defaults.
    return {{"ticksPerSecond", 10},
            {"seconds", 3},
            {"respawnSeconds", 5},
            {"settings", {{"Enabled", true}, {"Hurt Blue", true}, {"Hurt Orange", true}}},
            {"cars", Json::array()}};
}

// --- running the command ------------------------------------------------------------------------

struct Result {
    // Stays -1 until a run fills it in. The tests expect 0 for a match played without errors, 1
    // for a refusal before the match, and 2 for a match in which the host caught errors from the
    // plug-in.
    int exitCode = -1;
    std::string out;
    std::string err;
    Json report;  // what --report wrote; null when it wrote nothing
};

// A final newline adds no empty line, and empty text gives an empty list, which is what the silent
// cases compare with. Blank lines in between are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs `tarvex-sim run` with the arguments, and --report into the folder.
Result RunSim(const TempDir& dir, std::vector<std::string> args, bool withPlugin = true) {
    // The report has a fixed name in the folder, and some tests run the command more than once in
    // the same folder. Removing the old file first keeps a refused run from being credited with
    // the report of the run before it; removing a missing file is no error.
    const auto reportFile = dir.path() / "report.json";
    std::filesystem::remove(reportFile);
    // The arguments end up as the program, "run", the caller's own, then --report and its file,
    // then the plug-in if asked for. The caller therefore passes just the scenario file and
    // options, without the program name.
    args.insert(args.begin(), {TARVEX_SIM_PATH, "run"});
    args.push_back("--report");
    args.push_back(reportFile.string());
    // Callers that name their own library pass false, otherwise the command line would carry
    // --plugin twice.
    if (withPlugin) {
        args.push_back("--plugin");
        args.push_back(fendrake::test::PluginPath().string());
    }
    const fendrake::test::ProgramRun run = fendrake::test::RunProgram(std::move(args), dir.path());
    Result result;
    result.exitCode = run.exitCode;
    result.out = run.out;
    result.err = run.err;
    // A run that was refused leaves no report, and parsing empty text would throw. Skipping the
    // parse leaves the field as a default Json, which is null, so a test can still print the
    // result.
    const std::string report = ReadFile(reportFile);
    if (!report.empty()) result.report = Json::parse(report);
    return result;
}

// A temporary folder with the test mask in it, holding one scenario file.
class ScenarioRun {
public:
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before Run starts the command. The member dir is already built when this
    // body runs. Pass false for withMask when the plug-in under test reads no mask.
    explicit ScenarioRun(const Json& scenario, bool withMask = true) {
        if (withMask) fendrake::test::WriteMask(dir.path(), TestMask());
        std::ofstream(file()) << scenario.dump(2);
    }
    std::filesystem::path file() const { return dir.path() / "scenario.json"; }
    std::filesystem::path at(const char* name) const { return dir.path() / name; }
    // Puts the scenario file in front of the extra options and runs with the real plug-in. Tests
    // that need another library call RunSim themselves with dir and file().
    Result Run(std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), file().string());
        Result result = RunSim(dir, extra);
        return result;
    }

    TempDir dir;
};

// The console lines of standard output, stamps taken off.
std::vector<std::string> UnstampedConsole(const std::string& out) {
    std::vector<std::string> lines;
    // Console lines are told apart by the '[' they start with. The cut is made after the first "]
    // ", which ends the stamp, so brackets later in the text survive: "[  1.10s] Mover is not
    // allowed, DEMOING" becomes "Mover is not allowed, DEMOING".
    for (const std::string& line : SplitLines(out))
        if (!line.empty() && line[0] == '[') lines.push_back(line.substr(line.find("] ") + 2));
    return lines;
}

struct TimedLine {
    double time;
    std::string text;
    // Times are compared exactly, with no tolerance. That works because an expected time is the
    // double nearest to tick / ticksPerSecond: tick 11 at 10 a second is the same double as the
    // literal 1.1.
    bool operator==(const TimedLine&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// so it has to stay in the same namespace as the type. The other PrintTo functions here work the
// same way.
void PrintTo(const TimedLine& l, std::ostream* os) { *os << l.time << " s: " << l.text; }

// The report's console lines that end in `suffix`, with their times.
std::vector<TimedLine> ConsoleEndingIn(const Json& report, const std::string& suffix) {
    // Matching by ending leaves out the plug-in's other messages, such as the one about loading
    // the mask image, so tests can demand an exact list of demolition lines. The report's order is
    // kept.
    std::vector<TimedLine> found;
    for (const Json& line : report.at("console")) {
        const std::string text = line.at("text").get<std::string>();
        if (text.ends_with(suffix)) found.push_back({line.at("time").get<double>(), text});
    }
    return found;
}

// The report's console lines, without their times.
std::vector<std::string> ConsoleTexts(const Json& report) {
    std::vector<std::string> lines;
    for (const Json& line : report.at("console")) lines.push_back(line.at("text").get<std::string>());
    return lines;
}

// Demolitions per car label, from the report's cars.
std::map<std::string, int> DemolitionsByCar(const Json& report) {
    // Keyed by label, so a later car with the same label replaces the earlier one's count.
    // Scenarios checked with this need different names and at most one car without a player.
    std::map<std::string, int> counts;
    for (const Json& car : report.at("cars"))
        counts[car.at("label").get<std::string>()] = car.at("demolitions").get<int>();
    return counts;
}

struct Demolition {
    // Empty for a car without a player record, which keeps it apart from a player whose name
    // happens to be "(no player)".
    std::optional<std::string> player;
    int team;
    long long tick;
    double time;
    bool operator==(const Demolition&) const = default;
};

void PrintTo(const Demolition& d, std::ostream* os) {
    *os << (d.player ? *d.player : "(no player)") << " of team " << d.team << " in tick " << d.tick << " at " << d.time
        << " s";
}

// The report's demolitions, in order.
std::vector<Demolition> Demolitions(const Json& report) {
    std::vector<Demolition> found;
    for (const Json& d : report.at("demolitions")) {
        const Json& player = d.at("player");
        // The null test has to come first, because asking a JSON null for a string throws.
        found.push_back({player.is_null() ? std::nullopt : std::optional<std::string>(player.get<std::string>()),
                         d.at("team").get<int>(), d.at("tick").get<long long>(), d.at("time").get<double>()});
    }
    return found;
}

// Gathers all that a run produced, for use after << on an assertion. GoogleTest evaluates that
// part just on failure, so the cost of printing the report is not paid by passing tests. A missing
// report prints as null.
std::string Describe(const Result& r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err + "\nreport:\n" +
           r.report.dump(2);
}

}  // namespace

// --- the car check through the match ------------------------------------------------------------

TEST(TarvexSim, DemolishesExactlyWhereTheMaskSays) {
    // For team 0 the own half is negative y, for the orange teams positive y. Blue marks count in
    // a car's own half and red ones in the other half, so each zone is tried from both halves.
    // Cars that must be spared stand on the same spots as cars that must be hit, so just one
    // condition differs.
    Json s = BaseScenario();
    s["cars"] = {
        StandingCar("BlueHome", 0, kBlueX, -kBlueY),      // blue zone, own half
        StandingCar("BlueAway", 0, kBlueX, kBlueY),       // blue zone, other half: blue does not count there
        StandingCar("RedAway", 1, kRedX, -kRedY),         // red zone, other half for team 1
        StandingCar("RedMirrored", 255, -kRedX, -kRedY),  // every quarter shares the mask; 255 is orange
        StandingCar("RedHome", 1, kRedX, kRedY),          // red zone, own half: red does not count there
        StandingCar(std::nullopt, 0, kBlueX, -kBlueY),    // no player record
        StandingCar("Airborne", 0, kBlueX, -kBlueY, 40),  // at the ground limit
        // Out of the zone until 1.0 s, then through its middle at 1.1 s and
        // beyond it at 1.2 s: only a position taken between the points hits it.
        Car("Mover", 0,
            {Point(0, kBlueX, -100, kGround), Point(1.0, kBlueX, -100, kGround), Point(1.2, kBlueX, -1692, kGround)}),
    };
    ScenarioRun run(s);
    const Result r = run.Run({"--console", run.at("console.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);

    // Mover is half way between its last two points at 1.1 s: (-100 - 1692) / 2 = -896, exactly
    // -kBlueY. At 1.0 s it is in mask row 0 and at 1.2 s in row 6, both outside the blue rows 2 to
    // 4. Within tick 0 the lines come in the order of the cars.
    EXPECT_EQ(ConsoleEndingIn(r.report, "DEMOING"),
              (std::vector<TimedLine>{{0.0, "BlueHome is not allowed, DEMOING"},
                                      {0.0, "RedAway is not allowed, DEMOING"},
                                      {0.0, "RedMirrored is not allowed, DEMOING"},
                                      {1.1, "Mover is not allowed, DEMOING"}}))
        << Describe(r);
    EXPECT_EQ(
        Demolitions(r.report),
        (std::vector<Demolition>{
            {"BlueHome", 0, 0, 0.0}, {"RedAway", 1, 0, 0.0}, {"RedMirrored", 255, 0, 0.0}, {"Mover", 0, 11, 1.1}}));
    EXPECT_EQ(DemolitionsByCar(r.report), (std::map<std::string, int>{{"BlueHome", 1},
                                                                      {"BlueAway", 0},
                                                                      {"RedAway", 1},
                                                                      {"RedMirrored", 1},
                                                                      {"RedHome", 0},
                                                                      {"(no player)", 0},
                                                                      {"Airborne", 0},
                                                                      {"Mover", 1}}));
    // BlueHome and Mover make the 2 of team 0. Team 255 plays as orange but is counted under its
    // own number. The order of the keys matters here, since ordered_json compares fields in
    // sequence.
    EXPECT_EQ(r.report.at("demolitionsByTeam"), Json({{"0", 2}, {"1", 1}, {"255", 1}}));
    // The console file holds the very lines that standard output stamped, and the report lists.
    EXPECT_EQ(SplitLines(ReadFile(run.at("console.txt"))), UnstampedConsole(r.out));
    EXPECT_EQ(SplitLines(ReadFile(run.at("console.txt"))), ConsoleTexts(r.report));
}

struct RespawnCase {
    const char* name;
    int ticksPerSecond;
    double respawnSeconds;
    // The first is tick 0, as the car starts inside the blue zone. Each later one follows after
    // the respawn time in ticks, rounded to a whole number and never less than one.
    std::vector<long long> ticks;  // of the demolitions
};

void PrintTo(const RespawnCase& c, std::ostream* os) { *os << c.name; }

class TarvexSimRespawn : public testing::TestWithParam<RespawnCase> {};

TEST_P(TarvexSimRespawn, ACarComesBackOnItsPathAfterTheRespawnTime) {
    const RespawnCase& c = GetParam();
    Json s = BaseScenario();
    s["ticksPerSecond"] = c.ticksPerSecond;
    s["respawnSeconds"] = c.respawnSeconds;
    // With a single car, Json::array is needed to be certain of a list. Braces round one JSON
    // value may yield the value itself, and "cars" would then be an object.
    s["cars"] = Json::array({StandingCar("Stay", 0, kBlueX, -kBlueY)});
    ScenarioRun run(s);
    const Result r = run.Run();
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    std::vector<Demolition> demolitions;
    std::vector<TimedLine> lines;
    for (long long tick : c.ticks) {
        // Computed by the same division that the expected tick times rest on, so the exact
        // comparison holds; for HalfTickRoundsUp tick 3 gives 3 / 4 = 0.75 s.
        const double time = double(tick) / c.ticksPerSecond;
        demolitions.push_back({"Stay", 0, tick, time});
        lines.push_back({time, "Stay is not allowed, DEMOING"});
    }
    EXPECT_EQ(Demolitions(r.report), demolitions) << Describe(r);
    EXPECT_EQ(ConsoleEndingIn(r.report, "DEMOING"), lines) << Describe(r);
}

// The match keeps its 3 s, so the tick rate sets its last tick. WholeSeconds has ticks 0 to 29 and
// a wait of 10, so a fourth hit at 30 would fall after the end. HalfTickRoundsUp has ticks 0 to 11
// and stops at 9. AtOnce has ticks 0 to 5 and is hit in each of them.
INSTANTIATE_TEST_SUITE_P(Cases, TarvexSimRespawn,
                         testing::Values(RespawnCase{"WholeSeconds", 10, 1.0, {0, 10, 20}},
                                         // 0.625 s is 2.5 ticks at 4 a second: half a tick rounds away from zero, to 3.
                                         RespawnCase{"HalfTickRoundsUp", 4, 0.625, {0, 3, 6, 9}},
                                         // No wait at all still takes the car off until the next tick.
                                         RespawnCase{"AtOnce", 2, 0.0, {0, 1, 2, 3, 4, 5}}),
                         [](const testing::TestParamInfo<RespawnCase>& info) { return std::string(info.param.name); });

struct SettingsCase {
    const char* name;
    Json settings;
    // The whole panel as the report prints it after the clicks: [x] for a ticked box, [ ] for an
    // unticked one, --- for a separator.
    std::string panel;
    // Names of the cars hit in tick 0, in the order of the scenario's cars.
    std::vector<std::string> demolished;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class TarvexSimSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(TarvexSimSettings, AreClickedInThePanelBeforeTheStart) {
    const SettingsCase& c = GetParam();
    Json s = BaseScenario();
    // Replaces all the settings of BaseScenario, so a box not listed in the case keeps the state
    // the panel gives it. In SpareBlue "Hurt Orange" is not listed and is still ticked.
    s["settings"] = c.settings;
    // Blue stands in the blue zone of its own half and Orange in the red zone of the other half.
    // With all boxes ticked both would be hit, so whoever is missing was spared by the settings.
    s["cars"] = {StandingCar("Blue", 0, kBlueX, -kBlueY), StandingCar("Orange", 1, kRedX, -kRedY)};
    ScenarioRun run(s);
    const Result r = run.Run();
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.report.at("settings"), c.panel) << Describe(r);
    std::vector<Demolition> demolitions;
    std::vector<TimedLine> lines;
    for (const std::string& name : c.demolished) {
        demolitions.push_back({name, name == "Blue" ? 0 : 1, 0, 0.0});
        lines.push_back({0.0, name + " is not allowed, DEMOING"});
    }
    EXPECT_EQ(Demolitions(r.report), demolitions) << Describe(r);
    EXPECT_EQ(ConsoleEndingIn(r.report, "DEMOING"), lines) << Describe(r);
}

// The team boxes show in the panel just while "Enabled" is ticked, which is why the last two cases
// expect a panel without them. Where the plug-in is left off, nobody is demolished.
INSTANTIATE_TEST_SUITE_P(
    Cases, TarvexSimSettings,
    testing::Values(
        SettingsCase{"SpareBlue",
                     {{"Enabled", true}, {"Hurt Blue", false}},
                     "[x] Enabled, [ ] Hurt Blue, [x] Hurt Orange, ---, [ ] Draw Debug Rendering",
                     {"Orange"}},
        // "Enabled" listed last: the team box is still reached.
        SettingsCase{"SpareOrangeEnabledLast",
                     {{"Hurt Orange", false}, {"Enabled", true}},
                     "[x] Enabled, [x] Hurt Blue, [ ] Hurt Orange, ---, [ ] Draw Debug Rendering",
                     {"Blue"}},
        // A team box needs "Enabled" ticked to be reached; it is unticked again after.
        SettingsCase{"EnabledLeftAsItStarts", {{"Hurt Blue", false}}, "[ ] Enabled, ---, [ ] Draw Debug Rendering", {}},
        SettingsCase{"NoneGiven", Json::object(), "[ ] Enabled, ---, [ ] Draw Debug Rendering", {}}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// --- matches where the plug-in must hold back ---------------------------------------------------

struct QuietCase {
    const char* name;
    const char* match;
    const char* map;
    // The complete console, not a selection. An empty list therefore also demands that the plug-in
    // says nothing about loading a mask.
    std::vector<std::string> console;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class TarvexSimQuiet : public testing::TestWithParam<QuietCase> {};

// The car Blue stands where a local match on the plug-in's map would demolish it in tick 0, so it
// is spared because of the match kind or the map alone. The second car has no player record.
TEST_P(TarvexSimQuiet, DemolishesNobody) {
    const QuietCase& c = GetParam();
    Json s = BaseScenario();
    s["match"] = c.match;
    s["map"] = c.map;
    // Cuts the match to 10 ticks. OutsideAGame depends on it: two begin-plays and 2 cars * 10
    // ticks make 22 lines of "no server".
    s["seconds"] = 1;
    s["cars"] = {StandingCar("Blue", 0, kBlueX, -kBlueY), StandingCar(std::nullopt, 1, kRedX, -kRedY)};
    ScenarioRun run(s);
    const Result r = run.Run({"--console", run.at("console.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(SplitLines(ReadFile(run.at("console.txt"))), c.console);
    EXPECT_EQ(ConsoleTexts(r.report), c.console);
    // Compared with an empty array and not with null: a match that was played reports its
    // demolitions as a list even when there were none.
    EXPECT_EQ(r.report.at("demolitions"), Json::array()) << Describe(r);
    EXPECT_EQ(DemolitionsByCar(r.report), (std::map<std::string, int>{{"Blue", 0}, {"(no player)", 0}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvexSimQuiet,
                         testing::Values(QuietCase{"OnlineMatch", "online", "UtopiaStadium_P", {}},
                                         QuietCase{"ForeignMap", "local", "Wasteland_P", {}},
                                         // Outside a game every event asks for the server: two team
                                         // begin-plays, then one vehicle input per car in each of 10 ticks.
                                         QuietCase{"OutsideAGame", "none", "UtopiaStadium_P",
                                                   std::vector<std::string>(2 + 2 * 10, "no server")}),
                         [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

// --- frames -----------------------------------------------------------------------------------------

struct FrameCase {
    const char* name;
    bool drawDebug;
    bool camera;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class TarvexSimFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(TarvexSimFrames, DrawLogAgreesWithTheConsole) {
    const FrameCase& c = GetParam();
    Json s = BaseScenario();
    s["settings"]["Draw Debug Rendering"] = c.drawDebug;
    // An explicit null stands for a game without a camera. It differs from leaving the field out,
    // which gives the command's default camera.
    if (!c.camera) s["camera"] = nullptr;
    s["canvas"] = {640, 360};
    // The times are out of order on purpose: the report must number frames in the order they are
    // drawn, so 0.5 s comes first as tick 5. At 10 ticks a second the last time is 10.0000001
    // ticks and is taken for tick 10, and two frames may share a tick.
    s["frames"] = {1.0, 0.5, 1.00000001};  // the last, a ten-millionth of a tick off, falls on that of 1.0 s too
    ScenarioRun run(s);
    const Result r = run.Run({"--draws", run.at("draws.jsonl").string()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);

    // The report, frame by frame: the console lines written while it was
    // drawn, and the host's counts of strokes and colours.
    struct Seen {
        std::vector<std::string> console;
        long long tick = 0;
        double time = 0.0;
        std::size_t strokes = 0;
        std::size_t colors = 0;
    };
    std::vector<Seen> frames;
    for (const Json& frame : r.report.at("frames")) {
        // A fatal check, because the draw log refers to frames by this index and the vector built
        // here is later looked up by position.
        ASSERT_EQ(frame.at("index").get<std::size_t>(), frames.size()) << "frames are numbered in the order drawn";
        // The values fill Seen in the order its fields are declared: console, tick, time, strokes,
        // colours. Strokes and colours share a type, so swapping them would still compile.
        frames.push_back({frame.at("console").get<std::vector<std::string>>(), frame.at("tick").get<long long>(),
                          frame.at("time").get<double>(), frame.at("strokes").get<std::size_t>(),
                          frame.at("colours").get<std::size_t>()});
    }
    ASSERT_EQ(frames.size(), 3u) << Describe(r);
    EXPECT_EQ(frames[0].tick, 5);
    EXPECT_EQ(frames[0].time, 0.5);
    EXPECT_EQ(frames[1].tick, 10);
    EXPECT_EQ(frames[1].time, 1.0);
    EXPECT_EQ(frames[2].tick, 10);
    EXPECT_EQ(frames[2].time, 1.0);

    // One counter per frame, both starting from zero, so a frame missing from the draw log
    // compares as zero strokes and zero colours.
    std::vector<std::size_t> logged(frames.size(), 0), colored(frames.size(), 0);
    for (const std::string& line : SplitLines(ReadFile(run.at("draws.jsonl")))) {
        const Json op = Json::parse(line);
        const std::size_t frame = op.at("frame").get<std::size_t>();
        // The index read from the log is used to address the counters below, so an index too large
        // has to end the test here before anything is written past their end.
        ASSERT_LT(frame, frames.size()) << line;
        const std::string kind = op.at("op").get<std::string>();
        if (kind == "DrawLine") {
            EXPECT_EQ(op.at("from").size(), 2u) << line;
            EXPECT_EQ(op.at("to").size(), 2u) << line;
            ++logged[frame];
        } else {
            // The log may hold just these two kinds of entry. A new kind makes the test stop here
            // and not pass uncounted.
            ASSERT_EQ(kind, "SetColor") << line;
            EXPECT_EQ(op.at("rgba").size(), 4u) << line;
            ++colored[frame];
        }
    }

    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto& console = frames[i].console;
        // Looks among the lines written while this one frame was drawn. Console lines from the
        // match itself are not in the list, so they cannot be mistaken for the overlay's.
        const bool rendering = std::count(console.begin(), console.end(), "Rendering!") > 0;
        EXPECT_EQ(logged[i], frames[i].strokes);
        EXPECT_EQ(colored[i], frames[i].colors);
        // Compares two truths, so it fails both for strokes without the message and for the
        // message without strokes. With the overlay off, the check below then also rules out
        // strokes.
        EXPECT_EQ(logged[i] > 0, rendering) << "strokes exactly on the frames the overlay said it rendered";
        if (!c.drawDebug) {
            EXPECT_FALSE(rendering);
        }
        // The plug-in has to notice the missing camera once in each frame, and not once for the
        // whole match.
        if (c.drawDebug && !c.camera) {
            EXPECT_EQ(std::count(console.begin(), console.end(), "Null camera"), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvexSimFrames,
                         testing::Values(FrameCase{"Overlay", true, true}, FrameCase{"OverlayOff", false, true},
                                         FrameCase{"NoCamera", true, false}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    // Drops the top byte, so colours compare as plain 0xRRGGBB. Cairo leaves that byte undefined
    // for pictures without alpha. The position is not checked, so callers first assert the
    // picture's size.
    std::uint32_t At(int x, int y) const { return argb[std::size_t(y * width + x)] & 0xFFFFFFu; }
};

// Returns a picture of size 0 by 0 when the file cannot be read, and the size assertions in the
// tests then stop before a pixel is looked up. Cairo hands back a surface object even on failure,
// so it can be destroyed on both ways.
Picture ReadPng(const std::filesystem::path& file) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Cairo asks for a flush before its pixel memory is read directly.
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        // Rows may be padded, so the step from one row to the next is the stride and not width *
        // 4. Each pixel is a 32-bit number in the machine's own byte order, which is why it is
        // read whole.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.argb.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4));
    }
    cairo_surface_destroy(s);
    return p;
}

std::uint32_t Red(std::uint32_t rgb) { return (rgb >> 16) & 0xFF; }
std::uint32_t Green(std::uint32_t rgb) { return (rgb >> 8) & 0xFF; }
std::uint32_t Blue(std::uint32_t rgb) { return rgb & 0xFF; }

// Whether a solid box of the colour, as large as a swatch's inside, lies
// within the region: one-pixel strokes never make one.
bool HasSwatch(const Picture& p, std::uint32_t rgb, int regionWidth, int regionHeight) {
    // Size of the box searched for. It is higher than a one-pixel line and also higher than the
    // 6-pixel stroke drawn in the last picture test, so neither can pass for a swatch.
    constexpr int kWidth = 12, kHeight = 8;
    // Tries each top-left corner whose box still fits both the region and the picture. When either
    // is smaller than 12 by 8 there is no such corner and the answer is false, without reading
    // outside the pixels.
    for (int y0 = 0; y0 + kHeight <= std::min(regionHeight, p.height); ++y0)
        for (int x0 = 0; x0 + kWidth <= std::min(regionWidth, p.width); ++x0) {
            // The first pixel of another colour ends both inner loops. The match is exact, so a
            // box with blended edges inside it does not count.
            bool solid = true;
            for (int y = y0; solid && y < y0 + kHeight; ++y)
                for (int x = x0; solid && x < x0 + kWidth; ++x) solid = p.At(x, y) == rgb;
            if (solid) return true;
        }
    return false;
}

}  // namespace

TEST(TarvexSim, PicturesMarkTheCarsWhereTheCameraSeesThem) {
    Json s = BaseScenario();
    s["canvas"] = {320, 180};
    s["camera"] = {{"location", {0, -6000, 2000}}, {"rotation", {-3000, 16384, 0}}, {"fov", 90}};
    // Frames are numbered from 0 in drawing order, so the times 0 s and 2 s give shot-0.png and
    // shot-1.png. The cars stand still, so the same checks apply to both.
    s["frames"] = {0.0, 2.0};
    // Far from every zone; the orange car is behind the camera.
    s["cars"] = {StandingCar("Seen", 0, 0, -500), StandingCar("Behind", 1, 0, -9000)};
    ScenarioRun run(s);
    const std::string prefix = run.at("shot").string();
    const Result r = run.Run({"--png", prefix});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);

    // Repeats the scenario's camera, canvas size and the place of the car Seen. The point where
    // the mark is expected comes from them, so a change to the scenario has to be made here as
    // well.
    sim::Camera camera{{0, -6000, 2000}, {-3000, 16384, 0}, 90};
    sim::Canvas projector(320, 180);
    projector.record = false;
    projector.SetCamera(camera);
    // Projects the car's position to a point on the 320 by 180 canvas. The car lies at y = -500,
    // ahead of the camera at y = -6000; the one at y = -9000 lies behind it.
    const Vector2F seen = projector.Project({0, -500, kGround});

    for (const char* name : {"shot-0.png", "shot-1.png"}) {
        SCOPED_TRACE(name);
        const Json& files = r.report.at("files");
        EXPECT_NE(std::find(files.begin(), files.end(), Json(run.at(name).string())), files.end())
            << "listed among the files written";
        const Picture p = ReadPng(run.at(name));
        ASSERT_EQ(p.width, 320);
        ASSERT_EQ(p.height, 180);
        // Truncating both coordinates gives the pixel that contains the projected point. The
        // colour is then judged by a margin of 100 and not by an exact value, which leaves room
        // for shading.
        const std::uint32_t mark = p.At(int(seen.x), int(seen.y));
        EXPECT_GT(Blue(mark), Red(mark) + 100) << std::hex << mark << ": the blue car's mark";
        const std::uint32_t background = p.At(2, 2);
        EXPECT_LT(Blue(background) + Red(background), 100u) << std::hex << background;
        // Projected, the car behind the camera would be mirrored onto the
        // screen. Its disc is orange; the key's red is pure red.
        std::size_t orange = 0;
        // Searches the whole picture, since a wrongly projected mark could land anywhere.
        // Requiring green above 100 leaves out the pure red strokes and the red swatch, which have
        // none.
        for (std::uint32_t px : p.argb)
            if (Red(px) > 200 && Green(px) > 100 && Blue(px) < 80) ++orange;
        EXPECT_EQ(orange, 0u) << "no mark for the car behind the camera";
        // The key to the strokes' colours, in the top-left corner: a swatch
        // for each mark of the mask (blue 255, red 255, both).
        constexpr int kKeyCorner[2] = {280, 100};
        // The third colour is the other two combined, for a place marked both blue and red. Just
        // the corner is searched, so a swatch drawn elsewhere would not satisfy this.
        for (const std::uint32_t swatch : {0x0000FFu, 0xFF0000u, 0xFF00FFu})
            EXPECT_TRUE(HasSwatch(p, swatch, kKeyCorner[0], kKeyCorner[1])) << std::hex << swatch;
    }
    // Two frames were asked for, so a third file would mean that a picture was written for
    // something else.
    EXPECT_FALSE(std::filesystem::exists(run.at("shot-2.png")));
}

// Feeds a hand-made list of canvas operations straight to the picture writer, without a match, and
// checks single pixels at and just beyond the edges of each stroke.
TEST(TarvexSimPicture, DrawsStrokesInTheirColourAndWidth) {
    TempDir dir;
    std::vector<sim::CanvasOp> ops;
    // Leaves the operation's kind at its default, which the writer treats as setting the colour;
    // the line helper below sets its kind explicitly. A colour holds for the lines that follow it,
    // so the order of the calls matters.
    auto color = [&](float r, float g, float b) {
        sim::CanvasOp op;
        op.color = {r, g, b, 255};
        ops.push_back(op);
    };
    auto line = [&](Vector2F from, Vector2F to, std::optional<float> width) {
        sim::CanvasOp op;
        op.kind = sim::CanvasOp::Kind::DrawLine;
        op.from = from;
        op.to = to;
        op.width = width;
        ops.push_back(op);
    };
    color(255, 0, 0);
    // A width of 6 round y = 20 covers y from 17 to 23, which is rows 17 to 22. Row 23 must
    // already be background.
    line({10, 20}, {90, 20}, 6.0f);  // 6 pixels wide: rows 17 to 22
    color(0, 255, 0);
    // A line without a width is one pixel wide. At x = 60.5 it covers x from 60 to 61, exactly
    // column 60, so the colour there is unblended.
    line({60.5f, 30}, {60.5f, 39}, std::nullopt);  // one pixel wide: column 60
    color(0, 0, 255);
    line({-1.0e9f, 5}, {1.0e9f, 5}, 2.0f);  // far past both edges: rows 4 and 5, all across
    sim::DrawnFrame frame;
    frame.width = 100;
    frame.height = 40;
    // The frame keeps a pointer to the list and no copy, so ops has to live and stay unchanged
    // until the picture is written.
    frame.ops = &ops;
    const auto file = dir.path() / "frame.png";
    {
        // The inner block closes the stream before ReadPng opens the file; without it the last
        // bytes might still be in the buffer. Binary mode keeps the PNG bytes as they are.
        std::ofstream out(file, std::ios::binary);
        sim::WriteFramePicture(frame, [&](const unsigned char* data, std::size_t size) {
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        });
    }

    const Picture p = ReadPng(file);
    ASSERT_EQ(p.width, 100);
    ASSERT_EQ(p.height, 40);
    // Taken from row 12, which lies between the blue line in rows 4 and 5 and the red one from row
    // 17 on. Later checks compare with this value, so the test does not fix the exact background
    // colour.
    const std::uint32_t background = p.At(50, 12);
    EXPECT_EQ(p.At(50, 17), 0xFF0000u);
    EXPECT_EQ(p.At(50, 22), 0xFF0000u);
    EXPECT_EQ(p.At(50, 23), background) << "no wider than asked";
    EXPECT_EQ(p.At(60, 35), 0x00FF00u);
    EXPECT_EQ(p.At(62, 35), background);
    // Checked at the left edge in one row and the right edge in the other, so two pixels show that
    // the line reaches across the picture and is two rows high.
    EXPECT_EQ(p.At(0, 5), 0x0000FFu);
    EXPECT_EQ(p.At(99, 4), 0x0000FFu);
    EXPECT_LT(Red(background) + Blue(background), 100u);
    // Magenta is looked for because no stroke here uses it, so a box of it could just come from
    // the key.
    EXPECT_FALSE(HasSwatch(p, 0xFF00FFu, p.width, p.height)) << "no key where it does not fit";
}

// --- what is refused ------------------------------------------------------------------------------

std::string ManyCars(int count) {
    // Gives just the cars and leaves the other fields to their defaults. It is used on both sides
    // of the limit: 65 cars are refused and 64 accepted.
    Json s = {{"cars", Json::array()}};
    for (int i = 0; i < count; ++i)
        s["cars"].push_back(StandingCar("Car" + std::to_string(i), i % 2, 0, float(-100 * i)));
    return s.dump();
}

// Spells out the place named in the TooDeep case. The object is level 1 and the sixteen nested
// arrays are levels 2 to 17, so the sixteenth array is one too many; it is reached as "cars"
// followed by fifteen "[0]".
std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// Frames lie a hundredth of a second apart, from 0 up. The accepting test has to run at 100 ticks
// a second so that each of them falls on a tick.
std::string ManyFrames(int count) {
    Json s = {{"frames", Json::array()}};
    for (int i = 0; i < count; ++i) s["frames"].push_back(i / 100.0);
    return s.dump();
}

// An object of `count` fields "k0", "k1", ..., at the top or as the field `inside`.
std::string ManyFields(const std::string& inside, int count) {
    // Written as text and not through Json: ordered_json searches the earlier keys at each
    // insertion, which grows with the square of the count and hurts at 200000 fields.
    // ManyFields("settings", 2) gives {"settings": {"k0": true, "k1": true}}.
    std::string fields;
    for (int i = 0; i < count; ++i) fields += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": true";
    return inside.empty() ? "{" + fields + "}" : "{\"" + inside + "\": {" + fields + "}}";
}

struct BadCase {
    const char* name;
    std::string text;
    // What follows the file name on standard error, complete up to the newline. The place of the
    // fault comes first, then a colon and the problem.
    std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Outputs that would destroy a file: refused before the match, nothing changed.
struct BadOutput {
    const char* name;
    // Called once s.json and c.txt exist in the folder. It may also create the link or subfolder
    // its case needs before it returns the arguments. Without a scenario file among them, the
    // built-in scenario is used.
    std::function<std::vector<std::string>(const std::filesystem::path& dir)> args;
    // A phrase that must appear in the message, enough to tell which reason led to the refusal.
    const char* blamed;
};

void PrintTo(const BadOutput& c, std::ostream* os) { *os << c.name; }

const BadOutput kBadOutputs[] = {
    {"ConsoleOverTheScenario",
     [](const auto& d) {
         return std::vector<std::string>{(d / "s.json").string(), "--console", (d / "s.json").string()};
     },
     "which this run reads"},
    {"ConsoleOverThePlugIn",
     [](const auto& d) {
         // Names the library that the other tests load too, so a failure here would damage the
         // real file. The test compares its bytes before and after.
         return std::vector<std::string>{(d / "s.json").string(), "--console", fendrake::test::PluginPath().string()};
     },
     "which this run reads"},
    {"ConsoleAndDrawsIntoOneFile",
     [](const auto& d) {
         return std::vector<std::string>{"--console", (d / "c.txt").string(), "--draws", (d / "c.txt").string()};
     },
     "it is also the file of --console"},
    {"DrawsThroughASymbolicLink",
     [](const auto& d) {
         // The link leads to the existing c.txt, so writing through it would show as a change to
         // that file's contents.
         std::filesystem::create_symlink(d / "c.txt", d / "link");
         return std::vector<std::string>{"--draws", (d / "link").string()};
     },
     "it is a symbolic link"},
    {"FieldIntoAFolder",
     [](const auto& d) {
         std::filesystem::create_directory(d / "sub");
         // The first output, c.txt, is acceptable by itself and just the second is bad. Since
         // c.txt must keep its contents, the command has to check its outputs before it opens one
         // of them for writing.
         return std::vector<std::string>{"--console", (d / "c.txt").string(), "--field", (d / "sub").string()};
     },
     "it is a folder"},
    {"DrawsIntoAMissingFolder",
     [](const auto& d) {
         return std::vector<std::string>{"--console", (d / "c.txt").string(), "--draws",
                                         (d / "none" / "d.jsonl").string()};
     },
     "No such file or directory"},
};

class TarvexSimBadOutput : public testing::TestWithParam<BadOutput> {};

TEST_P(TarvexSimBadOutput, IsRefusedBeforeTheMatchAndChangesNothing) {
    TempDir dir;
    const std::string scenario = BaseScenario().dump();
    std::ofstream(dir.path() / "s.json") << scenario;
    std::ofstream(dir.path() / "c.txt") << "precious";
    // Read before the run, as the reference for the last check. ConsoleOverThePlugIn is the case
    // that needs it.
    const std::string plugin = ReadFile(fendrake::test::PluginPath());
    const Result r = RunSim(dir, GetParam().args(dir.path()));
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_NE(r.err.find(GetParam().blamed), std::string::npos) << Describe(r);
    EXPECT_EQ(r.out.find("summary"), std::string::npos) << "no match is played";
    EXPECT_EQ(ReadFile(dir.path() / "s.json"), scenario);
    EXPECT_EQ(ReadFile(dir.path() / "c.txt"), "precious");
    // Compares inside EXPECT_TRUE and not with EXPECT_EQ, which would print both copies of the
    // binary library on failure.
    EXPECT_TRUE(ReadFile(fendrake::test::PluginPath()) == plugin) << "the plug-in is unchanged";
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvexSimBadOutput, testing::ValuesIn(kBadOutputs),
                         [](const testing::TestParamInfo<BadOutput>& info) { return std::string(info.param.name); });

class TarvexSimBadScenario : public testing::TestWithParam<BadCase> {};

TEST_P(TarvexSimBadScenario, IsRefusedWithItsProblemNamed) {
    // Some numbers are chosen to catch a conversion made before the range check. The team
    // 4294967296 is 2 to the power 32, which would become 0, a valid team, if cut to 32 bits; the
    // rotation 2147483648 is one more than a 32-bit int holds.
    const BadCase& c = GetParam();
    TempDir dir;
    const auto file = dir.path() / "bad.json";
    // Written as raw text, since several cases cannot be expressed through Json: broken syntax, a
    // field given twice, or a number too large for a double.
    std::ofstream(file) << c.text;
    const Result r = RunSim(dir, {file.string()});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    // Compares the whole of standard error, so a second message or a changed wording fails as
    // well.
    EXPECT_EQ(r.err, "tarvex-sim: error: " + file.string() + ": " + c.message + "\n") << Describe(r);
    EXPECT_EQ(r.out.find("summary"), std::string::npos) << "no match is played";
}

// Worked limits at the default 120 ticks a second: 3600.01 s is 432001.2 ticks, just over 432000,
// and a frame at 5.0000001 s is tick 600.000012, too far from 600 to be taken for it.
// FrameAfterTheEnd asks for tick 2 * 10 = 20 when the last is 19. In ManyCheckBoxes k256 is the
// 257th field, as counting starts at k0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TarvexSimBadScenario,
    testing::Values(
        BadCase{"NotJson", "{ \"seconds\": 3,\n  \"cars\": [ }",
                "not valid JSON: parse error at line 2, column 13: syntax error while parsing value - unexpected '}'; "
                "expected '[', '{', or a literal"},
        BadCase{"WrongType", R"({ "seconds": "ten" })", "seconds: expected a number, found a string (\"ten\")"},
        BadCase{"WrongTypeDeep", R"({ "cars": [ { "path": [ { "at": [0, "y", 0] } ] } ] })",
                "cars[0].path[0].at[1]: expected a number, found a string (\"y\")"},
        BadCase{"CarWithoutPath", R"({ "cars": [ { "player": "Ada", "team": 0 } ] })",
                "cars[0]: a car needs a path (\"path\": [ { \"t\": 0, \"at\": [x, y, z] } ])"},
        BadCase{"Team256", R"({ "cars": [ { "team": 256, "path": [ { "at": [0, 0, 17] } ] } ] })",
                "cars[0].team: 256 is outside 0 to 255"},
        BadCase{"NegativeTeam", R"({ "cars": [ { "team": -1, "path": [ { "at": [0, 0, 17] } ] } ] })",
                "cars[0].team: -1 is outside 0 to 255"},
        BadCase{"UnknownMatch", R"({ "match": "lan" })",
                "match: \"lan\" is not one of \"local\", \"online\", \"none\""},
        BadCase{"MisspeltField", R"({ "frame": [1] })",
                "frame: unknown field (known fields: description, map, match, dataFolder, ticksPerSecond, seconds, "
                "respawnSeconds, settings, cars, camera, canvas, frames)"},
        BadCase{"FrameAfterTheEnd", R"({ "seconds": 2, "ticksPerSecond": 10, "frames": [2] })",
                "frames[0]: 2 s falls on no tick of the match (ticks run from 0 to 19, at 10 a second)"},
        BadCase{"FrameBetweenTicks", R"({ "frames": [5.0000001] })",
                "frames[0]: 5.0000001 s falls between ticks 600 (5 s) and 601 (5.008333333333334 s), at 120 a second"},
        BadCase{"UnknownCheckBox", R"({ "settings": { "Hurt Green": true } })",
                "settings.Hurt Green: the settings panel shows no check box \"Hurt Green\" (it shows: [x] Enabled, "
                "[x] Hurt Blue, [x] Hurt Orange, ---, [ ] Draw Debug Rendering)"},
        BadCase{"FieldGivenTwice", R"({ "seconds": 3, "seconds": 4 })",
                "seconds: given twice in one object; the second would silently replace the first"},
        // Refused at the first unknown field, not after reading every one.
        BadCase{"ManyUnknownFields", ManyFields("", 200000),
                "k0: unknown field (known fields: description, map, match, dataFolder, ticksPerSecond, seconds, "
                "respawnSeconds, settings, cars, camera, canvas, frames)"},
        BadCase{"ManyCheckBoxes", ManyFields("settings", 300),
                "settings.k256: more than the limit of 256 fields in one object"},
        // What the stand-in cannot do: each limit named with its field.
        BadCase{"TooManyCars", ManyCars(65), "cars: 65 cars are more than the limit of 64"},
        BadCase{"TooManyFrames", ManyFrames(601),
                "frames: 601 frames are more than the limit of 600 (ten seconds at 60 frames a second)"},
        BadCase{"CanvasTooWide", R"({ "canvas": [7681, 1080] })",
                "canvas[0]: the width 7681 is outside the limit of 1 to 7680 pixels (an 8K screen)"},
        BadCase{"CanvasTooTall", R"({ "canvas": [1920, 4321] })",
                "canvas[1]: the height 4321 is outside the limit of 1 to 4320 pixels (an 8K screen)"},
        BadCase{"CanvasOfNothing", R"({ "canvas": [0, 1080] })",
                "canvas[0]: the width 0 is outside the limit of 1 to 7680 pixels (an 8K screen)"},
        BadCase{"MatchTooLong", R"({ "seconds": 3600.01 })",
                "seconds: 3600.01 s at 120 ticks a second is more than the limit of 432000 ticks (an hour at 120 a "
                "second)"},
        BadCase{
            "MatchTooLongForItsTicks", R"({ "ticksPerSecond": 1000, "seconds": 433 })",
            "seconds: 433 s at 1000 ticks a second is more than the limit of 432000 ticks (an hour at 120 a second)"},
        BadCase{"RespawnTooLong", R"({ "respawnSeconds": 3601 })",
                "respawnSeconds: 3601 s at 120 ticks a second is more than the limit of 432000 ticks (an hour at 120 a "
                "second)"},
        BadCase{"TooDeep", "{ \"cars\": " + std::string(16, '[') + std::string(16, ']') + " }",
                "cars" + Repeat("[0]", 15) + ": nested more than the limit of 16 levels deep"},
        // Numbers out of range name their field.
        BadCase{"TooLargeForADouble", R"({ "cars": [ { "path": [ { "at": [0, 1e999, 17] } ] } ] })",
                "cars[0].path[0].at[1]: 1e999 is out of the range of a double (magnitudes up to about 1.8e308)"},
        BadCase{"TooLargeForADoubleNegative", R"({ "description": "x", "seconds": -1e400 })",
                "seconds: -1e400 is out of the range of a double (magnitudes up to about 1.8e308)"},
        BadCase{"TooLargeForADoubleAtTheTop", "1e999",
                "the top level: 1e999 is out of the range of a double (magnitudes up to about 1.8e308)"},
        BadCase{"TooLargeForAFloat", R"({ "camera": { "location": [0, 1e39, 0] } })",
                "camera.location[1]: 1e+39 is too large for a float"},
        BadCase{"TeamOutOfIntRange", R"({ "cars": [ { "team": 4294967296, "path": [ { "at": [0, 0, 17] } ] } ] })",
                "cars[0].team: 4294967296 is outside 0 to 255"},
        BadCase{"TicksPerSecondOutOfIntRange", R"({ "ticksPerSecond": 1e10 })",
                "ticksPerSecond: must be a whole number from 1 to 100000"},
        BadCase{"CanvasOutOfIntRange", R"({ "canvas": [1920, 3e12] })",
                "canvas[1]: the height 3000000000000 is outside the limit of 1 to 4320 pixels (an 8K screen)"},
        BadCase{"RotationOutOfIntRange", R"({ "camera": { "rotation": [0, 2147483648, 0] } })",
                "camera.rotation[1]: outside the range of rotator units"},
        BadCase{"FrameFarBeyondTheMatch", R"({ "frames": [1e300] })",
                "frames[0]: 1e+300 s falls on no tick of the match (ticks run from 0 to 1199, at 120 a second)"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

struct UnreadableCase {
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes through the folder argument.
    const char* name;
    // Makes the scenario path in the folder; returns it.
    std::filesystem::path (*make)(const std::filesystem::path& folder);
    std::string problem;  // after "cannot read scenario file PATH: "
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class TarvexSimUnreadableScenario : public testing::TestWithParam<UnreadableCase> {};

TEST_P(TarvexSimUnreadableScenario, IsRefusedWithoutBeingRead) {
    const UnreadableCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path file = c.make(dir.path());
    // Reading /dev/zero would never end, and opening a FIFO without a writer waits. The time limit
    // is generous so that a slow machine passes, while a command that starts reading does not.
    const auto started = std::chrono::steady_clock::now();
    const Result r = RunSim(dir, {file.string()});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "refused at once, not read";
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    // The path shown is the one given on the command line, also for a link, while the problem
    // describes what the link leads to.
    EXPECT_EQ(r.err, "tarvex-sim: error: cannot read scenario file " + file.string() + ": " + c.problem + "\n")
        << Describe(r);
    EXPECT_EQ(r.out, "") << "no match is played";
}

std::filesystem::path WriteBytes(const std::filesystem::path& file, std::size_t size) {
    // A valid scenario padded with spaces: only its size is wrong.
    std::string text = "{}";
    // Spaces after the closing brace are valid JSON, so the text would be accepted at a smaller
    // size. The size must be at least 2, or the object itself would be cut.
    text.resize(size, ' ');
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TarvexSimUnreadableScenario,
    testing::Values(
        UnreadableCase{"Fifo",
                       [](const std::filesystem::path& folder) {
                           const auto fifo = folder / "scenario.json";
                           // ADD_FAILURE is used because the fatal assertions return without a
                           // value, which a function that returns a path cannot do. The test goes
                           // on and then fails again on the message.
                           if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make a FIFO";
                           return fifo;
                       },
                       "it is not a regular file but a FIFO"},
        UnreadableCase{"EndlessDevice", [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); },
                       "it is not a regular file but a character device"},
        UnreadableCase{"LinkToADevice",
                       [](const std::filesystem::path& folder) {
                           const auto link = folder / "scenario.json";
                           // Unlike an output, an input may be a link. It is followed, and the
                           // refusal comes from the device it leads to.
                           std::filesystem::create_symlink("/dev/zero", link);
                           return link;
                       },
                       "it is not a regular file but a character device"},
        UnreadableCase{"Folder", [](const std::filesystem::path& folder) { return folder; }, "it is a folder"},
        UnreadableCase{"Missing", [](const std::filesystem::path& folder) { return folder / "none.json"; },
                       "no such file or no permission"},
        UnreadableCase{
            "TooLarge",
            [](const std::filesystem::path& folder) { return WriteBytes(folder / "scenario.json", (4u << 20) + 1); },
            "it is 4194305 bytes, more than the limit of 4 MiB (4194304 bytes)"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST(TarvexSim, AcceptsWhatIsAtItsLimits) {
    // 64 cars, 600 frames, an 8K canvas, in a file of exactly 4 MiB.
    Json s = Json::parse(ManyCars(64));
    s["frames"] = Json::parse(ManyFrames(600))["frames"];
    s["canvas"] = {7680, 4320};
    // 6 s at 100 ticks a second gives ticks 0 to 599, and frame i at i / 100 s falls on tick i.
    // The last of the 600, at 5.99 s, is the last tick of the match.
    s["seconds"] = 6;
    s["ticksPerSecond"] = 100;
    std::string text = s.dump();
    // Makes sure that the resize below pads the text. If the scenario were already longer than 4
    // MiB, the resize would cut it into invalid JSON.
    ASSERT_LE(text.size(), 4u << 20);
    text.resize(4u << 20, ' ');
    TempDir dir;
    const auto file = dir.path() / "scenario.json";
    std::ofstream(file, std::ios::binary) << text;
    const Result r = RunSim(dir, {file.string()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.report.at("cars").size(), 64u);
    EXPECT_EQ(r.report.at("frames").size(), 600u);
}

struct EscapeCase {
    const char* name;
    std::string player;   // as the scenario gives it
    std::string printed;  // as standard output shows it
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class TarvexSimEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(TarvexSimEscapes, ControlCharactersArePrintedEscapedAndKeptExactInFiles) {
    const EscapeCase& c = GetParam();
    Json s = BaseScenario();
    // A tenth of a second at 10 ticks a second is a single tick, so the car is hit once and one
    // console line and one count are expected.
    s["seconds"] = 0.1;
    s["cars"] = Json::array({StandingCar(c.player, 0, kBlueX, -kBlueY)});
    ScenarioRun run(s);
    const Result r = run.Run({"--console", run.at("console.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // Uses the name as given, unescaped, because files and report must hold this exact text and
    // just standard output shows the escaped form.
    const std::string line = c.player + " is not allowed, DEMOING";

    // Standard output: one stamped line, one summary line, nothing forged.
    std::vector<std::string> demoing, summary;
    for (const std::string& printed : SplitLines(r.out)) {
        if (printed.ends_with("DEMOING")) demoing.push_back(printed);
        if (printed.ends_with(" (team 0): 1")) summary.push_back(printed);
    }
    // Printed raw, the Newline name would break into "[  0.00s] Ada" and a second line that looks
    // like a stamped message about Bo. Comparing the full list catches both the wrong text and an
    // extra line.
    EXPECT_EQ(demoing, std::vector<std::string>{"[  0.00s] " + c.printed + " is not allowed, DEMOING"}) << r.out;
    EXPECT_EQ(summary, std::vector<std::string>{"    " + c.printed + " (team 0): 1"}) << r.out;
    // The cast is needed where char is signed: the bytes of letters outside ASCII would be
    // negative and fail the comparison. Delete and the C1 controls pass this check, so their cases
    // depend on the exact lines above.
    for (char byte : r.out) EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << int(byte);

    // The console file and the report keep the exact text.
    EXPECT_NE(ReadFile(run.at("console.txt")).find(line + "\n"), std::string::npos);
    EXPECT_EQ(ConsoleEndingIn(r.report, "DEMOING"), (std::vector<TimedLine>{{0.0, line}}));
    EXPECT_EQ(Demolitions(r.report), (std::vector<Demolition>{{c.player, 0, 0, 0.0}}));
}

// The Nul case gives its length, since a plain C string would end at the zero byte. Some literals
// are split because a hex escape takes in all the hex digits after it: "\x9b31m" in one piece
// would read 9b31 as one value.
INSTANTIATE_TEST_SUITE_P(Cases, TarvexSimEscapes,
                         testing::Values(EscapeCase{"Newline", "Ada\n[  0.00s] Bo is not allowed, DEMOING",
                                                    "Ada\\n[  0.00s] Bo is not allowed, DEMOING"},
                                         EscapeCase{"CarriageReturn", "Ada\rBo", "Ada\\rBo"},
                                         EscapeCase{"Tab", "Ada\tBo", "Ada\\tBo"},
                                         EscapeCase{"TerminalEscape", "\x1b[31mAda\x1b[0m", "\\x1b[31mAda\\x1b[0m"},
                                         EscapeCase{"Nul", std::string("Ada\0Bo", 6), "Ada\\x00Bo"},
                                         EscapeCase{"Delete", "Ada\x7f", "Ada\\x7f"},
                                         EscapeCase{"C1Control",
                                                    "Ada\xc2\x9b"
                                                    "31m",
                                                    "Ada\\u009b31m"},
                                         // The controls that reorder the rest of a line, at each end of
                                         // both ranges; a mark that reorders nothing (U+200F) stays.
                                         EscapeCase{"BidirectionalControls",
                                                    "\xe2\x80\xaa"
                                                    "Ada\xe2\x80\xae"
                                                    "oB\xe2\x81\xa6"
                                                    "x\xe2\x81\xa9\xe2\x80\x8f",
                                                    "\\u202aAda\\u202eoB\\u2066x\\u2069\xe2\x80\x8f"},
                                         EscapeCase{"LettersStayAsTheyAre", "Zo\xc3\xab \xe5\xa4\xaa\xe9\x83\x8e",
                                                    "Zo\xc3\xab \xe5\xa4\xaa\xe9\x83\x8e"}),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(TarvexSim, RefusesWhatIsNoPlugin) {
    TempDir dir;
    const auto missing = dir.path() / "libMissing.so";
    // A real library that loads without trouble but lacks the record the host looks for. This
    // tells a failed load from a library that is no plug-in.
    const auto sdk = fendrake::test::PluginPath().parent_path() / "libpluginsdk.so";
    // Refused as every input is, without the loader waiting on the FIFO.
    const auto fifo = dir.path() / "libFifo.so";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir.path() / "libFolder.so";
    std::filesystem::create_directory(folder);
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {missing, "tarvex-sim: error: cannot load plug-in library " + missing.string() + ": "},
        {sdk, "tarvex-sim: error: not a plug-in: " + sdk.string() + ": it exports no record 'exports'"},
        {fifo,
         "tarvex-sim: error: cannot load plug-in library " + fifo.string() + ": it is not a regular file but a FIFO\n"},
        {folder, "tarvex-sim: error: cannot load plug-in library " + folder.string() + ": it is a folder\n"},
    };
    for (const auto& [library, message] : cases) {
        SCOPED_TRACE(library.string());
        // No scenario is named, so the plug-in is the one thing that can be refused. The last
        // argument is false to keep RunSim from adding the real plug-in.
        const Result r = RunSim(dir, {"--plugin", library.string()}, false);
        EXPECT_EQ(r.exitCode, 1) << Describe(r);
        // Checks just the beginning of the message, because the text after "cannot load plug-in
        // library" for the missing file comes from the system and may vary.
        EXPECT_EQ(r.err.rfind(message, 0), 0u) << Describe(r);
    }
}

// A name without a folder is the file of that name in the current folder,
// as a path is, never a library the loader would find elsewhere (the build's
// own copy, beside tarvex-sim); the run names the file it loaded in full.
TEST(TarvexSim, TakesAPlugInNameWithoutAFolderFromTheCurrentFolder) {
    TempDir dir;
    const std::filesystem::path name = fendrake::test::PluginPath().filename();
    // The current folder belongs to the whole process, so it is noted here and put back right
    // after the two runs, before the checks.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // Asks for the current folder again and does not use dir.path(), since the two may be spelled
    // differently when the temporary folder is reached through a link.
    const std::string file = (std::filesystem::current_path() / name).string();
    const Result missing = RunSim(dir, {"--plugin", name.string()}, false);
    // The first run had to fail with the same name, which shows that no other copy was picked up.
    // Now the name leads to the real library, and the output must name the file in this folder,
    // not the target of the link.
    std::filesystem::create_symlink(fendrake::test::PluginPath(), dir.path() / name);
    const Result loaded = RunSim(dir, {"--plugin", name.string()}, false);
    std::filesystem::current_path(previous);

    EXPECT_EQ(missing.exitCode, 1) << Describe(missing);
    EXPECT_EQ(missing.err,
              "tarvex-sim: error: cannot load plug-in library " + file + ": no such file or no permission\n")
        << Describe(missing);
    EXPECT_EQ(loaded.exitCode, 0) << Describe(loaded);
    EXPECT_NE(loaded.out.find("\nplug-in: " + file + "\n"), std::string::npos) << Describe(loaded);
}

TEST(TarvexSim, ReportsErrorsThatLeaveThePluginsCallbacks) {
    Json s = BaseScenario();
    // The faulty plug-in has no settings window, so settings in the scenario would lead to a
    // refusal before the match.
    s.erase("settings");
    // Two ticks, at 0.0 s and 0.1 s, with one car: the vehicle-input hook throws once in each. The
    // single frame at 0.1 s adds the drawable's error, which makes three.
    s["seconds"] = 0.2;
    s["cars"] = Json::array({StandingCar("Ada", 0, 0, 0)});
    s["frames"] = {0.1};
    ScenarioRun run(s, false);
    const Result r = RunSim(run.dir, {run.file().string(), "--plugin", FAULTY_PLUGIN_PATH}, false);
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    std::vector<std::string> reported;
    for (const std::string& line : SplitLines(r.out))
        if (line.rfind("error caught by the host", 0) == 0) reported.push_back(line);
    const std::string hook = "Function TAGame.Car_TA.SetVehicleInput: thrown by the vehicle-input hook";
    // In tick 1 the hook's error comes before the drawable's, so the frame is drawn after the
    // tick's events. The drawable throws an int, which carries no message, and is reported as
    // "unknown error".
    EXPECT_EQ(reported, (std::vector<std::string>{"error caught by the host at 0.00s in " + hook,
                                                  "error caught by the host at 0.10s in " + hook,
                                                  "error caught by the host at 0.10s in drawable: unknown error"}));
    EXPECT_EQ(
        r.report.at("errors"),
        Json::parse(
            R"([{"time": 0.0, "where": "Function TAGame.Car_TA.SetVehicleInput", "what": "thrown by the vehicle-input hook"},
                              {"time": 0.1, "where": "Function TAGame.Car_TA.SetVehicleInput", "what": "thrown by the vehicle-input hook"},
                              {"time": 0.1, "where": "drawable", "what": "unknown error"}])"))
        << Describe(r);
    // The host goes on after each error and plays the match to its end; standard error then holds
    // the count alone, while the details are on standard output and in the report.
    EXPECT_EQ(r.err, "tarvex-sim: the host caught 3 errors that left the plug-in's callbacks\n");
}

TEST(TarvexSim, RefusesSettingsForAPluginWithoutAPanel) {
    // Keeps the settings of BaseScenario, which are what must be refused here. The message points
    // at the scenario file, not at the library.
    Json s = BaseScenario();
    ScenarioRun run(s, false);
    const Result r = RunSim(run.dir, {run.file().string(), "--plugin", FAULTY_PLUGIN_PATH}, false);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.err, "tarvex-sim: error: " + run.file().string() +
                         ": settings: the plug-in has no settings window to click in\n");
}

// --- the printed form ----------------------------------------------------------------------------------

namespace {

// The format must use up exactly one double. Results longer than 31 characters are cut, not
// overrun; a stamp such as "[  1.10s] " takes ten.
std::string Printf(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The summary that standard output ends with, as the report says it.
std::string SummaryOf(const Json& report) {
    // Builds the text a second time from the report alone, with the total added up from the cars,
    // so a count that differs between the two shows up. Names are put in as they are, so this
    // suits just reports whose texts need no escaping.
    std::ostringstream out;
    int total = 0;
    for (const Json& car : report.at("cars")) total += car.at("demolitions").get<int>();
    out << "summary:\n  demolitions: " << total << "\n";
    for (const Json& car : report.at("cars"))
        out << "    " << car.at("label").get<std::string>() << " (team " << car.at("team").get<int>()
            << "): " << car.at("demolitions").get<int>() << "\n";
    out << "  demolitions by team:";
    if (report.at("demolitionsByTeam").empty()) out << " none";
    // Writes a line for each team that has an entry, under its own number and in the report's
    // order. Without entries, "none" stands on the heading's line.
    for (const auto& [team, count] : report.at("demolitionsByTeam").items())
        out << "\n    team " << team << ": " << count.get<int>();
    out << "\n  frames drawn: " << report.at("frames").size() << "\n";
    for (const Json& f : report.at("frames"))
        out << "    frame " << f.at("index").get<int>() << " at " << Printf("%.2fs", f.at("time").get<double>()) << ": "
            << f.at("strokes").get<std::size_t>() << " strokes, " << f.at("colours").get<std::size_t>() << " colours\n";
    out << "  files written: " << report.at("files").size() << "\n";
    for (const Json& file : report.at("files")) out << "    " << file.get<std::string>() << "\n";
    out << "  errors caught by the host: " << report.at("errors").size() << "\n";
    for (const Json& e : report.at("errors"))
        out << "    at " << Printf("%.2fs", e.at("time").get<double>()) << " in " << e.at("where").get<std::string>()
            << ": " << e.at("what").get<std::string>() << "\n";
    return out.str();
}

// Standard output shows what the report holds: the console stamped with its
// times, the panel, each frame and each error as it happens, the summary last.
void ExpectPrintedAsReported(const Result& r) {
    const Json& report = r.report;
    // A fatal check here ends this function and not the test that called it. It guards the lookups
    // below, which throw when the report is null.
    ASSERT_TRUE(report.is_object()) << Describe(r);
    std::vector<std::string> stamped, frames, errors, settings;
    for (const std::string& line : SplitLines(r.out)) {
        // The summary is compared as a whole further down, so the collection stops where it
        // starts. Each kind of line is gathered in a list of its own: order is checked within a
        // kind, not between kinds.
        if (line.rfind("summary:", 0) == 0) break;
        if (line.rfind("[", 0) == 0) stamped.push_back(line);
        if (line.rfind("frame ", 0) == 0) frames.push_back(line);
        if (line.rfind("error caught by the host", 0) == 0) errors.push_back(line);
        if (line.rfind("settings: ", 0) == 0) settings.push_back(line);
    }
    std::vector<std::string> wanted;
    for (const Json& line : report.at("console"))
        wanted.push_back(Printf("[%6.2fs] ", line.at("time").get<double>()) + line.at("text").get<std::string>());
    EXPECT_EQ(stamped, wanted);
    wanted.clear();
    for (const Json& f : report.at("frames"))
        wanted.push_back("frame " + std::to_string(f.at("index").get<int>()) + " drawn at " +
                         Printf("%.2fs", f.at("time").get<double>()) + ": " +
                         std::to_string(f.at("strokes").get<std::size_t>()) + " strokes, " +
                         std::to_string(f.at("colours").get<std::size_t>()) + " colours");
    EXPECT_EQ(frames, wanted);
    wanted.clear();
    for (const Json& e : report.at("errors"))
        wanted.push_back("error caught by the host at " + Printf("%.2fs", e.at("time").get<double>()) + " in " +
                         e.at("where").get<std::string>() + ": " + e.at("what").get<std::string>());
    EXPECT_EQ(errors, wanted);
    wanted.clear();
    // A plug-in without a panel has null here, and then no settings line may be printed at all.
    if (!report.at("settings").is_null()) wanted.push_back("settings: " + report.at("settings").get<std::string>());
    EXPECT_EQ(settings, wanted);
    // The leading newline makes sure that the heading starts a line; the + 1 below steps over it.
    // As the rest of the output is compared, nothing may follow the summary.
    const auto summary = r.out.find("\nsummary:\n");
    ASSERT_NE(summary, std::string::npos) << Describe(r);
    EXPECT_EQ(r.out.substr(summary + 1), SummaryOf(report));
}

}  // namespace

TEST(TarvexSim, PrintsWhatItReports) {
    TempDir dir;
    const Result builtin = RunSim(dir, {"--console", (dir.path() / "console.txt").string()});
    ASSERT_EQ(builtin.exitCode, 0) << Describe(builtin);
    // Without a demolition the comparison of console and summary would have little to compare, so
    // the built-in scenario has to produce at least one. The error list is guarded in the same way
    // for the second run.
    ASSERT_FALSE(builtin.report.at("demolitions").empty());
    ExpectPrintedAsReported(builtin);
    // The report lists itself too, and comes after the console file.
    EXPECT_EQ(builtin.report.at("files"),
              Json({(dir.path() / "console.txt").string(), (dir.path() / "report.json").string()}));

    Json s = BaseScenario();
    s.erase("settings");
    s["seconds"] = 0.2;
    s["cars"] = Json::array({StandingCar("Ada", 0, 0, 0)});
    s["frames"] = {0.1};
    ScenarioRun run(s, false);
    // Covers what the first run lacks: printed error lines, a report without a panel, and a run
    // that ends with code 2 and still prints its full summary.
    const Result faulty = RunSim(run.dir, {run.file().string(), "--plugin", FAULTY_PLUGIN_PATH}, false);
    ASSERT_EQ(faulty.exitCode, 2) << Describe(faulty);
    ASSERT_FALSE(faulty.report.at("errors").empty());
    ExpectPrintedAsReported(faulty);
}

TEST(TarvexSim, ReportsNothingForAMatchNotPlayed) {
    TempDir dir;
    const auto file = dir.path() / "bad.json";
    std::ofstream(file) << R"({ "seconds": -1 })";
    const Result r = RunSim(dir, {file.string()});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    // The folder is new, so a report found here could just come from this run.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "report.json")) << "a bad scenario costs no file";
}

// --- the built-in scenario ---------------------------------------------------------------------------

TEST(TarvexSim, BuiltinScenarioIsScenariosBuiltinJsonOnTheSampleMask) {
    TempDir dir;
    // Plays the match without naming a scenario file; the second run names the file. Their outputs
    // get different names so that both sets are there to compare. The shared report file is no
    // problem, as RunSim has read it into the result before the next run removes it.
    const Result builtin =
        RunSim(dir, {"--console", (dir.path() / "a.txt").string(), "--draws", (dir.path() / "a.jsonl").string()});
    ASSERT_EQ(builtin.exitCode, 0) << Describe(builtin);
    const Result file = RunSim(dir, {FENDRAKE_SOURCE_DIR "/scenarios/builtin.json", "--console",
                                     (dir.path() / "b.txt").string(), "--draws", (dir.path() / "b.jsonl").string()});
    ASSERT_EQ(file.exitCode, 0) << Describe(file);

    // Tidies "." and ".." parts out of the path as text alone, without looking at the disk, to
    // match the form in which the command reports the folder.
    const std::string sourceDir = std::filesystem::path(FENDRAKE_SOURCE_DIR).lexically_normal().string();
    EXPECT_EQ(builtin.report.at("scenario").at("dataFolder"), sourceDir) << Describe(builtin);
    EXPECT_EQ(file.report.at("scenario").at("dataFolder"), sourceDir) << Describe(file);
    EXPECT_EQ(builtin.report.at("scenario").at("name"), "built-in");
    const auto console = SplitLines(ReadFile(dir.path() / "a.txt"));
    // The console is compared line by line, which gives a readable failure; the draw logs must
    // agree byte for byte.
    EXPECT_EQ(console, SplitLines(ReadFile(dir.path() / "b.txt")));
    EXPECT_EQ(ReadFile(dir.path() / "a.jsonl"), ReadFile(dir.path() / "b.jsonl"));
    // The sample mask was found and its zones are crossed.
    EXPECT_NE(std::find(console.begin(), console.end(),
                        "Attempting to load image at " + sourceDir + "/assets/Fendrake/UtopiaStadium_P.bmp"),
              console.end());
    // Guards against two equally empty runs: if the mask were not found, both could agree with no
    // demolition at all.
    EXPECT_GT(std::count_if(console.begin(), console.end(),
                            [](const std::string& line) { return line.ends_with(" is not allowed, DEMOING"); }),
              0);
    EXPECT_EQ(builtin.report.at("frames").size(), 1u) << Describe(builtin);
    // Single parts are compared and not the whole reports, because the names of the output files
    // they list differ between the two runs.
    EXPECT_EQ(builtin.report.at("demolitions"), file.report.at("demolitions"));
    EXPECT_EQ(builtin.report.at("frames"), file.report.at("frames"));
}
