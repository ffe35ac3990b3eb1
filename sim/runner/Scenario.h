#pragma once
// A scenario for the stand-in host: the world a match starts in, how its cars
// move, the settings wanted before the start and when frames are drawn.

#include "InputError.h"
#include "World.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// A scenario that cannot be used; the message names the file and the field.
using ScenarioError = fendrake::InputError;

// What a scenario may ask of the stand-in: what a match and a screen can
// have, and no more than it can play in reasonable time and memory.
struct ScenarioLimits {
    static constexpr std::uintmax_t kFileBytes = 4u << 20;  // 4 MiB of JSON
    static constexpr std::size_t kDepth = 16;               // arrays and objects in each other (a scenario needs 6)
    static constexpr std::size_t kCars = 64;
    static constexpr std::size_t kFrames = 600;  // ten seconds at 60 frames a second
    static constexpr int kCanvasWidth = 7680;    // an 8K screen
    static constexpr int kCanvasHeight = 4320;
    static constexpr long long kTicks = 432'000;  // an hour at 120 ticks a second
};

struct CarSpec {
    std::optional<std::string> player;  // no value: no player record
    std::uint8_t team = 0;
    std::vector<PathPoint> path;  // never empty; times never decrease
};

struct Scenario {
    std::string name;  // for reports: the file, or "built-in"
    std::string map = "UtopiaStadium_P";
    Match match = Match::Local;
    std::filesystem::path dataFolder;  // absolute, lexically normal
    int ticksPerSecond = 120;
    double seconds = 10.0;
    double respawnSeconds = 3.0;
    // Wanted check-box states, in the file's order.
    std::vector<std::pair<std::string, bool>> settings;
    std::vector<CarSpec> cars;
    std::optional<Camera> camera;
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    std::vector<double> frames;  // seconds from the start

    // seconds * ticksPerSecond, rounded half away from zero.
    long long TickCount() const;
};

// The text of a scenario file: a regular file of at most ScenarioLimits::kFileBytes,
// opened without waiting (a FIFO or a device is refused, never read).
std::string ReadScenarioFile(const std::filesystem::path& file);
// Reads a scenario file; fields it leaves out take their defaults, and a
// relative data folder is taken from the file's own folder.
Scenario LoadScenario(const std::filesystem::path& file);
// Parses scenario text; `name` is used in messages, `folder` resolves the data folder.
Scenario ParseScenario(const std::string& text, const std::string& name, const std::filesystem::path& folder);
// The scenario run when none is given: scenarios/builtin.json as it was when
// this host was built, its data folder the repository's root (the sample mask).
Scenario BuiltinScenario();

// Rounds half away from zero, the rounding used for every tick number.
long long RoundTicks(double ticks);

const char* MatchName(Match match);

}  // namespace sim
