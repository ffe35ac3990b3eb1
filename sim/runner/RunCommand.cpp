#include "RunCommand.h"

#include "FieldRecording.h"
#include "MaskRules.h"
#include "Match.h"
#include "Outputs.h"
#include "Picture.h"
#include "Play.h"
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

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string PngName(const RunOptions& options, std::size_t index) {
    return options.png + "-" + std::to_string(index) + ".png";
}

// The run's files: declared and checked before the match, so that a wrong path
// costs no run and no output can be a file the run reads or another output.
struct RunOutputs {
    fendrake::outputs::Outputs files;
    std::optional<std::size_t> console, draws, report, field;
    std::vector<std::size_t> png;         // by frame
    std::vector<std::size_t> pngWritten;  // the frames whose picture was written

    RunOutputs(const RunOptions& options, const Scenario& scenario, const std::filesystem::path& plugin) {
        if (options.allowSharedFolder) files.AllowSharedFolders();
        if (!options.scenario.empty()) files.Input(PathFromUtf8(options.scenario));
        files.Input(plugin);
        files.Input(fendrake::MaskPathIn(scenario.dataFolder));
        if (!options.console.empty()) console = files.Add(PathFromUtf8(options.console), "--console");
        if (!options.draws.empty()) draws = files.Add(PathFromUtf8(options.draws), "--draws");
        if (!options.report.empty()) report = files.Add(PathFromUtf8(options.report), "--report");
        if (!options.field.empty()) field = files.Add(PathFromUtf8(options.field), "--field");
        if (!options.png.empty())
            for (std::size_t i = 0; i < scenario.frames.size(); ++i)
                png.push_back(files.Add(PathFromUtf8(PngName(options, i)), "--png"));
        // Files written during or after the match are made now: a folder that
        // cannot take them fails before the match, and each is held from the start.
        if (draws) files.Open(*draws);
        if (field) files.Open(*field);
    }

    // The files a successful run wrote, in the order the summary and the
    // report list them.
    std::vector<std::string> Written(const RunOptions& options) const {
        std::vector<std::string> written;
        if (console) written.push_back(options.console);
        if (draws) written.push_back(options.draws);
        for (const std::size_t frame : pngWritten) written.push_back(PngName(options, frame));
        if (field) written.push_back(options.field);
        if (report) written.push_back(options.report);
        return written;
    }
};

void PrintHeader(const Scenario& scenario, const std::filesystem::path& plugin) {
    std::cout << "scenario: " << Shown(scenario.name) << " (map " << Shown(scenario.map) << ", "
              << MatchName(scenario.match) << " match, " << scenario.seconds << " s at " << scenario.ticksPerSecond
              << " ticks a second, " << Count(scenario.cars.size(), "car", "cars") << ", "
              << Count(scenario.frames.size(), "frame", "frames") << ")\n"
              << "data folder: " << Shown(fendrake::text::Utf8Of(scenario.dataFolder)) << "\n"
              << "plug-in: " << Shown(fendrake::text::Utf8Of(plugin)) << "\n";
}

// What the match shows as it is played: its lines printed, and each frame's
// picture written as it is drawn.
MatchObserver Observers(const RunOptions& options, RunOutputs& outputs) {
    MatchObserver observer;
    observer.onLine = [](double time, const std::string& line) { std::cout << StampedLine(time, line) << '\n'; };
    observer.onSettings = [](const std::string& panel) { std::cout << "settings: " << Shown(panel) << '\n'; };
    observer.onCallbackError = [](const CallbackError& error) {
        std::cout << "error caught by the host at " << Seconds(error.time) << " in " << Shown(error.where) << ": "
                  << Shown(error.what) << '\n';
    };
    observer.onFrame = [&options, &outputs](const DrawnFrame& frame) {
        std::cout << "frame " << frame.index << " drawn at " << Seconds(frame.time) << ": " << frame.strokes
                  << " strokes, " << frame.colors << " colours\n";
        if (!options.png.empty()) {
            const std::size_t index = std::size_t(frame.index);
            while (outputs.png.size() <= index)
                outputs.png.push_back(outputs.files.Add(PathFromUtf8(PngName(options, outputs.png.size())), "--png"));
            const std::size_t file = outputs.png[index];
            outputs.files.Open(file);
            WriteFramePicture(
                frame, [&](const unsigned char* data, std::size_t size) { outputs.files.Append(file, data, size); });
            outputs.pngWritten.push_back(index);
        }
    };
    return observer;
}

// After a failure: the cause first, then the console's record, which is kept
// even when another output fails, the match included: it tells what happened.
// The other outputs' temporary files go before it is written: on a full disk
// they hold the space it needs. A record the failure cut short is written anew.
int KeepTheRecord(const std::exception& failure, RunOutputs& outputs, const std::string& consoleText,
                  bool consoleWritten) {
    std::cout.flush();
    std::cerr << "tarvex-sim: error: " << Shown(failure.what()) << '\n';
    outputs.files.DiscardAllBut(*outputs.console);
    try {
        if (!consoleWritten) {
            outputs.files.Discard(*outputs.console);
            outputs.files.Write(*outputs.console, consoleText.data(), consoleText.size());
        }
        outputs.files.Commit(*outputs.console);
    } catch (const std::exception& also) {
        std::cerr << "tarvex-sim: error: " << Shown(also.what()) << '\n';
    }
    return kExitError;
}

}  // namespace

int RunScenario(const RunOptions& options) {
    const Scenario scenario =
        options.scenario.empty() ? BuiltinScenario() : LoadScenario(PathFromUtf8(options.scenario));
    const std::filesystem::path plugin = PluginLibraryPath(PathFromUtf8(options.plugin));
    RunOutputs outputs(options, scenario, plugin);
    PrintHeader(scenario, plugin);

    MatchObserver observer = Observers(options, outputs);
    FieldRecording field;
    if (outputs.field) field.Attach(observer, scenario);
    DrawRecordSink draws;
    if (outputs.draws)
        draws = [&outputs](const std::string& records) {
            outputs.files.Append(*outputs.draws, records.data(), records.size());
        };

    // Everything but the console's record is put in place only when all is written.
    Played played;
    const std::string& consoleText = played.console;
    const MatchReport& report = played.report;
    bool matchEnded = false, consoleWritten = false;  // written: whole, in its temporary file
    std::vector<std::string> written;
    try {
        PlayScenario(scenario, plugin, played, observer, draws);
        matchEnded = true;
        if (outputs.console) {
            outputs.files.Write(*outputs.console, consoleText.data(), consoleText.size());
            consoleWritten = true;
        }
        if (outputs.field)
            WriteFieldPicture(scenario, field, [&](const unsigned char* data, std::size_t size) {
                outputs.files.Append(*outputs.field, data, size);
            });
        written = outputs.Written(options);
        if (outputs.report) {
            const std::string json = ReportJson(scenario, report, written);
            outputs.files.Write(*outputs.report, json.data(), json.size());
        }
        outputs.files.Commit();
    } catch (const std::exception& failure) {
        // A match that never began (a plug-in that does not load) has no
        // record to keep, and the file that was there stays.
        if (!outputs.console || !(matchEnded || !consoleText.empty())) throw;
        return KeepTheRecord(failure, outputs, consoleText, consoleWritten);
    }
    std::cout << SummaryText(report, written);
    std::cout.flush();

    if (!report.callbackErrors.empty()) {
        std::cerr << "tarvex-sim: the host caught " << report.callbackErrors.size()
                  << " errors that left the plug-in's callbacks\n";
        return kExitCallbackErrors;
    }
    return 0;
}

}  // namespace sim
