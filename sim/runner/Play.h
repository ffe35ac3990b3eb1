#pragma once
// A scenario played as `tarvex-sim run` plays it, with what the run shows of
// it: the console's text as `--console` writes it, each frame's draw records
// as `--draws` writes them, and the summary it prints. tarvex-sim and the
// editor's module both play through here, so that the page's match is the
// command's, byte for byte.

#include "Match.h"
#include "Scenario.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sim {

// Where each drawn frame's records go, as they are made; it throws to stop the match.
using DrawRecordSink = std::function<void(const std::string& records)>;

struct Played {
    // Every console line with its newline, kept as the lines come, so that a
    // match that fails part way leaves those written so far.
    std::string console;
    MatchReport report;  // once the match has ended
};

// Plays the scenario against the plug-in library, as RunMatch does, into
// `played`; `observer` sees the match as well, and `draws`, when given, takes
// each frame's draw records. Throws what RunMatch, the observer or the sink throws.
void PlayScenario(const Scenario& scenario, const std::filesystem::path& plugin, Played& played,
                  const MatchObserver& observer = {}, const DrawRecordSink& draws = {});

// A time of the match as the run prints it: "5.00s".
std::string Seconds(double time);

// A console line as the run prints it, with its time: "[  3.12s] Ada is not allowed, DEMOING".
std::string StampedLine(double time, const std::string& line);

// The summary that tarvex-sim prints after the match, with the files it wrote.
std::string SummaryText(const MatchReport& report, const std::vector<std::string>& written);

}  // namespace sim
