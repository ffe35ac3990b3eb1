// The library's face towards the host: its record, its entry points, load and
// unload, and the gates of the vehicle-input tick.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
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
    p.world.FailCall("GetCars", 1, 0);
    p.Tick();
    EXPECT_TRUE(p.world.callbackErrors.empty()) << "nothing reached the host's dispatch";
    EXPECT_EQ(p.Lines().back(), "Fendrake: error in vehicle-input hook: simulated failure in GetCars");

    p.world.FailCall("GetCurrentMap", 1, 0);
    p.BeginPlay();
    EXPECT_TRUE(p.world.callbackErrors.empty());
    EXPECT_EQ(p.Lines().back(), "Fendrake: error in team begin-play hook: simulated failure in GetCurrentMap");
}

// --- faults through the host ------------------------------------------------------------------

namespace {

constexpr std::uint32_t kAllBlue = 0xFF0000FF;  // every zone forbidden to a car in its home half

// A host whose plug-in enforces an all-blue mask and draws its overlay
// through a camera over the field.
struct Armed : LoadedPlugin {
    Armed() {
        world.camera = sim::Camera{{0, -6000, 2000}, {-3000, 16384, 0}, 90.0f};
        WriteMask(fendrake::test::Filled(4, 4, kAllBlue));
        Enable();
        Set("Draw Debug Rendering", true);
    }
    // Lines written since `from`.
    std::vector<std::string> LinesSince(std::size_t from) {
        return {Lines().begin() + std::ptrdiff_t(from), Lines().end()};
    }
    std::vector<std::string> ErrorLinesSince(std::size_t from) {
        std::vector<std::string> errors;
        for (const std::string& line : LinesSince(from))
            if (line.rfind("Fendrake: error", 0) == 0) errors.push_back(line);
        return errors;
    }
    sim::Canvas canvas{1280, 720};
    int Draw() {
        canvas.Clear();
        canvas.SetCamera(*world.camera);
        return world.DrawFrame(canvas);
    }
};

}  // namespace

TEST(CarList, ANullCarInTheMiddleIsSkippedAndTheCarsAfterItAreStillChecked) {
    Armed p;
    sim::Car& a = p.world.AddCar(0, {100, -100, 17}, std::string("A"));
    sim::Car& hole = p.world.AddNullCar();
    sim::Car& b = p.world.AddCar(0, {100, -200, 17}, std::string("B"));
    sim::Car& hole2 = p.world.AddNullCar();
    sim::Car& c = p.world.AddCar(0, {100, -300, 17}, std::string("C"));
    p.Tick();
    // A leaves the list, so B comes to A's slot; then the hole before it is
    // passed over again and C follows: every real car is reached in one pass.
    EXPECT_EQ(a.demolitions, 1);
    EXPECT_EQ(b.demolitions, 1);
    EXPECT_EQ(c.demolitions, 1);
    for (const sim::Car* nothing : {&hole, &hole2}) {
        EXPECT_EQ(nothing->reads.team + nothing->reads.pri + nothing->reads.location + nothing->reads.name, 0);
        EXPECT_TRUE(p.world.OnField(*nothing)) << "a null car is never demolished";
    }
    EXPECT_TRUE(p.ErrorLines().empty()) << "no operation on the null car";
    std::vector<std::string> demolished;
    for (const std::string& line : p.Lines())
        if (line.ends_with("DEMOING")) demolished.push_back(line);
    EXPECT_EQ(demolished, (std::vector<std::string>{"A is not allowed, DEMOING", "B is not allowed, DEMOING",
                                                    "C is not allowed, DEMOING"}));
}

enum class Entry { Load, VehicleInput, TeamBeginPlay, Drawable };

