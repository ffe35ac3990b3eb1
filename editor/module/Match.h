// A scenario played in the page as `tarvex-sim run` plays it: its files put
// in the module's own file system, the stand-in host's match played on the
// plug-in linked into the module, and what the run writes of it.

#pragma once

#include "Outcome.h"

#include <cstddef>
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

}  // namespace fendrake::editor
