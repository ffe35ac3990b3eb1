#pragma once
// What a picture says about itself. A field picture gets a band under the
// field with its title (the map), a legend of its colours and a scale bar; the
// overlay frame a key to its strokes' colours, which are the mask's own and
// not the teams' colours of the field pictures.

#include "FieldLegend.h"
#include "FieldView.h"
#include "PictureText.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fendrake::annotation {

// A legend entry's sample of what it explains.
struct Swatch {
    enum class Kind {
        Fill,     // a box of the colour
        Stripes,  // the field's stripes where both teams are demolished
        Line,     // a line of the colour on a dark edge, as tracks are drawn
        Cross,    // a cross of the colour, as demolitions are marked
    };
    Kind kind = Kind::Fill;
    Rgb colour;
};

struct LegendEntry {
    Swatch swatch;
    std::string text;
    bool startsRow = false;  // begins a row of its own
};

// The scale bar's length in picture pixels at the field's scale.
inline constexpr int kScaleBarPixels = kScaleBarUnits / kFieldScale;
static_assert(kScaleBarUnits % kFieldScale == 0, "the bar is a whole number of pixels");
// The scale bar's colour; nothing else in the caption is drawn in it.
inline constexpr Rgb kScaleBar{255, 255, 255};
inline constexpr Rgb kCaptionBackground{29, 33, 36};
inline constexpr Rgb kCaptionText{232, 232, 232};

// What the colours of every field picture mean: the teams' zones, the
// stripes, the grass and the frames of the halves.
std::vector<LegendEntry> FieldLegend();

// Adds the caption under the field: the title, the field's legend followed by
// `more`, and the scale bar. The picture grows by the band's height; the
// field's pixels stay where they were. Throws std::bad_alloc only.
void AddCaption(FieldPicture& picture, const Font& font, std::string_view title,
                std::span<const LegendEntry> more = {});

// The overlay frame's key to the colours of its strokes, in the frame's
// top-left corner, where the default camera looks over the field at the sky.
// A frame too small for it gets none. Returns the box the key took (empty
// when none).
Box PaintOverlayKey(const PixelCanvas& canvas, const Font& font);

}  // namespace fendrake::annotation
