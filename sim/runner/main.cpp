// tarvex-sim: loads a plug-in library like the host does, plays a simulated
// match from a scenario and reports what the plug-in did.
//
// Standard output: console lines with the match time in front ("[  5.00s] ...");
// lines of the host's own never begin with "[".
// Exit status: 0 done; 1 bad input, a plug-in that cannot be loaded or a file
// that cannot be written; 2 the match ran but the host had to catch errors
// that left the plug-in's callbacks.

#include "DrawRecords.h"
#include "Entry.h"
#include "FieldRecording.h"
#include "Match.h"
#include "Picture.h"
#include "PluginHost.h"
#include "Report.h"
#include "Scenario.h"
#include "MaskRules.h"
#include "Outputs.h"
#include "Shown.h"
#include "Utf8.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fendrake::text::Shown;

constexpr int kExitError = 1;
constexpr int kExitCallbackErrors = 2;

std::string Seconds(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", time);
    return text;
}

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Stamp(double time) {
    char text[32];
    std::snprintf(text, sizeof text, "[%6.2fs] ", time);
    return text;
}

struct Options {
    std::string scenario;
    std::string plugin = fendrake::text::Utf8Of(sim::DefaultPluginPath());
    std::string console;
    std::string draws;
    std::string png;
    std::string report;
    std::string field;
};

