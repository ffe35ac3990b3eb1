// A scenario played in the page as `tarvex-sim run` plays it: its files put
// in the module's own file system, the stand-in host's match played on the
// plug-in linked into the module, and what the run writes of it.

#pragma once

#include "Outcome.h"

#include "World.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fendrake::editor {

// A file beside the scenario: its path from the scenario file's folder, as the
// scenario's dataFolder is taken, and its bytes.
struct ScenarioFile {
    std::string path;
    std::string bytes;
};

// What `tarvex-sim run SCENARIO --console FILE --draws FILE` writes and the
// summary it prints, with no files written.
struct PlayedScenario {
    std::string console;
    std::string draws;
    std::string summary;
};

// Where a scenario's files are placed, and its name there, unless the page says otherwise.
inline constexpr const char* kScenarioFolder = "/scenario";
inline constexpr const char* kScenarioName = "scenario.json";

// The draw records one play may make in the page, which keeps them whole in
// its memory; a file of them is read back by a program as easily.
inline constexpr std::size_t kPageDrawBytes = std::size_t{256} << 20;

// Places the files, and the scenario's text as the file `name`, under the
// absolute path `folder`, plays the scenario to its end and takes the files
// away again. Refused with tarvex-sim's message when the scenario is, or when
// a file's path leaves no file under the folder or its draw records pass
// kPageDrawBytes.
Outcome<PlayedScenario> PlayScenarioText(const std::string& text, const std::vector<ScenarioFile>& files,
                                         const std::string& folder, const std::string& name);

// A match as the page's Play panel shows it: what happened at which tick, so
// that any moment of it is a lookup. Ticks are the host's: tick n is at time
// n / ticksPerSecond.
struct TimedLine {
    long long tick = 0;
    double time = 0.0;
    std::string text;  // as tarvex-sim prints it, time first
};
struct TimedDemolition {
    std::size_t car = 0;  // by its place in the scenario
    long long tick = 0;
    double time = 0.0;
    ::Vector at;
};
// A car off the field: demolished in tick `from`, seen on the field again
// from tick `back` (the match's tick count when it never was).
struct OffField {
    std::size_t car = 0;
    long long from = 0;
    long long back = 0;
};
struct Timeline {
    long long ticks = 0;
    int ticksPerSecond = 0;
    std::vector<TimedLine> lines;
    std::vector<TimedDemolition> demolitions;
    std::vector<OffField> offField;  // in the order the cars came back
    std::string summary;             // once the match has ended
    long long played = 0;            // ticks played so far
};

// Told of the match as it is played, every so many ticks and once at its end;
// it throws to stop the match.
using TimelineSink = std::function<void(const Timeline& sofar)>;

// Plays the scenario as PlayScenarioText does, into a timeline; `sink`, when
// given, sees it grow every `every` ticks.
Outcome<Timeline> PlayTimeline(const std::string& text, const std::vector<ScenarioFile>& files,
                               const std::string& folder, const std::string& name, long long every = 0,
                               const TimelineSink& sink = {});

}  // namespace fendrake::editor
