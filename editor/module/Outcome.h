// What a call that may be refused gives: its answer, or why not in build's
// (or the decoder's) words, which the page shows as its error line.

#pragma once

#include <string>
#include <variant>

namespace fendrake::editor {

struct Refusal {
    std::string message;
};

template <typename T>
using Outcome = std::variant<T, Refusal>;

}  // namespace fendrake::editor
