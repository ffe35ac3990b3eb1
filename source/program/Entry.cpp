#include "Entry.h"

#include "Utf8.h"

#include <exception>
#include <iostream>

namespace fendrake::program {

int RunCommandLine(CLI::App& app, int argc, char** argv, const Entry& entry, const std::function<int()>& run) {
    try {
        // Each argument as UTF-8, whatever the platform's narrow encoding, and
        // each path made from it as such.
        text::Utf8Arguments arguments(argc, argv);
        app.parse(arguments.Count(), arguments.Values());
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : entry.errorStatus;  // --help is not an error
    }
    try {
        return run();
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << entry.errorPrefix << (entry.shown ? entry.shown(e.what()) : std::string(e.what())) << "\n";
    }
    return entry.errorStatus;
}

}  // namespace fendrake::program
