#pragma once
// A drawn frame as a picture: the strokes as the host draws them on the
// screen, over a dark background, with the cars marked and a key to the
// strokes' colours.

#include "Match.h"

#include <cstddef>
#include <functional>

#if defined(TARVEX_HAVE_CAIRO)
typedef struct _cairo_surface cairo_surface_t;
#endif

namespace sim {

// Where a picture's PNG bytes go, piece by piece, as the encoder makes them;
// it throws to stop the picture.
using PngSink = std::function<void(const unsigned char* data, std::size_t size)>;

// Writes the frame as a PNG file of the canvas's size. Strokes take their
// colour (channels on a 0 to 255 scale) and width (1 pixel when none was
// given); a car is a disc in its team's colour. The key sits in the top-left
// corner when the frame has room for it. Throws std::runtime_error when it
// cannot be drawn, or what the sink throws.
void WriteFramePicture(const DrawnFrame& frame, const PngSink& sink);

#if defined(TARVEX_HAVE_CAIRO)
// Encodes the surface as PNG into the sink; rethrows what the sink throws.
void WriteSurfacePng(cairo_surface_t* surface, const PngSink& sink);
#endif

}  // namespace sim
