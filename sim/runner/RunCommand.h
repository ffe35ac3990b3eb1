#pragma once
// tarvex-sim's `run`: a scenario played on a plug-in library, its lines and
// summary printed, and the files asked for written.

#include <string>

namespace sim {

// What `tarvex-sim run` was given; an empty path is an output not asked for.
struct RunOptions {
    std::string scenario;  // empty: the built-in scenario
    std::string plugin;
    std::string console;
    std::string draws;
    std::string png;
    std::string report;
    std::string field;
    bool allowSharedFolder = false;
};

inline constexpr int kExitError = 1;
inline constexpr int kExitCallbackErrors = 2;

// Plays the match and returns the exit status; throws InputError or
// std::runtime_error with one line for bad input, a plug-in that cannot be
// loaded or an output that cannot be written. When the run fails once the
// match has begun, the console lines so far are still put in the --console
// file, and nothing else is.
int RunScenario(const RunOptions& options);

}  // namespace sim
