#pragma once
// Text from outside (the plug-in, the scenario, the command line) as shown on
// standard output and in messages: control characters escaped ("\\n", "\\t",
// "\\x1b", "\\u009b" for the C1 controls), bytes that are not UTF-8 as "\\xNN",
// so that no text can start a line of its own or steer the terminal. The
// --console file and the report keep the exact text.

#include <string>
#include <string_view>

namespace sim {

std::string Shown(std::string_view text);

}  // namespace sim
