#pragma once
// Plays a scenario as a local match against a loaded plug-in library, the way
// the game and the host would call it, one tick at a time.

#include "Scenario.h"
#include "World.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A car's place on a drawn frame.
struct CarMark {
    std::string label;
    std::uint8_t team = 0;
    Vector2F at;
};

// One frame as the plug-in drew it. Only valid during the observer's call:
// the canvas is cleared for the next frame.
struct DrawnFrame {
    int index = 0;  // in the order drawn
    long long tick = 0;
    double time = 0.0;
    int width = 0;
    int height = 0;
    const std::vector<CanvasOp>* ops = nullptr;
    std::vector<CarMark> cars;  // cars on the field in front of the camera; none without a camera
    std::size_t strokes = 0;
    std::size_t colors = 0;
};

struct MatchObserver {
    // Each console line as the plug-in writes it, with the match time.
    std::function<void(double time, const std::string& line)> onLine;
    // The settings panel's state once the scenario's settings are clicked.
    std::function<void(const std::string& panel)> onSettings;
    std::function<void(const DrawnFrame& frame)> onFrame;
    // Where each car on the field stands once a tick has moved it; cars by
    // their place in the scenario.
    std::function<void(double time, std::size_t car, const Vector& at)> onCarMoved;
    // A car demolished, where it stood.
    std::function<void(double time, std::size_t car, const Vector& at)> onDemolished;
    // An error that left a plug-in callback and was caught by the host.
    std::function<void(const CallbackError& error)> onCallbackError;
};

struct CarResult {
    std::string label;
    std::uint8_t team = 0;
    std::optional<std::string> player;  // no value: no player record
    int demolitions = 0;
};

struct DemolitionResult {
    std::size_t car = 0;  // index in the scenario's cars
    long long tick = 0;
    double time = 0.0;
};

struct FrameSummary {
    int index = 0;
    long long tick = 0;
    double time = 0.0;
    std::size_t strokes = 0;
    std::size_t colors = 0;
    std::vector<std::string> console;  // the lines written while the frame was drawn
};

struct ConsoleLine {
    double time = 0.0;
    std::string text;
};

struct MatchReport {
    std::string settingsPanel;                  // empty when the plug-in has no settings window
    std::vector<ConsoleLine> console;           // every line as written, with its time
    std::vector<CarResult> cars;                // in the scenario's order
    std::vector<DemolitionResult> demolitions;  // in the order they happened
    std::vector<FrameSummary> frames;
    std::vector<CallbackError> callbackErrors;  // each with its time
};

// Loads the library (PluginLoadError when it cannot), clicks the settings,
// plays the match, unloads. Throws ScenarioError for settings the panel
// cannot show.
MatchReport RunMatch(const Scenario& scenario, const std::filesystem::path& plugin, const MatchObserver& observer);

}  // namespace sim
