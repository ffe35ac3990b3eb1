#pragma once
// Text and boxes painted into a picture in memory. The text is Dear ImGui's
// built-in font (13 pixels high), rasterised by its font atlas without a
// context or a window: the same on every platform, with no font files.
//
// Text from outside (a player's name, a file name) is UTF-8 or anything: a
// byte that is not UTF-8, a control character or a character the font lacks
// is drawn as '?'.

#include "FieldView.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ImFontAtlas;
struct ImFont;
struct ImFontGlyph;

namespace fendrake::annotation {

// Pixels to paint into: `height` rows of `stride` bytes from the top,
// `bytesPerPixel` bytes a pixel with red, green and blue at the given byte
// offsets. Where there is an alpha byte it is set opaque wherever something is
// painted; the picture under the paint is taken as opaque.
struct PixelCanvas {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int bytesPerPixel = 3;
    int red = 0, green = 1, blue = 2;
    int alpha = -1;  // no alpha byte
};

// The canvas over a field picture's RGB rows.
PixelCanvas CanvasOf(FieldPicture& picture) noexcept;

// A rectangle of picture pixels: columns [x0, x1), rows [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const noexcept { return x1 - x0; }
    int Height() const noexcept { return y1 - y0; }
    bool Overlaps(const Box& other) const noexcept {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
    bool Within(const Box& outer) const noexcept {
        return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1;
    }
};

// Fills the part of the box that lies on the canvas.
void FillBox(const PixelCanvas& canvas, Box box, Rgb colour) noexcept;

// Dear ImGui's built-in font, rasterised once per object. Throws
// std::bad_alloc only.
class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The height of a line of text, in pixels.
    int LineHeight() const noexcept;
    // The width of the text in pixels, as Draw paints it.
    int Width(std::string_view text) const;
    // The longest start of the text, followed by "..." when cut, that is at
    // most `width` pixels wide.
    std::string Fitted(std::string_view text, int width) const;
    // Paints the text with the top-left of its line at (x, y); what falls off
    // the canvas is dropped.
    void Draw(const PixelCanvas& canvas, int x, int y, std::string_view text, Rgb colour) const;

private:
    // The glyph drawn for each character of the text.
    std::vector<const ImFontGlyph*> GlyphsOf(std::string_view text) const;

    std::unique_ptr<ImFontAtlas> atlas_;
    ImFont* font_ = nullptr;
    const ImFontGlyph* unknown_ = nullptr;  // '?'
    unsigned char* texels_ = nullptr;
    int texelsWidth_ = 0;
    int texelsHeight_ = 0;
};

// Short texts beside points, light on a dark outline so that they read on any
// colour. Each is kept whole inside the bounds, and off the labels painted
// before it where there is room (among the first 256: a picture with more is
// crowded anyway, and a long match must not cost more than a line a name).
class Labels {
public:
    enum class Side {
        Beside,  // right of the point, else left of it; centred on its row
        Above,   // above the point, else below it; starting at its column
        Below,   // below the point, else above it; starting at its column
    };
    Labels(const Font& font, const PixelCanvas& canvas, Box bounds) : font_(font), canvas_(canvas), bounds_(bounds) {}

    // Paints the label near the picture point (x, y), clear of a mark of
    // `clearance` pixels around the point; returns the box it took.
    Box Paint(std::string_view text, double x, double y, Side side, int clearance = 0, Rgb colour = kLabelText);

    static constexpr Rgb kLabelText{255, 255, 255};
    static constexpr Rgb kLabelOutline{10, 10, 10};
    // The longest label, in pixels; longer ones are cut.
    static constexpr int kMaxWidth = 240;

private:
    const Font& font_;
    PixelCanvas canvas_;
    Box bounds_;
    std::vector<Box> taken_;
};

}  // namespace fendrake::annotation