int Run(const Options& options) {
    const sim::Scenario scenario = options.scenario.empty()
                                       ? sim::BuiltinScenario()
                                       : sim::LoadScenario(fendrake::text::PathFromUtf8(options.scenario));

    // Every output is checked before the match, so that a wrong path costs no
    // run and no output can be a file the run reads or another output.
    using fendrake::text::PathFromUtf8;
    fendrake::outputs::Outputs outputs;
    if (!options.scenario.empty()) outputs.Input(PathFromUtf8(options.scenario));
    outputs.Input(PathFromUtf8(options.plugin));
    outputs.Input(fendrake::MaskPathIn(scenario.dataFolder));
    std::optional<std::size_t> consoleFile, drawsFile, reportFile, fieldFile;
    if (!options.console.empty()) consoleFile = outputs.Add(PathFromUtf8(options.console), "--console");
    if (!options.draws.empty()) drawsFile = outputs.Add(PathFromUtf8(options.draws), "--draws");
    if (!options.report.empty()) reportFile = outputs.Add(PathFromUtf8(options.report), "--report");
    if (!options.field.empty()) fieldFile = outputs.Add(PathFromUtf8(options.field), "--field");
    auto pngName = [&](std::size_t index) { return options.png + "-" + std::to_string(index) + ".png"; };
    std::vector<std::size_t> pngFiles;
    if (!options.png.empty())
        for (std::size_t i = 0; i < scenario.frames.size(); ++i)
            pngFiles.push_back(outputs.Add(PathFromUtf8(pngName(i)), "--png"));
    std::optional<std::ofstream> draws;
    if (drawsFile) {
        draws.emplace(outputs.Temporary(*drawsFile), std::ios::binary | std::ios::trunc);
        if (!*draws) throw std::runtime_error("--draws: cannot write " + options.draws + ": " + std::strerror(errno));
    }
    if (fieldFile) outputs.Temporary(*fieldFile);  // a folder that is not there fails here, before the match
    std::vector<std::string> written;

    std::cout << "scenario: " << Shown(scenario.name) << " (map " << Shown(scenario.map) << ", "
              << sim::MatchName(scenario.match) << " match, " << scenario.seconds << " s at " << scenario.ticksPerSecond
              << " ticks a second, " << Count(scenario.cars.size(), "car", "cars") << ", "
              << Count(scenario.frames.size(), "frame", "frames") << ")\n"
              << "data folder: " << Shown(fendrake::text::Utf8Of(scenario.dataFolder)) << "\n"
              << "plug-in: " << Shown(options.plugin) << "\n";

    sim::MatchObserver observer;
    observer.onLine = [](double time, const std::string& line) { std::cout << Stamp(time) << Shown(line) << '\n'; };
    observer.onSettings = [](const std::string& panel) { std::cout << "settings: " << Shown(panel) << '\n'; };
    observer.onCallbackError = [](const sim::CallbackError& error) {
        std::cout << "error caught by the host at " << Seconds(error.time) << " in " << Shown(error.where) << ": "
                  << Shown(error.what) << '\n';
    };
    std::string records;
    observer.onFrame = [&](const sim::DrawnFrame& frame) {
        std::cout << "frame " << frame.index << " drawn at " << Seconds(frame.time) << ": " << frame.strokes
                  << " strokes, " << frame.colors << " colours\n";
        if (draws) {
            records.clear();
            sim::AppendDrawRecords(records, frame);
            draws->write(records.data(), std::streamsize(records.size()));
        }
        if (!options.png.empty()) {
            const std::size_t index = std::size_t(frame.index);
            while (pngFiles.size() <= index)
                pngFiles.push_back(outputs.Add(PathFromUtf8(pngName(pngFiles.size())), "--png"));
            sim::WriteFramePicture(frame, outputs.Temporary(pngFiles[index]));
            written.push_back(pngName(index));
        }
    };

    sim::FieldRecording field;
    if (fieldFile) field.Attach(observer, scenario);

    const sim::MatchReport report = sim::RunMatch(scenario, PathFromUtf8(options.plugin), observer);

    // The console's record is kept even when a later output fails: it tells
    // what happened. Everything else is put in place only when all is written.
    if (consoleFile) {
        std::string lines;
        for (const sim::ConsoleLine& line : report.console) lines += line.text + '\n';
        outputs.Write(*consoleFile, lines.data(), lines.size());
        written.insert(written.begin(), options.console);
    }
    try {
        if (fieldFile) {
            sim::WriteFieldPicture(scenario, field, outputs.Temporary(*fieldFile));
            written.push_back(options.field);
        }
        if (draws) {
            draws->close();
            if (!*draws)
                throw std::runtime_error("--draws: cannot write " + options.draws + ": the disk refused the data");
            written.insert(written.begin() + (consoleFile ? 1 : 0), options.draws);
        }
        if (reportFile) {
            written.push_back(options.report);
            const std::string json = sim::ReportJson(scenario, report, written);
            outputs.Write(*reportFile, json.data(), json.size());
        }
        outputs.Commit();
    } catch (...) {
        if (consoleFile) outputs.Commit(*consoleFile);
        throw;
    }

    std::cout << "summary:\n";
    const std::map<int, int> byTeam = sim::DemolitionsByTeam(report);
    int total = 0;
    for (const auto& [team, count] : byTeam) total += count;
    std::cout << "  demolitions: " << total << '\n';
    for (const sim::CarResult& car : report.cars)
        std::cout << "    " << Shown(car.label) << " (team " << int(car.team) << "): " << car.demolitions << '\n';
    std::cout << "  demolitions by team:";
    if (byTeam.empty()) std::cout << " none";
    for (const auto& [team, count] : byTeam) std::cout << "\n    team " << team << ": " << count;
    std::cout << "\n  frames drawn: " << report.frames.size() << '\n';
    for (const sim::FrameSummary& frame : report.frames)
        std::cout << "    frame " << frame.index << " at " << Seconds(frame.time) << ": " << frame.strokes
                  << " strokes, " << frame.colors << " colours\n";
    std::cout << "  files written: " << written.size() << '\n';
    for (const std::string& file : written) std::cout << "    " << Shown(file) << '\n';
    std::cout << "  errors caught by the host: " << report.callbackErrors.size() << '\n';
    for (const sim::CallbackError& e : report.callbackErrors)
        std::cout << "    at " << Seconds(e.time) << " in " << Shown(e.where) << ": " << Shown(e.what) << '\n';
    std::cout.flush();

    if (!report.callbackErrors.empty()) {
        std::cerr << "tarvex-sim: the host caught " << report.callbackErrors.size()
                  << " errors that left the plug-in's callbacks\n";
        return kExitCallbackErrors;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The stand-in host: loads a plug-in library and plays simulated matches against it."};
    app.name("tarvex-sim");
    app.require_subcommand(1);
    // Paths may start with a slash; none of them is an option.
    app.allow_windows_style_options(false);

    Options options;
    CLI::App* run = app.add_subcommand(
        "run", "Play a scenario (the built-in one when none is given) and report what the plug-in did.");
    run->add_option("scenario", options.scenario, "Scenario file (JSON); paths in it are relative to its folder")
        ->type_name("SCENARIO.json");
    run->add_option("--plugin", options.plugin, "Plug-in library to load")->type_name("PATH")->capture_default_str();
    run->add_option("--console", options.console, "Write the console's lines, exactly as written, to FILE")
        ->type_name("FILE");
    run->add_option("--draws", options.draws, "Write every canvas call of every drawn frame to FILE as JSON lines")
        ->type_name("FILE");
    run->add_option("--png", options.png,
                    "Write each drawn frame as the picture PREFIX-N.png, with a key to the strokes' colours")
        ->type_name("PREFIX");
    run->add_option("--report", options.report,
                    "Write the summary (demolitions, cars, frames, files written, errors caught) to FILE as JSON")
        ->type_name("FILE.json");
    run->add_option("--field", options.field,
                    "Write the whole field from above as the PNG FILE: the mask's zones, each car's track with "
                    "its player's name, each demolition with the player's name, and a caption with the map, "
                    "the legend and a scale bar")
        ->type_name("FILE");
    run->footer(
        "Exit status: 0 done; 1 bad input, a plug-in that cannot be loaded or a file that cannot be written;\n"
        "2 the match ran, but errors left the plug-in's callbacks and the host caught them.");

    return fendrake::program::RunCommandLine(
        app, argc, argv, {"tarvex-sim: error: ", kExitError, [](const std::string& text) { return Shown(text); }},
        [&] { return Run(options); });
}
