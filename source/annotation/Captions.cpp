/*
 * Draws the explanations of a picture directly into its pixels, using filled boxes and the bitmap
 * font. For a field picture the legend entries are first laid out in rows, which gives the height
 * of the band; only then is the pixel buffer enlarged and the band painted. The key of the overlay
 * frame is measured first too, but it is painted over the existing picture and left out when it
 * does not fit. Both share the same swatch painter, so samples look alike in either place.
 */
#include "Captions.h"

#include "MaskRules.h"

#include <algorithm>
#include <cstddef>

namespace fendrake::annotation {
namespace {

constexpr int kMargin = 8;  // from the picture's edges
constexpr int kRowGap = 5;  // between lines of text
constexpr int kSwatchWidth = 14;
constexpr int kSwatchHeight = 10;
constexpr int kSwatchGap = 5;  // between a swatch and its text
constexpr int kEntryGap = 16;  // between legend entries on a row
constexpr Rgb kSwatchBorder{0, 0, 0};
constexpr Rgb kLineEdge{10, 10, 10};

// Boxes are half-open: x1 and y1 are the first column and row outside. Each kind stays within the
// 14 by 10 pixels from (x, y), so callers can place text right after it.
void PaintSwatch(const PixelCanvas& canvas, int x, int y, const Swatch& swatch) {
    const Box box{x, y, x + kSwatchWidth, y + kSwatchHeight};
    switch (swatch.kind) {
    case Swatch::Kind::Fill:
        FillBox(canvas, box, kSwatchBorder);
        // Painting the inner box over the full one leaves a border one pixel wide.
        FillBox(canvas, {box.x0 + 1, box.y0 + 1, box.x1 - 1, box.y1 - 1}, swatch.colour);
        break;
    case Swatch::Kind::Stripes:
        FillBox(canvas, box, kSwatchBorder);
        // The field's own stripes, at the swatch's place in the picture.
        for (int row = box.y0 + 1; row < box.y1 - 1; ++row)
            for (int column = box.x0 + 1; column < box.x1 - 1; ++column)
                FillBox(canvas, {column, row, column + 1, row + 1}, ZoneColour(true, true, column, row));
        break;
    case Swatch::Kind::Line: {
        // With a height of 10 the middle is y + 5: the dark edge covers rows y + 3 to y + 6 and
        // the colour rows y + 4 and y + 5, leaving one dark row on each side.
        const int middle = y + kSwatchHeight / 2;
        FillBox(canvas, {box.x0, middle - 2, box.x1, middle + 2}, kLineEdge);
        FillBox(canvas, {box.x0, middle - 1, box.x1, middle + 1}, swatch.colour);
        break;
    }
    case Swatch::Kind::Cross:
        for (int i = 0; i < kSwatchHeight; ++i) {
            // The cross is as wide as the swatch is high, so it is centred with (14 - 10) / 2 = 2
            // pixels. Its two strokes, each two pixels wide, run in opposite directions and meet
            // in row 4.
            const int left = x + (kSwatchWidth - kSwatchHeight) / 2;
            FillBox(canvas, {left + i, y + i, left + i + 2, y + i + 1}, swatch.colour);
            FillBox(canvas, {left + kSwatchHeight - 2 - i, y + i, left + kSwatchHeight - i, y + i + 1}, swatch.colour);
        }
        break;
    }
}

// Drops the alpha byte; each cast keeps the low eight bits. 0xFF102030 becomes red 16, green 32,
// blue 48.
Rgb ColourOfMark(std::uint32_t argb) noexcept {
    return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb)};
}

}  // namespace

std::vector<LegendEntry> FieldLegend() {
    std::vector<LegendEntry> entries;
    for (const FieldLegendItem& item : kFieldLegend)
        entries.push_back({{item.stripes ? Swatch::Kind::Stripes : Swatch::Kind::Fill, item.colour},
                           std::string(item.text),
                           item.startsRow});
    return entries;
}

