#include "RunCommand.h"

#include "DrawRecords.h"
#include "FieldRecording.h"
#include "MaskRules.h"
#include "Match.h"
#include "Outputs.h"
#include "Picture.h"
#include "PluginHost.h"
#include "Report.h"
#include "Scenario.h"
#include "Shown.h"
#include "Utf8.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {
namespace {

using fendrake::text::PathFromUtf8;
using fendrake::text::Shown;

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

void PrintSummary(const MatchReport& report, const std::vector<std::string>& written) {
    std::cout << "summary:\n";
    const std::map<int, int> byTeam = DemolitionsByTeam(report);
    int total = 0;
    for (const auto& [team, count] : byTeam) total += count;
    std::cout << "  demolitions: " << total << '\n';
    for (const CarResult& car : report.cars)
        std::cout << "    " << Shown(car.label) << " (team " << int(car.team) << "): " << car.demolitions << '\n';
    std::cout << "  demolitions by team:";
    if (byTeam.empty()) std::cout << " none";
    for (const auto& [team, count] : byTeam) std::cout << "\n    team " << team << ": " << count;
    std::cout << "\n  frames drawn: " << report.frames.size() << '\n';
    for (const FrameSummary& frame : report.frames)
        std::cout << "    frame " << frame.index << " at " << Seconds(frame.time) << ": " << frame.strokes
                  << " strokes, " << frame.colors << " colours\n";
    std::cout << "  files written: " << written.size() << '\n';
    for (const std::string& file : written) std::cout << "    " << Shown(file) << '\n';
    std::cout << "  errors caught by the host: " << report.callbackErrors.size() << '\n';
    for (const CallbackError& e : report.callbackErrors)
        std::cout << "    at " << Seconds(e.time) << " in " << Shown(e.where) << ": " << Shown(e.what) << '\n';
    std::cout.flush();
}

}  // namespace

int RunScenario(const RunOptions& options) {
    const Scenario scenario =
        options.scenario.empty() ? BuiltinScenario() : LoadScenario(PathFromUtf8(options.scenario));

    // Every output is checked before the match, so that a wrong path costs no
    // run and no output can be a file the run reads or another output.
    fendrake::outputs::Outputs outputs;
    if (options.allowSharedFolder) outputs.AllowSharedFolders();
    if (!options.scenario.empty()) outputs.Input(PathFromUtf8(options.scenario));
    const std::filesystem::path plugin = PluginLibraryPath(PathFromUtf8(options.plugin));
    outputs.Input(plugin);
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
    // Files written during or after the match are made now: a folder that
    // cannot take them fails before the match, and each is held from the start.
    if (drawsFile) outputs.Open(*drawsFile);
    if (fieldFile) outputs.Open(*fieldFile);
    std::vector<std::string> written;

    std::cout << "scenario: " << Shown(scenario.name) << " (map " << Shown(scenario.map) << ", "
              << MatchName(scenario.match) << " match, " << scenario.seconds << " s at " << scenario.ticksPerSecond
              << " ticks a second, " << Count(scenario.cars.size(), "car", "cars") << ", "
              << Count(scenario.frames.size(), "frame", "frames") << ")\n"
              << "data folder: " << Shown(fendrake::text::Utf8Of(scenario.dataFolder)) << "\n"
              << "plug-in: " << Shown(fendrake::text::Utf8Of(plugin)) << "\n";

    // The console's lines as they come, so that a run that fails part way
    // still leaves its record.
    std::string consoleText;
    MatchObserver observer;
    observer.onLine = [&consoleText](double time, const std::string& line) {
        consoleText += line;
        consoleText += '\n';
        std::cout << Stamp(time) << Shown(line) << '\n';
    };
    observer.onSettings = [](const std::string& panel) { std::cout << "settings: " << Shown(panel) << '\n'; };
    observer.onCallbackError = [](const CallbackError& error) {
        std::cout << "error caught by the host at " << Seconds(error.time) << " in " << Shown(error.where) << ": "
                  << Shown(error.what) << '\n';
    };
    std::string records;
    observer.onFrame = [&](const DrawnFrame& frame) {
        std::cout << "frame " << frame.index << " drawn at " << Seconds(frame.time) << ": " << frame.strokes
                  << " strokes, " << frame.colors << " colours\n";
        if (drawsFile) {
            records.clear();
            AppendDrawRecords(records, frame);
            outputs.Append(*drawsFile, records.data(), records.size());
        }
        if (!options.png.empty()) {
            const std::size_t index = std::size_t(frame.index);
            while (pngFiles.size() <= index)
                pngFiles.push_back(outputs.Add(PathFromUtf8(pngName(pngFiles.size())), "--png"));
            const std::size_t file = pngFiles[index];
            outputs.Open(file);
            WriteFramePicture(frame,
                              [&](const unsigned char* data, std::size_t size) { outputs.Append(file, data, size); });
            written.push_back(pngName(index));
        }
    };

    FieldRecording field;
    if (fieldFile) field.Attach(observer, scenario);

    // The console's record is kept even when another output fails, the match
    // included: it tells what happened. Everything else is put in place only
    // when all is written.
    MatchReport report;
    bool matchEnded = false, consoleWritten = false;  // written: whole, in its temporary file
    auto writeConsole = [&] {
        if (!consoleFile || consoleWritten) return;
        outputs.Write(*consoleFile, consoleText.data(), consoleText.size());
        consoleWritten = true;
    };
    try {
        report = RunMatch(scenario, plugin, observer);
        matchEnded = true;
        if (consoleFile) {
            writeConsole();
            written.insert(written.begin(), options.console);
        }
        if (fieldFile) {
            WriteFieldPicture(scenario, field, [&](const unsigned char* data, std::size_t size) {
                outputs.Append(*fieldFile, data, size);
            });
            written.push_back(options.field);
        }
        if (drawsFile) written.insert(written.begin() + (consoleFile ? 1 : 0), options.draws);
        if (reportFile) {
            written.push_back(options.report);
            const std::string json = ReportJson(scenario, report, written);
            outputs.Write(*reportFile, json.data(), json.size());
        }
        outputs.Commit();
    } catch (const std::exception& failure) {
        // A match that never began (a plug-in that does not load) has no
        // record to keep, and the file that was there stays.
        if (!consoleFile || !(matchEnded || !consoleText.empty())) throw;
        // The cause first, then the record. The other outputs' temporary files
        // go before it is written: on a full disk they hold the space it needs.
        // A record the failure cut short is written anew.
        std::cout.flush();
        std::cerr << "tarvex-sim: error: " << Shown(failure.what()) << '\n';
        outputs.DiscardAllBut(*consoleFile);
        if (!consoleWritten) outputs.Discard(*consoleFile);
        try {
            writeConsole();
            outputs.Commit(*consoleFile);
        } catch (const std::exception& also) {
            std::cerr << "tarvex-sim: error: " << Shown(also.what()) << '\n';
        }
        return kExitError;
    }
    PrintSummary(report, written);

    if (!report.callbackErrors.empty()) {
        std::cerr << "tarvex-sim: the host caught " << report.callbackErrors.size()
                  << " errors that left the plug-in's callbacks\n";
        return kExitCallbackErrors;
    }
    return 0;
}

}  // namespace sim
