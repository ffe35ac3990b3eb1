// tarvex-sim: loads a plug-in library like the host does, plays a simulated
// match from a scenario and reports what the plug-in did. Only the command
// line is here; the run is RunCommand.cpp.
//
// Standard output: console lines with the match time in front ("[  5.00s] ...");
// lines of the host's own never begin with "[".
// Exit status: 0 done; 1 bad input, a plug-in that cannot be loaded or a file
// that cannot be written; 2 the match ran but the host had to catch errors
// that left the plug-in's callbacks.

#include "Entry.h"
#include "PluginHost.h"
#include "RunCommand.h"
#include "Shown.h"
#include "Utf8.h"

#include <CLI/CLI.hpp>

#include <string>

int main(int argc, char** argv) {
    CLI::App app{"The stand-in host: loads a plug-in library and plays simulated matches against it."};
    app.name("tarvex-sim");
    app.require_subcommand(1);
    // Paths may start with a slash; none of them is an option.
    app.allow_windows_style_options(false);

    sim::RunOptions options;
    options.plugin = fendrake::text::Utf8Of(sim::DefaultPluginPath());
    CLI::App* run = app.add_subcommand(
        "run", "Play a scenario (the built-in one when none is given) and report what the plug-in did.");
    run->add_option("scenario", options.scenario, "Scenario file (JSON); paths in it are relative to its folder")
        ->type_name("SCENARIO.json");
    run->add_option("--plugin", options.plugin,
                    "Plug-in library to load; a name without a folder is the file of that name in the current folder")
        ->type_name("PATH")
        ->capture_default_str();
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
    run->add_flag("--allow-shared-folder", options.allowSharedFolder,
                  "Write outputs even into a folder that every user can write into and that has no sticky bit, "
                  "where another user could swap a file while it is written");
    run->footer(
        "Exit status: 0 done; 1 bad input, a plug-in that cannot be loaded or a file that cannot be written;\n"
        "2 the match ran, but errors left the plug-in's callbacks and the host caught them.");

    return fendrake::program::RunCommandLine(
        app, argc, argv,
        {"tarvex-sim: error: ", sim::kExitError, [](const std::string& text) { return fendrake::text::Shown(text); }},
        [&] { return sim::RunScenario(options); });
}
