// The library's face towards the host: its record, its entry points, load and
// unload, and the gates of the vehicle-input tick.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using fendrake::test::LoadedPlugin;
using fendrake::test::PluginPath;

namespace {

template <typename T>
T ReadAt(const unsigned char* bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

const char* TextAt(const unsigned char* bytes, std::size_t offset) { return ReadAt<const char*>(bytes, offset); }

}  // namespace

TEST(ExportRecord, HasTheFixedLayout) {
    sim::World world;
    sim::PluginHost host(world);
    host.Open(PluginPath());
    const unsigned char* bytes = host.RecordBytes();

    EXPECT_EQ(ReadAt<std::int32_t>(bytes, 0), 95);
    EXPECT_EQ(ReadAt<std::uint32_t>(bytes, 4), 0u) << "padding after the revision";
    const std::string source = TextAt(bytes, 8);
    EXPECT_TRUE(std::filesystem::path(source).has_root_directory()) << source;
    EXPECT_EQ(std::filesystem::path(source).filename(), "Plugin.cpp");
    EXPECT_STREQ(TextAt(bytes, 16), "Fendrake");
    EXPECT_STREQ(TextAt(bytes, 24), "velmora");
    EXPECT_STREQ(TextAt(bytes, 32), "1.0.0.44");
    EXPECT_EQ(ReadAt<std::int32_t>(bytes, 40), 1);
    EXPECT_EQ(ReadAt<std::uint32_t>(bytes, 44), 0u) << "padding after the kind";
    EXPECT_EQ(ReadAt<void*>(bytes, 48), host.Symbol("getPlugin"));
    EXPECT_EQ(ReadAt<void*>(bytes, 56), host.Symbol("deleteMe"));
    host.Close();
}

TEST(ExportRecord, HostRefusesALibraryWithoutOne) {
    sim::World world;
    sim::PluginHost host(world);
    // The host's own library is a shared library but no plug-in.
    EXPECT_THROW(host.Load(fendrake::test::LibraryBesidePlugin("pluginsdk")), sim::PluginLoadError);
    EXPECT_THROW(host.Load(fendrake::test::LibraryBesidePlugin("no-such-plugin")), sim::PluginLoadError);
    EXPECT_FALSE(host.Loaded());
}

TEST(EntryPoints, GetPluginReturnsOneHandleAndDeleteMeStartsAfresh) {
    sim::World world;
    sim::PluginHost host(world);
    host.Open(PluginPath());

    sim::PluginHandle* first = host.CallGetPlugin();
    sim::PluginHandle* second = host.CallGetPlugin();
    ASSERT_EQ(first, second);
    ASSERT_TRUE(*first);
    EXPECT_EQ(first->use_count(), 1) << "a second call creates nothing";
    EXPECT_FALSE(first->get()->console) << "handles start empty";

    host.CallDeleteMe();
    EXPECT_FALSE(*first);
    host.CallDeleteMe();  // a second call on an empty handle does nothing
    EXPECT_FALSE(*first);

    sim::PluginHandle* third = host.CallGetPlugin();
    EXPECT_EQ(third, first);
    ASSERT_TRUE(*third);
    auto* settings = dynamic_cast<Tarvex::Plugin::PluginSettingsWindow*>(third->get());
    ASSERT_NE(settings, nullptr);
    {
        // The new object has the initial settings again.
        sim::SettingsWindow window(*settings);
        EXPECT_EQ(window.DrawFrame().Describe(), "[ ] Enabled, ---, [ ] Draw Debug Rendering");
        const sim::PanelFrame enabled = window.Click("Enabled");
        EXPECT_EQ(enabled.Describe(), "[x] Enabled, [x] Hurt Blue, [x] Hurt Orange, ---, [ ] Draw Debug Rendering");
    }
    host.CallDeleteMe();
    host.Close();
}

TEST(EntryPoints, ObjectOutlivesDeleteMeWhileTheHostHoldsACopy) {
    sim::World world;
    sim::PluginHost host(world);
    host.Open(PluginPath());
    sim::PluginHandle copy = *host.CallGetPlugin();
    host.CallDeleteMe();
    ASSERT_EQ(copy.use_count(), 1);
    auto* settings = dynamic_cast<Tarvex::Plugin::PluginSettingsWindow*>(copy.get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetPanelName(), "Fendrake");  // still alive: the sanitizer would object otherwise
    copy.reset();
    host.Close();
}

TEST(Lifecycle, LoadRegistersTwoHooksAndOneDrawableAndLogsNothing) {
    LoadedPlugin p;
    EXPECT_EQ(p.world.hooks.size(), 2u);
    EXPECT_EQ(p.world.hooks[Tarvex::Events::kVehicleInput].size(), 1u);
    EXPECT_EQ(p.world.hooks[Tarvex::Events::kTeamBeginPlay].size(), 1u);
    EXPECT_EQ(p.world.drawables.size(), 1u);
    EXPECT_TRUE(p.Lines().empty());
    EXPECT_EQ(p.Calls("GetCurrentMap"), 0) << "no mask is loaded on load";
}

TEST(Lifecycle, UnloadWithoutAMaskIsQuiet) {
    LoadedPlugin p;
    p.host.Unload();
    EXPECT_TRUE(p.Lines().empty());
    EXPECT_TRUE(p.world.callbackErrors.empty());
}

TEST(Tick, DisabledTickAsksForNothing) {
    LoadedPlugin p;
    EXPECT_EQ(p.Tick(), 1);
    EXPECT_EQ(p.Calls("IsInOnlineGame") + p.Calls("IsInGame") + p.Calls("GetGameEventAsServer"), 0);
    EXPECT_TRUE(p.Lines().empty());
}

struct GateCase {
    const char* name;
    sim::Match match;
    bool gameEvent;
    std::vector<std::string> gateLines;
    bool passes;  // the tick loads the mask once and checks the cars
};

class TickGate : public testing::TestWithParam<GateCase> {};

TEST_P(TickGate, LogsAndChecksAsTheMatchAllows) {
    const GateCase& c = GetParam();
    LoadedPlugin p;
    p.WriteMask(fendrake::test::Filled(4, 4, 0xFF000000));
    p.world.match = c.match;
    p.world.gameEventExists = c.gameEvent;
    p.Enable();
    p.Tick();
    p.Tick();
    std::vector<std::string> gateLines;
    int loads = 0;
    for (const std::string& line : p.Lines()) {
        if (line == "no server" || line == "null server") gateLines.push_back(line);
        if (line == "On utopia!") ++loads;
    }
    EXPECT_EQ(gateLines, c.gateLines);
    EXPECT_EQ(loads, c.passes ? 1 : 0);
    EXPECT_EQ(p.Calls("GetCars"), c.passes ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Matches, TickGate,
    testing::Values(GateCase{"Online", sim::Match::Online, true, {}, false},
                    GateCase{"OutsideAnyGame", sim::Match::None, true, {"no server", "no server"}, false},
                    GateCase{"LocalWithoutGameEvent", sim::Match::Local, false, {"null server", "null server"}, false},
                    GateCase{"Local", sim::Match::Local, true, {}, true}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST(Tick, FirstEnabledTickLoadsOnceThenOnlyChecks) {
    LoadedPlugin p;  // the data folder has no mask: the load fails
    p.Enable();
    p.Tick();
    EXPECT_EQ(p.Calls("GetCurrentMap"), 1);
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", "No map image found!"}));
    p.Tick();
    p.Tick();
    EXPECT_EQ(p.Calls("GetCurrentMap"), 1) << "a failed load is not retried by the tick";
}

TEST(Tick, SwitchingOffWithATickInBetweenReloads) {
    LoadedPlugin p;
    p.Enable();
    p.Tick();
    ASSERT_EQ(p.Calls("GetCurrentMap"), 1);

    p.Enable(false);
    p.Enable(true);
    p.Tick();
    EXPECT_EQ(p.Calls("GetCurrentMap"), 1) << "off and on with no tick between loads nothing";

    p.Enable(false);
    p.Tick();
    p.Enable(true);
    p.Tick();
    EXPECT_EQ(p.Calls("GetCurrentMap"), 2);
}

TEST(TeamBeginPlay, LoadsTheMaskEvenWhileDisabled) {
    LoadedPlugin p;
    p.BeginPlay();
    EXPECT_EQ(p.Calls("GetCurrentMap"), 1);
    EXPECT_EQ(p.Lines().front(), "On utopia!");
}

TEST(Errors, AnErrorInAHookBecomesAConsoleLine) {
    LoadedPlugin p;
    p.WriteMask(fendrake::test::Filled(4, 4, 0xFF000000));
    p.Enable();
    p.Tick();
    p.world.failingOperation = "GetCars";
    p.Tick();
    EXPECT_TRUE(p.world.callbackErrors.empty()) << "nothing reached the host's dispatch";
    EXPECT_EQ(p.Lines().back(), "Fendrake: error in vehicle-input hook: simulated failure in GetCars");

    p.world.failingOperation = "GetCurrentMap";
    p.BeginPlay();
    EXPECT_TRUE(p.world.callbackErrors.empty());
    EXPECT_EQ(p.Lines().back(), "Fendrake: error in team begin-play hook: simulated failure in GetCurrentMap");
}
