#pragma once
// The command-line entry every program shares: its arguments as UTF-8 on every
// platform, parsed by CLI11, then its work, with whatever escapes from it
// reported on one line of standard error.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace fendrake::program {

struct Entry {
    const char* errorPrefix = "";  // put before the message of an error: "fendrake-mask: "
    int errorStatus = 1;           // the exit status after bad arguments or an error
    // How a message is shown, for a program that escapes text from outside.
    std::function<std::string(const std::string&)> shown;
};

// Parses the arguments into `app` and returns what `run` returns; `--help`
// exits 0.
int RunCommandLine(CLI::App& app, int argc, char** argv, const Entry& entry, const std::function<int()>& run);

}  // namespace fendrake::program