void AddCaption(FieldPicture& picture, const Font& font, std::string_view title, std::span<const LegendEntry> more) {
    const int lineHeight = font.LineHeight();
    const int rowHeight = lineHeight + kRowGap;
    std::vector<LegendEntry> entries = FieldLegend();
    entries.insert(entries.end(), more.begin(), more.end());

    // The entries flow in rows under the title's row.
    struct Placed {
        int x = 0;
        int row = 0;
    };
    std::vector<Placed> places;
    int x = kMargin, row = 1;
    for (const LegendEntry& entry : entries) {
        const int width = kSwatchWidth + kSwatchGap + font.Width(entry.text);
        // Only an entry that is not first in its row can wrap. Without that test an entry wider
        // than the picture, or a first entry with startsRow, would leave an empty row. At width
        // 200 the limit is 192: entries 79 wide start at 8 and 103, and the third, due at 198,
        // goes to the next row.
        if (x > kMargin && (entry.startsRow || x + width > picture.width - kMargin)) {
            ++row;
            x = kMargin;
        }
        places.push_back({x, row});
        x += width + kEntryGap;
    }
    // Rows 0 to `row` make row + 1 rows, the title's being row 0. With a line height of 13 and
    // entries in two rows this is 5 + 3 * 18 = 59 pixels.
    const int bandHeight = kRowGap + (row + 1) * rowHeight;

    const int top = picture.height;
    // Rows are packed without padding, so growing the buffer at its end adds rows below and leaves
    // the field's pixels in place.
    picture.rgb.resize(std::size_t(picture.width) * std::size_t(top + bandHeight) * 3);
    picture.height = top + bandHeight;
    // Taken only after the resize and the new height: the canvas holds a raw pointer, which the
    // resize may have moved, and a copy of the height that clips all drawing.
    const PixelCanvas canvas = CanvasOf(picture);
    FillBox(canvas, {0, top, picture.width, picture.height}, kCaptionBackground);

    // The scale bar at the right of the title's row, with a tick at each end.
    const int textTop = top + kRowGap;
    const int barRight = picture.width - kMargin, barLeft = barRight - kScaleBarPixels;
    const int barMiddle = textTop + lineHeight / 2;
    FillBox(canvas, {barLeft, barMiddle - 1, barRight, barMiddle + 2}, kScaleBar);
    FillBox(canvas, {barLeft, textTop + 1, barLeft + 1, textTop + lineHeight - 1}, kScaleBar);
    FillBox(canvas, {barRight - 1, textTop + 1, barRight, textTop + lineHeight - 1}, kScaleBar);
    const std::string scaleText = std::to_string(kScaleBarUnits) + " world units";
    const int scaleTextLeft = barLeft - kMargin - font.Width(scaleText);
    font.Draw(canvas, scaleTextLeft, textTop, scaleText, kCaptionText);

    // The title gives way to the scale bar: starting at kMargin, it is cut so that it ends at
    // least two margins before the scale's text.
    font.Draw(canvas, kMargin, textTop, font.Fitted(title, scaleTextLeft - 2 * kMargin - kMargin), kCaptionText);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        // places[i] belongs to entries[i]; both were filled in the same order.
        const int y = textTop + places[i].row * rowHeight;
        PaintSwatch(canvas, places[i].x, y + (lineHeight - kSwatchHeight) / 2, entries[i].swatch);
        font.Draw(canvas, places[i].x + kSwatchWidth + kSwatchGap, y, entries[i].text, kCaptionText);
    }
}

Box PaintOverlayKey(const PixelCanvas& canvas, const Font& font) {
    constexpr int kKeyMargin = 6;  // from the frame's corner
    constexpr int kPadding = 5;
    constexpr Rgb kKeyBackground{20, 22, 26};
    constexpr Rgb kKeyBorder{90, 96, 104};
    struct Entry {
        std::uint32_t mark;
        const char* text;
    };
    // A stroke takes the colour of the mask pixel under its grid point.
    const Entry entries[] = {
        {MarkOf(Rule::OwnHalf), "blue 255: no car in its own half"},
        {MarkOf(Rule::OtherHalf), "red 255: no car in the other half"},
        {MarkOf(Rule::Both), "both: no car at all"},
    };
    const char* title = "stroke colour = the mask's pixel";
    const char* otherwise = "any other colour: no zone";
    const int indent = kSwatchWidth + kSwatchGap;
    int textWidth = std::max(font.Width(title), font.Width(otherwise));
    for (const Entry& entry : entries) textWidth = std::max(textWidth, indent + font.Width(entry.text));
    const int rowHeight = font.LineHeight() + 3;
    const int lines = int(std::size(entries)) + 2;
    // Five lines of text, the last without the 3 pixels of spacing under it. With a line height of
    // 13 the box is 5 * 16 + 10 - 3 = 87 pixels high.
    const Box key{kKeyMargin, kKeyMargin, kKeyMargin + textWidth + 2 * kPadding,
                  kKeyMargin + lines * rowHeight + 2 * kPadding - 3};
    // Decided before the first pixel is painted, so a frame that is too small stays untouched.
    if (canvas.width < key.x1 + kKeyMargin || canvas.height < key.y1 + kKeyMargin) return {};

    FillBox(canvas, key, kKeyBorder);
    FillBox(canvas, {key.x0 + 1, key.y0 + 1, key.x1 - 1, key.y1 - 1}, kKeyBackground);
    const int x = key.x0 + kPadding;
    int y = key.y0 + kPadding;
    font.Draw(canvas, x, y, title, kCaptionText);
    for (const Entry& entry : entries) {
        y += rowHeight;
        PaintSwatch(canvas, x, y + (font.LineHeight() - kSwatchHeight) / 2,
                    {Swatch::Kind::Fill, ColourOfMark(entry.mark)});
        font.Draw(canvas, x + indent, y, entry.text, kCaptionText);
    }
    // y still stands on the last entry's line, hence one more row down.
    font.Draw(canvas, x, y + rowHeight, otherwise, kCaptionText);
    return key;
}

}  // namespace fendrake::annotation
