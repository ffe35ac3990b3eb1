/*
 * Builds one JSON object from a scenario, its match report and the list of written files, and
 * returns it as indented text. The object type keeps fields in the order they are added, so the
 * order of the assignments is the order in the output. Each list is filled in a local array and
 * then moved into the root.
 */
#include "Report.h"

#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <map>

namespace sim {

namespace {
using Json = nlohmann::ordered_json;

// A missing name becomes JSON null, so that a reader can tell it from an empty name.
Json PlayerOf(const std::optional<std::string>& player) { return player ? Json(*player) : Json(nullptr); }
}  // namespace

std::map<int, int> DemolitionsByTeam(const MatchReport& report) {
    std::map<int, int> byTeam;
    // A team's sum starts at 0 when first met, so a team without demolitions is still listed: cars
    // of team 0 with 2 and 1 and a car of team 1 with 0 give {0: 3, 1: 0}.
    for (const CarResult& car : report.cars) byTeam[car.team] += car.demolitions;
    return byTeam;
}

std::string ReportJson(const Scenario& s, const MatchReport& report, const std::vector<std::string>& files) {
    Json root;
    root["scenario"] = {{"name", s.name},
                        {"map", s.map},
                        {"match", MatchName(s.match)},
                        {"dataFolder", fendrake::text::Utf8Of(s.dataFolder)},
                        {"ticksPerSecond", s.ticksPerSecond},
                        {"seconds", s.seconds},
                        {"ticks", s.TickCount()}};
    root["settings"] = report.settingsPanel.empty() ? Json(nullptr) : Json(report.settingsPanel);

    // Made an array from the start, so that a match without demolitions gives [] and not null.
    Json demolitions = Json::array();
    for (const DemolitionResult& d : report.demolitions) {
        // d.car is an index into report.cars; at() throws when it is out of range.
        const CarResult& car = report.cars.at(d.car);
        demolitions.push_back(
            {{"tick", d.tick}, {"time", d.time}, {"car", d.car}, {"player", PlayerOf(car.player)}, {"team", car.team}});
    }
    root["demolitions"] = std::move(demolitions);
    Json teams = Json::object();
    // JSON keys are text, so the team number is converted. The map yields teams in numeric order,
    // 2 before 10.
    for (const auto& [team, count] : DemolitionsByTeam(report)) teams[std::to_string(team)] = count;
    root["demolitionsByTeam"] = std::move(teams);

    Json cars = Json::array();
    for (const CarResult& car : report.cars)
        cars.push_back({{"label", car.label},
                        {"player", PlayerOf(car.player)},
                        {"team", car.team},
                        {"demolitions", car.demolitions}});
    root["cars"] = std::move(cars);

    Json frames = Json::array();
    for (const FrameSummary& f : report.frames)
        frames.push_back({{"index", f.index},
                          {"tick", f.tick},
                          {"time", f.time},
                          {"strokes", f.strokes},
                          {"colours", f.colors},
                          {"console", f.console}});
    root["frames"] = std::move(frames);

    root["files"] = files;

    Json errors = Json::array();
    for (const CallbackError& e : report.callbackErrors)
        errors.push_back({{"time", e.time}, {"where", e.where}, {"what", e.what}});
    root["errors"] = std::move(errors);

    Json console = Json::array();
    for (const ConsoleLine& line : report.console) console.push_back({{"time", line.time}, {"text", line.text}});
    root["console"] = std::move(console);

    // Text outside ASCII stays as UTF-8. With the library's default handler, one invalid byte in a
    // console line would throw and lose the whole report.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace sim
