#pragma once
// The canvas calls of a drawn frame as JSON lines, one call a line, as
// `tarvex-sim run --draws FILE` writes them.

#include "Match.h"

#include <string>

namespace sim {

// Appends one line for each call of the frame. Numbers are the shortest text
// that reads back as the same float; JSON has no NaN or infinity, so those
// are null.
void AppendDrawRecords(std::string& out, const DrawnFrame& frame);

}  // namespace sim
