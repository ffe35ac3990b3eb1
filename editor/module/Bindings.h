// The conversions between JavaScript values and ours that the module's calls
// answer with; the calls themselves are bound in Bindings.cpp and
// PlayBindings.cpp.

#pragma once

#include "FieldView.h"
#include "Outcome.h"

#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace fendrake::editor {

using emscripten::val;

// A refusal in build's words, shown as build shows its error line: a byte that
// is not UTF-8 (from a file's name or text) as \xNN, never a silent U+FFFD.
val Failure(const std::string& message);
// A copy owned by JavaScript: the module's memory may move when it grows.
val Bytes(const std::vector<std::uint8_t>& bytes);
val Doubles(const std::vector<double>& numbers);
val ColourOf(Rgb colour);
// [x0, y0, x1, y1].
val BoxValue(double x0, double y0, double x1, double y1);
struct Box;
val BoxValue(const Box& box);
// {key: value}.
val Field(const char* key, val value);

// A reply that may be refused: the refusal as {error}, else the answer as `convert` makes it.
template <typename T, typename Convert>
val Reply(const Outcome<T>& outcome, Convert convert) {
    if (const Refusal* refusal = std::get_if<Refusal>(&outcome)) return Failure(refusal->message);
    return convert(std::get<T>(outcome));
}

// The document's calls (Document.h), their edits and answers as JavaScript
// values. open: a zones file's bytes opened as the document, {inverse} or
// {error}. apply: one edit, {inverse, changed, dirty} (the edit that undoes
// it; the indices of the zones it changed or "all"; the quarter's box
// [x0, y0, x1, y1] whose display pixels, in it and its mirror images, may
// show otherwise, [] when none may, or null when the whole view may), or
// {error} with build's message and the document unchanged.
val open(const std::string& bytes, const std::string& name);
val apply(const val& edit);
// What apply() of a "simplify" edit would make, the document unchanged:
// {words, shape, corners, cornersBefore, ownHalfGained, ownHalfLost,
// otherHalfGained, otherHalfLost} (the sentence the page shows, the corners
// after and before, the pixels gained and lost of each rule), or {error}
// with the edit's refusal.
val simplified(const val& edit);

}  // namespace fendrake::editor
