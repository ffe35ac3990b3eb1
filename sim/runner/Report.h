#pragma once
// The summary of a played match as JSON, for programs: what `tarvex-sim run
// --report FILE.json` writes. docs/scenarios.md describes its fields.

#include "Match.h"
#include "Scenario.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

// The report of a match played from `scenario`, with the files written for it
// (the report's own file among them when it is one). Text that is not valid
// UTF-8 has its bad bytes replaced by U+FFFD.
// Demolitions of each team that has cars, by team number.
std::map<int, int> DemolitionsByTeam(const MatchReport& report);

std::string ReportJson(const Scenario& scenario, const MatchReport& report, const std::vector<std::string>& files);

}  // namespace sim
