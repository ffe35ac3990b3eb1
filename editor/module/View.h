// The per-team view: what a picture of zones or an opened mask, stretched and
// read as the plug-in reads it, does to a car of each team at each display
// pixel, and at one world position.

#pragma once

#include "Outcome.h"
#include "Zones.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace fendrake::editor {

// How opaque the view's pixels are where a shown team is demolished and where
// none is: below 255 when a picture under the view is to show through it.
struct ViewOpacity {
    std::uint8_t marked = 255;
    std::uint8_t unmarked = 255;
};

// The last view's pixels, kept until the next: the page reads them in place.
struct ViewBuffers {
    std::vector<std::uint8_t> hits, rgba;
    ViewOpacity opacity;
};

// `pick(columns, rows)` gives those pixels of a picture: pixel (i, j) is picture pixel (columns[i], rows[j]).
using Pick = std::function<zones::MaskPicture(const std::vector<int>& columns, const std::vector<int>& rows)>;

// Where a car of each team is demolished, one byte per display pixel of a
// columns by rows view whose pixel (i, j) stands for the world point
// (x0 + (i + 0.5) * unitsPerPixel, y0 + (j + 0.5) * unitsPerPixel): the
// picture of the chosen size, stretched and read as the plug-in does, at that
// point. Only the picture pixels the view shows are made. Beside it the view's
// RGBA pixels in the colours of `fendrake-mask preview`, for the teams that
// `show` asks for (0 both, 1 blue, 2 orange), as opaque as viewAlpha says.
// Both are the editor's buffers, good until the next view.
Outcome<const ViewBuffers*> PictureView(int width, int height, const Pick& pick, double x0, double y0,
                                        double unitsPerPixel, int columns, int rows, int show);
// What happens at one world position: its working-mask pixel, the picture
// pixel behind it (-1 where there is none), that pixel's colour and whether a
// car of each team is demolished there.
struct Probed {
    int column = -1, row = -1, pictureColumn = -1, pictureRow = -1;
    std::uint32_t argb = 0;
    bool blue = false, orange = false;
};
Outcome<Probed> PictureProbe(int width, int height, const Pick& pick, double worldX, double worldY);

Outcome<const ViewBuffers*> ZonesView(const zones::ZoneFile& zones, double x0, double y0, double unitsPerPixel,
                                      int columns, int rows, int show);
Outcome<Probed> ZonesProbe(const zones::ZoneFile& zones, double worldX, double worldY);

// Opacities from 0 to 1; anything else, not a number included, is opaque.
void viewAlpha(double marked, double unmarked);

}  // namespace fendrake::editor
