#pragma once
// Text from outside shown on a terminal.

#include <string>
#include <string_view>

namespace fendrake::text {

// Text from outside (a plug-in, a scenario, a zones file, the command line)
// as shown on standard output and in messages: control characters escaped ("\n", "\t",
// "\x1b", "\u009b" for the C1 controls), the bidirectional controls that
// reorder text (U+202A to U+202E, U+2066 to U+2069) as "\u202e", bytes that
// are not UTF-8 as "\xNN", so that no text can start a line of its own, steer
// the terminal or turn the rest of its line around. The files written keep
// the exact text.
std::string Shown(std::string_view text);

// Whether the text is UTF-8 throughout.
bool IsUtf8(std::string_view text) noexcept;

}  // namespace fendrake::text
