#pragma once
// The debug overlay: the working mask drawn over one quarter of the field as
// a grid of short diagonal strokes, one per sampled pixel, in the pixel's colour.

#include "MaskRaster.h"
#include "Settings.h"
#include "Wrappers.h"

namespace fendrake {

// Draws the mask through the frame's camera, clipped to its view, while
// "Enabled" and "Draw Debug Rendering" are both on.
void DrawOverlay(GameWrapper& game, CanvasWrapper canvas, const MaskRaster& mask, const Settings& settings);

}  // namespace fendrake
