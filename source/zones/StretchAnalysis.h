#pragma once
// How a picture's pixels fall on the working raster, one axis at a time.

namespace fendrake::zones {

// How one axis of the picture is stretched onto the raster.
struct AxisStretch {
    float factor = 0.0f;       // raster pixels per picture pixel
    bool whole = false;        // a whole number: every picture pixel spans the same
    int narrowest = 0;         // fewest world units a picture pixel spans (of those shown)
    int widest = 0;            // most
    double borderShift = 0.0;  // how far a border between picture pixels lies from pixel * factor
    int dropped = 0;           // picture pixels that no raster pixel shows
};
AxisStretch StretchOf(int rasterExtent, int pictureExtent);

}  // namespace fendrake::zones