struct FaultCase {
    const char* name;
    Entry entry;
    const char* operation;   // the host operation that throws
    int nth;                 // on its nth call from the entry point's call on
    const char* where;       // the entry point as the plug-in names it
    bool firstTick = false;  // the fault falls in the first enabled tick, which loads the mask
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class HostFault : public testing::TestWithParam<FaultCase> {};

// An error thrown from inside a host call: one console line, nothing reaches
// the host's dispatch, and the entry point works again at its next call.
TEST_P(HostFault, BecomesOneConsoleLineAndTheNextCallWorks) {
    const FaultCase& c = GetParam();
    const std::string line = std::string("Fendrake: error in ") + c.where + ": simulated failure in " + c.operation;

    if (c.entry == Entry::Load) {
        sim::World world;
        sim::PluginHost host(world);
        world.FailCall(c.operation, c.nth);
        ASSERT_NO_THROW(host.Load(PluginPath()));
        EXPECT_EQ(world.failuresThrown, 1) << "the fault was reached";
        EXPECT_EQ(world.console.lines, std::vector<std::string>{line});
        EXPECT_TRUE(world.callbackErrors.empty());
        host.Unload();
        // Loaded again, the plug-in registers all it should and says nothing.
        host.Load(PluginPath());
        EXPECT_EQ(world.hooks[Tarvex::Events::kVehicleInput].size(), 1u);
        EXPECT_EQ(world.hooks[Tarvex::Events::kTeamBeginPlay].size(), 1u);
        EXPECT_EQ(world.drawables.size(), 1u);
        EXPECT_EQ(world.console.lines, std::vector<std::string>{line});
        host.Unload();
        EXPECT_TRUE(world.callbackErrors.empty());
        return;
    }

    Armed p;
    if (!c.firstTick) p.Tick();  // the mask loaded; no car yet
    sim::Car& ada = p.world.AddCar(0, {100, -100, 17}, std::string("Ada"));
    auto call = [&] {
        switch (c.entry) {
        case Entry::VehicleInput: return p.Tick();
        case Entry::TeamBeginPlay: return p.BeginPlay();
        case Entry::Drawable: return p.Draw();
        case Entry::Load: break;
        }
        return 0;
    };

    std::size_t from = p.Lines().size();
    p.world.FailCall(c.operation, c.nth);
    EXPECT_EQ(call(), 1);
    EXPECT_EQ(p.world.failuresThrown, 1) << "the fault was reached";
    EXPECT_EQ(p.ErrorLinesSince(from), std::vector<std::string>{line});
    EXPECT_TRUE(p.world.callbackErrors.empty()) << "nothing reached the host's dispatch";
    EXPECT_EQ(ada.demolitions, 0);

    // The next call of the same entry point works.
    from = p.Lines().size();
    EXPECT_EQ(call(), 1);
    EXPECT_TRUE(p.ErrorLinesSince(from).empty());
    EXPECT_TRUE(p.world.callbackErrors.empty());
    switch (c.entry) {
    case Entry::VehicleInput:
        // A fault in the first tick's load leaves no mask: the tick does not
        // retry a failed load, the next begin-play does.
        EXPECT_EQ(ada.demolitions, c.firstTick ? 0 : 1);
        if (c.firstTick) {
            p.BeginPlay();
            p.Tick();
            EXPECT_EQ(ada.demolitions, 1);
        }
        break;
    case Entry::TeamBeginPlay:
        EXPECT_EQ(p.LinesSince(from),
                  (std::vector<std::string>{"On utopia!",
                                            "Attempting to load image at " + fendrake::test::ShownPath(p.MaskPath())}));
        p.Tick();
        EXPECT_EQ(ada.demolitions, 1);
        break;
    case Entry::Drawable:
        EXPECT_EQ(p.LinesSince(from), std::vector<std::string>{"Rendering!"});
        EXPECT_GT(p.canvas.lineCount, 0u);
        break;
    case Entry::Load: break;
    }
    EXPECT_TRUE(p.world.callbackErrors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryHostCall, HostFault,
    testing::Values(
        // onLoad: the two hooks and the drawable.
        FaultCase{"LoadFirstHook", Entry::Load, "HookEventPost", 1, "load"},
        FaultCase{"LoadSecondHook", Entry::Load, "HookEventPost", 2, "load"},
        FaultCase{"LoadDrawable", Entry::Load, "RegisterDrawable", 1, "load"},
        // The vehicle-input hook: the local-match gate, the first tick's mask load, the car check.
        FaultCase{"TickIsInOnlineGame", Entry::VehicleInput, "IsInOnlineGame", 1, "vehicle-input hook"},
        FaultCase{"TickIsInGame", Entry::VehicleInput, "IsInGame", 1, "vehicle-input hook"},
        FaultCase{"TickGetGameEventAsServer", Entry::VehicleInput, "GetGameEventAsServer", 1, "vehicle-input hook"},
        FaultCase{"TickLoadGetCurrentMap", Entry::VehicleInput, "GetCurrentMap", 1, "vehicle-input hook", true},
        FaultCase{"TickLoadGetDataFolder", Entry::VehicleInput, "GetDataFolder", 1, "vehicle-input hook", true},
        FaultCase{"TickGetCars", Entry::VehicleInput, "GetCars", 1, "vehicle-input hook"},
        FaultCase{"TickCount", Entry::VehicleInput, "Count", 1, "vehicle-input hook"},
        FaultCase{"TickGet", Entry::VehicleInput, "Get", 1, "vehicle-input hook"},
        FaultCase{"TickGetTeamNum2", Entry::VehicleInput, "GetTeamNum2", 1, "vehicle-input hook"},
        FaultCase{"TickGetPRI", Entry::VehicleInput, "GetPRI", 1, "vehicle-input hook"},
        FaultCase{"TickGetLocation", Entry::VehicleInput, "GetLocation", 1, "vehicle-input hook"},
        FaultCase{"TickGetPlayerName", Entry::VehicleInput, "GetPlayerName", 1, "vehicle-input hook"},
        FaultCase{"TickDemolish2", Entry::VehicleInput, "Demolish2", 1, "vehicle-input hook"},
        // The team begin-play hook: the gate and the mask load.
        FaultCase{"BeginPlayIsInOnlineGame", Entry::TeamBeginPlay, "IsInOnlineGame", 1, "team begin-play hook"},
        FaultCase{"BeginPlayIsInGame", Entry::TeamBeginPlay, "IsInGame", 1, "team begin-play hook"},
        FaultCase{"BeginPlayGetGameEventAsServer", Entry::TeamBeginPlay, "GetGameEventAsServer", 1,
                  "team begin-play hook"},
        FaultCase{"BeginPlayGetCurrentMap", Entry::TeamBeginPlay, "GetCurrentMap", 1, "team begin-play hook"},
        FaultCase{"BeginPlayGetDataFolder", Entry::TeamBeginPlay, "GetDataFolder", 1, "team begin-play hook"},
        // The drawable: the camera and the canvas.
        FaultCase{"DrawGetCamera", Entry::Drawable, "GetCamera", 1, "drawable"},
        FaultCase{"DrawCameraGetFOV", Entry::Drawable, "Camera.GetFOV", 1, "drawable"},
        FaultCase{"DrawCameraGetLocation", Entry::Drawable, "Camera.GetLocation", 1, "drawable"},
        FaultCase{"DrawCameraGetRotation", Entry::Drawable, "Camera.GetRotation", 1, "drawable"},
        FaultCase{"DrawCanvasGetSize", Entry::Drawable, "Canvas.GetSize", 1, "drawable"},
        FaultCase{"DrawCanvasProjectF", Entry::Drawable, "Canvas.ProjectF", 1, "drawable"},
        FaultCase{"DrawCanvasSetColor", Entry::Drawable, "Canvas.SetColor", 1, "drawable"},
        FaultCase{"DrawCanvasDrawLine", Entry::Drawable, "Canvas.DrawLine", 1, "drawable"},
        FaultCase{"DrawCanvasDrawLineMidFrame", Entry::Drawable, "Canvas.DrawLine", 1000, "drawable"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// onUnload and the settings panel make no host call, so no host call can fail
// inside them: the panel draws with Dear ImGui on the context the host handed
// over, and unloading releases the plug-in's own mask and GDI+.
TEST(HostFault, UnloadAndThePanelMakeNoHostCall) {
    Armed p;
    p.world.AddCar(0, {100, -100, 17}, std::string("Ada"));
    p.Tick();  // a mask is loaded, a car demolished
    const auto calls = p.world.Calls();
    const auto lines = p.Lines();
    p.Panel().DrawFrame();
    p.Set("Hurt Blue", false);
    p.Set("Hurt Blue", true);
    EXPECT_EQ(p.world.Calls(), calls) << "the panel";
    p.host.Unload();
    EXPECT_EQ(p.world.Calls(), calls) << "unloading";
    EXPECT_EQ(p.Lines(), lines);
    EXPECT_TRUE(p.world.callbackErrors.empty());
}

// --- getPlugin when memory runs out ---------------------------------------------------------------
//
// This program replaces the global operator new and delete with forms that can
// be told to fail the nth allocation from now. The plug-in library asks the
// dynamic linker for operator new like any other symbol, and the program's own
// definition comes first, so its `new Fendrake()` lands here.
//
// Under AddressSanitizer this is the clean form: the replacements allocate
// with malloc and free with free, which ASan intercepts, so every block is
// still checked (bounds, use after free, leaks), and both halves of the pair
// are replaced together, so ASan never frees through its own operator delete
// a block that its operator new did not make (that would be an
// alloc-dealloc-mismatch report). What it cannot do is fail one chosen
// allocation: ASAN_OPTIONS=allocator_may_return_null=1 only makes ASan return
// null for a request too large to serve, and a request that large is not the
// small object getPlugin makes.
//
// The Windows build links the C++ runtime statically into each module: the
// DLL's operator new is its own, so a program cannot reach it there.

namespace {
std::atomic<long> allocationsBeforeFailure{-1};  // -1: none fails; n: the (n+1)th from now fails, once
std::atomic<int> allocationsFailed{0};

void* Allocate(std::size_t size) noexcept {
    const long left = allocationsBeforeFailure.load(std::memory_order_relaxed);
    if (left >= 0) {
        allocationsBeforeFailure.store(left - 1, std::memory_order_relaxed);
        if (left == 0) {
            allocationsFailed.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

TEST(EntryPoints, GetPluginOutOfMemoryHandsTheHostAnEmptyHandle) {
#if defined(_WIN32)
    GTEST_SKIP() << "the plug-in DLL has its own operator new, out of this program's reach";
#else
    sim::World world;
    sim::PluginHost host(world);
    host.Open(PluginPath());
    // Each allocation that getPlugin makes fails in turn, until one call makes
    // no allocation that could fail: that call created the plug-in.
    int failedCalls = 0;
    bool created = false;
    for (long n = 0; n < 32 && !created; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n + 1) + " fails");
        const int failedBefore = allocationsFailed.load();
        bool threw = false;
        sim::PluginHandle* handle = nullptr;
        allocationsBeforeFailure.store(n);
        try {
            handle = host.CallGetPlugin();
        } catch (...) {
            threw = true;
        }
        allocationsBeforeFailure.store(-1);
        EXPECT_FALSE(threw);
        ASSERT_NE(handle, nullptr) << "the host always gets the handle's address";
        if (allocationsFailed.load() == failedBefore) {
            created = true;
            EXPECT_TRUE(*handle);
        } else {
            ++failedCalls;
            EXPECT_FALSE(*handle) << "an empty handle: no plug-in";
        }
    }
    RecordProperty("failedCalls", failedCalls);
    EXPECT_GE(failedCalls, 1) << "the plug-in's allocation reached this program's operator new";
    EXPECT_TRUE(created) << "a later getPlugin works";
    host.CallDeleteMe();
    host.Close();

    // And the library loads and works as ever.
    host.Load(PluginPath());
    ASSERT_NE(host.settings, nullptr);
    EXPECT_EQ(world.hooks.size(), 2u);
    host.Unload();
    EXPECT_TRUE(world.console.lines.empty());
#endif
}
