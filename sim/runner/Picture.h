#pragma once
// A drawn frame as a picture: the strokes as the host draws them on the
// screen, over a dark background, with the cars marked and a key to the
// strokes' colours.

#include "Match.h"

#include <filesystem>

namespace sim {

// Writes the frame as a PNG file of the canvas's size. Strokes take their
// colour (channels on a 0 to 255 scale) and width (1 pixel when none was
// given); a car is a disc in its team's colour. The key sits in the top-left
// corner when the frame has room for it. Throws std::runtime_error naming the
// file when it cannot be written.
void WriteFramePicture(const DrawnFrame& frame, const std::filesystem::path& file);

}  // namespace sim
