/*
 * Plays a scenario through RunMatch with a copy of the caller's observer, wrapping its line hook,
 * and its frame hook when draw records are wanted, so that output is gathered while the caller's
 * own hooks still run. The report that comes back can then be turned into an indented text
 * summary. Console text is gathered as written; Shown is applied only where text is formatted for
 * display.
 */
#include "Play.h"

#include "DrawRecords.h"
#include "Report.h"
#include "Shown.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <utility>

namespace sim {

using fendrake::text::Shown;

std::string Seconds(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", time);
    return text;
}

// Padding the time to six characters lines up stamps below 1000 seconds: 7.5 gives "[  7.50s] ".
std::string StampedLine(double time, const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%6.2fs] ", time);
    return stamp + Shown(line);
}

void PlayScenario(const Scenario& scenario, const std::filesystem::path& plugin, Played& played,
                  const MatchObserver& observer, const DrawRecordSink& draws) {
    // Hooks that are not replaced below keep working through this copy.
    MatchObserver kept = observer;
    // The line is stored before the observer runs, so it is kept even if the observer throws.
    kept.onLine = [&played, &observer](double time, const std::string& line) {
        played.console += line;
        played.console += '\n';
        if (observer.onLine) observer.onLine(time, line);
    };
    // Without a sink the caller's own frame hook stays in place. The buffer lives in the hook, so
    // its memory is reused, and it is cleared so that a frame's records hold none from earlier
    // frames.
    if (draws)
        kept.onFrame = [&observer, &draws, records = std::string()](const DrawnFrame& frame) mutable {
            if (observer.onFrame) observer.onFrame(frame);
            records.clear();
            AppendDrawRecords(records, frame);
            draws(records);
        };
    // Assigned only when the match returns; if it throws, the console text gathered so far remains
    // in played.
    played.report = RunMatch(scenario, plugin, kept);
}

std::string SummaryText(const MatchReport& report, const std::vector<std::string>& written) {
    std::ostringstream out;
    out << "summary:\n";
    const std::map<int, int> byTeam = DemolitionsByTeam(report);
    int total = 0;
    for (const auto& [team, count] : byTeam) total += count;
    out << "  demolitions: " << total << '\n';
    // The team is an 8-bit integer, which a stream would print as a character without the cast.
    for (const CarResult& car : report.cars)
        out << "    " << Shown(car.label) << " (team " << int(car.team) << "): " << car.demolitions << '\n';
    out << "  demolitions by team:";
    if (byTeam.empty()) out << " none";
    // Each entry starts with its own line break, so " none" can share the heading's line and the
    // next heading ends either form.
    for (const auto& [team, count] : byTeam) out << "\n    team " << team << ": " << count;
    out << "\n  frames drawn: " << report.frames.size() << '\n';
    for (const FrameSummary& frame : report.frames)
        out << "    frame " << frame.index << " at " << Seconds(frame.time) << ": " << frame.strokes << " strokes, "
            << frame.colors << " colours\n";
    out << "  files written: " << written.size() << '\n';
    for (const std::string& file : written) out << "    " << Shown(file) << '\n';
    out << "  errors caught by the host: " << report.callbackErrors.size() << '\n';
    for (const CallbackError& e : report.callbackErrors)
        out << "    at " << Seconds(e.time) << " in " << Shown(e.where) << ": " << Shown(e.what) << '\n';
    return std::move(out).str();
}

}  // namespace sim
