#pragma once
// A fresh stand-in host with the built plug-in library loaded, and temporary
// folders for picture files.

#include "Bmp.h"
#include "PluginHost.h"
#include "SettingsWindow.h"
#include "World.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fendrake::test {

// Whether the hooks that tests drive through the environment are compiled in
// (FENDRAKE_TEST_HOOKS, on in the test presets); a test that needs one skips
// elsewhere with kNeedsTestHooks and the hook's name.
#if defined(FENDRAKE_TEST_HOOKS)
inline constexpr bool kTestHooks = true;
#else
inline constexpr bool kTestHooks = false;
#endif
inline constexpr char kNeedsTestHooks[] = "built without -DFENDRAKE_TEST_HOOKS=ON, so there is no hook ";

// The plug-in library under test: $FENDRAKE_PLUGIN, else the one this build made.
std::filesystem::path PluginPath();
// A library of the build beside the plug-in, by its base name ("pluginsdk").
std::filesystem::path LibraryBesidePlugin(const std::string& name);

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A file's whole content as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A path as the plug-in logs it: forward slashes, the name in UTF-8.
std::string ShownPath(const std::filesystem::path& path);

#if !defined(_WIN32)
}  // namespace fendrake::test
#  include <sys/resource.h>
#  include <sys/types.h>
namespace fendrake::test {
#endif

// A built program run to its end: its exit code (128 and the signal's number
// when a signal ended it) and what it wrote to its standard output and error.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::uint64_t peakBytes = 0;  // the most memory it held at once, as the system counts it; 0 where it does not
};

// How a program is run beyond its arguments.
struct RunSettings {
    // A run that outlasts this (a read waiting on a FIFO, say) is killed, and fails the test.
    std::chrono::seconds limit = std::chrono::seconds(120);
    // Started by the command interpreter (sh -c; cmd /c on Windows), as a
    // user's shell starts it, rather than by the system alone. Under Wine a
    // start of cmd now and then fails, or finds no program where there is one,
    // before the program runs; such a start is tried again.
    bool throughInterpreter = false;
#if !defined(_WIN32)
    // The output (its option, "-o") whose writer stops itself right after
    // making its temporary file (FENDRAKE_OUTPUT_PAUSE; test hooks only):
    // then `whilePaused` changes the folder under it, and the program goes on
    // unless it returns false, which kills it there. A run that never pauses
    // fails the test. `whilePaused` is asked too when a program stops itself
    // by another hook.
    const char* pause = nullptr;
    std::function<bool(pid_t)> whilePaused;
    std::optional<rlim_t> fileLimit;       // the program's largest file (RLIMIT_FSIZE)
    std::vector<std::string> environment;  // NAME=VALUE, beside or in place of this process's
#endif
};

// Runs a built program, args[0], with its standard output and error in files
// of `scratch`, each run its own: under Wine the handles of a program that has
// just ended can still be open, and a next run's redirection to the same file
// would fail ("Sharing violation.").
ProgramRun RunProgram(std::vector<std::string> args, const std::filesystem::path& scratch,
                      const RunSettings& settings = {});

// The mask file's place under a data folder.
std::filesystem::path MaskPathIn(const std::filesystem::path& dataFolder);

// Writes a mask picture at its place under a data folder.
void WriteMask(const std::filesystem::path& dataFolder, const BmpPicture& picture, const BmpOptions& options = {});
// A picture of one colour.
BmpPicture Filled(int width, int height, std::uint32_t argb);

// A host with the plug-in loaded into a local match on the day stadium map,
// with an empty data folder of its own.
class LoadedPlugin {
public:
    LoadedPlugin();
    ~LoadedPlugin();

    TempDir data;
    void WriteMask(const BmpPicture& picture, const BmpOptions& options = {}) {
        test::WriteMask(data.path(), picture, options);
    }
    std::filesystem::path MaskPath() const { return MaskPathIn(data.path()); }
    // Runs ticks until no car is demolished any more, at most `limit` of them.
    void TickUntilSettled(int limit = 64);
    // Lines that report an error the plug-in caught.
    std::vector<std::string> ErrorLines();

    sim::World world;
    sim::PluginHost host{world};

    sim::SettingsWindow& Panel();
    void Enable(bool on = true);
    void Set(const std::string& label, bool ticked);
    int Tick() { return world.FireEvent(Tarvex::Events::kVehicleInput); }
    int BeginPlay() { return world.FireEvent(Tarvex::Events::kTeamBeginPlay); }
    std::vector<std::string>& Lines() { return world.console.lines; }
    long long Calls(const std::string& operation) {
        const auto calls = world.Calls();
        const auto found = calls.find(operation);
        return found == calls.end() ? 0 : found->second;
    }

private:
    std::unique_ptr<sim::SettingsWindow> panel_;
};

}  // namespace fendrake::test
