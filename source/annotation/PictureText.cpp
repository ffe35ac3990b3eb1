/*
 * Writes text into plain pixel buffers on the CPU, with Dear ImGui's built-in font as a source of
 * glyph bitmaps. A string is decoded into glyphs, their coverage values are read from the font
 * atlas, and each pixel is blended into the canvas, where drawing outside the edges is clipped.
 * Measuring and drawing use the same glyph list, so widths match what appears. Label placement
 * builds on both: it shortens a name, looks for a free box near its point and remembers the box so
 * that later labels avoid it.
 */
#include "PictureText.h"

#include "Utf8Codec.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace fendrake::annotation {
namespace {

// A character the font can show: printable, and within Dear ImGui's 16-bit
// characters, since a larger code point would be cut to another one.
bool Showable(char32_t code) noexcept { return code >= 0x20 && !(code >= 0x7F && code < 0xA0) && code <= 0xFFFF; }

// Mixes by cover from 0 to 255; the added 127 rounds to nearest. Under 100, over 200 and cover 51
// give (10200 + 20400 + 127) / 255 = 120. Cover 255 gives exactly `over`.
std::uint8_t Blend(std::uint8_t under, std::uint8_t over, unsigned cover) noexcept {
    return std::uint8_t((unsigned(over) * cover + unsigned(under) * (255u - cover) + 127u) / 255u);
}

// The one place where pixels are written, and where they are clipped, so callers may pass
// positions outside the canvas. A touched pixel becomes opaque if the canvas has an alpha channel
// (offset not negative); with cover 0 even the alpha stays as it was.
void Paint(const PixelCanvas& canvas, int x, int y, Rgb colour, unsigned cover) noexcept {
    if (cover == 0 || x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    std::uint8_t* p = canvas.pixels + std::ptrdiff_t(y) * canvas.stride + std::ptrdiff_t(x) * canvas.bytesPerPixel;
    p[canvas.red] = Blend(p[canvas.red], colour.r, cover);
    p[canvas.green] = Blend(p[canvas.green], colour.g, cover);
    p[canvas.blue] = Blend(p[canvas.blue], colour.b, cover);
    if (canvas.alpha >= 0) p[canvas.alpha] = 255;
}

// Rounds to nearest, halves away from zero, where a plain cast would cut 2.7 to 2.
int Rounded(float value) noexcept { return int(std::lround(value)); }

}  // namespace

// The canvas points into the picture's buffer and owns nothing; it must be taken anew after the
// buffer is resized.
PixelCanvas CanvasOf(FieldPicture& picture) noexcept {
    return {picture.rgb.data(), picture.width, picture.height, std::ptrdiff_t(picture.width) * 3};
}

void FillBox(const PixelCanvas& canvas, Box box, Rgb colour) noexcept {
    // Clipping before the loops keeps a huge or far-off box cheap; an empty or inverted box paints
    // nothing.
    const int x0 = std::max(box.x0, 0), x1 = std::min(box.x1, canvas.width);
    const int y0 = std::max(box.y0, 0), y1 = std::min(box.y1, canvas.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Paint(canvas, x, y, colour, 255);
}

Font::Font() : atlas_(std::make_unique<ImFontAtlas>()) {
    font_ = atlas_->AddFontDefault();
    int bytesPerTexel = 0;
    // Asking for the texture is what builds the atlas, so it has to come before the glyph lookup.
    // The texels and glyphs belong to atlas_ and live as long as it does.
    atlas_->GetTexDataAsAlpha8(&texels_, &texelsWidth_, &texelsHeight_, &bytesPerTexel);
    unknown_ = font_ != nullptr ? font_->FindGlyphNoFallback(ImWchar('?')) : nullptr;
    // A missing '?' is an error because GlyphsOf puts it in place of whatever cannot be shown and
    // so relies on it being non-null.
    if (texels_ == nullptr || bytesPerTexel != 1 || unknown_ == nullptr)
        throw std::runtime_error("Dear ImGui's built-in font could not be rasterised");
}

Font::~Font() = default;

int Font::LineHeight() const noexcept { return int(std::ceil(font_->FontSize)); }

// Gives one glyph per decoded character. A length of 0 from the decoder consumes one byte and
// shows '?', so the loop moves on with any input. Reserving one glyph per byte is the upper limit,
// as a character takes at least one byte.
std::vector<const ImFontGlyph*> Font::GlyphsOf(std::string_view text) const {
    std::vector<const ImFontGlyph*> glyphs;
    glyphs.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const text::DecodedPoint point = text::DecodeUtf8(text, at);
        const ImFontGlyph* glyph = nullptr;
        if (point.length == 0) {
            at += 1;
        } else {
            at += point.length;
            if (Showable(point.code)) glyph = font_->FindGlyphNoFallback(ImWchar(point.code));
        }
        glyphs.push_back(glyph != nullptr ? glyph : unknown_);
    }
    return glyphs;
}

int Font::Width(std::string_view text) const {
    float pen = 0.0f;
    // Advances are added as floats and rounded once at the end, so rounding errors do not grow
    // with the text.
    for (const ImFontGlyph* glyph : GlyphsOf(text)) pen += glyph->AdvanceX;
    return Rounded(pen);
}

// Returns the text whole if it fits, otherwise its longest fitting start plus three dots. If every
// character is 7 wide, a width of 50 leaves room for 29: seven characters (49) stay whole, while
// eight (56) are cut to four (28) and the dots. A width too small for the dots leaves just the
// dots.
std::string Font::Fitted(std::string_view text, int width) const {
    constexpr std::string_view kCut = "...";
    const float room = float(width - Width(kCut));
    float pen = 0.0f;
    std::size_t kept = 0;  // the bytes that fit with the cut after them
    // Whole characters only, so that a cut never splits a UTF-8 sequence; and
    // no further than the width, however long the text.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(text::DecodeUtf8(text, at).length, 1);
        pen += float(Width(text.substr(at, length)));
        at += length;
        // Still recorded while the whole text may fit, because only a later character shows
        // whether a cut is needed.
        if (pen <= room) kept = at;
        if (pen > float(width)) return std::string(text.substr(0, kept)) + std::string(kCut);
    }
    return std::string(text);
}

void Font::Draw(const PixelCanvas& canvas, int x, int y, std::string_view text, Rgb colour) const {
    float pen = float(x);
    for (const ImFontGlyph* glyph : GlyphsOf(text)) {
        if (glyph->Visible) {
            const int left = Rounded(pen + glyph->X0), top = y + Rounded(glyph->Y0);
            // Texture coordinates are fractions of the atlas: 0.25 in a texture 512 wide is column
            // 128. Texels are copied one to one, without scaling.
            const int u = Rounded(glyph->U0 * float(texelsWidth_)), v = Rounded(glyph->V0 * float(texelsHeight_));
            const int columns = Rounded((glyph->U1 - glyph->U0) * float(texelsWidth_));
            const int rows = Rounded((glyph->V1 - glyph->V0) * float(texelsHeight_));
            for (int row = 0; row < rows && v + row < texelsHeight_; ++row)
                for (int column = 0; column < columns && u + column < texelsWidth_; ++column)
                    Paint(canvas, left + column, top + row, colour,
                          texels_[std::size_t(v + row) * std::size_t(texelsWidth_) + std::size_t(u + column)]);
        }
        // Outside the test for visibility, so that a space moves the pen too.
        pen += glyph->AdvanceX;
    }
}

Box Labels::Paint(std::string_view text, double x, double y, Side side, int clearance, Rgb colour) {
    const int gap = 6 + std::clamp(clearance, 0, kMaxWidth);  // between the point and the label
    constexpr int kOutline = 1;                               // the dark edge around each letter
    constexpr double kFar = 1.0e6;  // beyond any picture: keeps the conversions to int defined
    // A point that is not finite or bounds without area give an empty box; nothing is drawn or
    // remembered.
    if (!std::isfinite(x) || !std::isfinite(y) || bounds_.Width() <= 0 || bounds_.Height() <= 0) return {};
    const int px = int(std::clamp(x, -kFar, kFar)), py = int(std::clamp(y, -kFar, kFar));
    const std::string shown = font_.Fitted(text, std::min(kMaxWidth, bounds_.Width() - 2 * kOutline));
    // The outline is part of the box, one pixel on each side, so neighbouring labels do not touch
    // each other's edges.
    const int w = font_.Width(shown) + 2 * kOutline, h = font_.LineHeight() + 2 * kOutline;

    std::vector<Box> candidates;
    if (side == Side::Beside) {
        // The lower edge is the upper one plus h, not py + h / 2, so an odd height is not cut: h =
        // 15 at py = 100 gives 93 to 108.
        candidates.push_back({px + gap, py - h / 2, px + gap + w, py - h / 2 + h});
        candidates.push_back({px - gap - w, py - h / 2, px - gap, py - h / 2 + h});
    } else {
        const Box above{px, py - gap - h, px + w, py - gap}, below{px, py + gap, px + w, py + gap + h};
        candidates.push_back(side == Side::Above ? above : below);
        candidates.push_back(side == Side::Above ? below : above);
    }
    // Pulled inside the bounds, whole where the bounds are large enough.
    for (Box& box : candidates) {
        // Bounds 0 to 100 move a box of 90 to 120 by -20, to 70 to 100. A box larger than the
        // bounds is aligned to their left or top edge, since the outer max wins.
        const int dx = std::max(bounds_.x0 - box.x0, std::min(0, bounds_.x1 - box.x1));
        const int dy = std::max(bounds_.y0 - box.y0, std::min(0, bounds_.y1 - box.y1));
        box = {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy};
    }
    // Later names take their first place unsought.
    constexpr std::size_t kSearchedLabels = 256;
    constexpr int kCrowdedSteps = 8;
    // Bounds the cost of a label: two candidates and eight steps against 256 remembered boxes are
    // at most 2560 tests.
    auto clear = [&](const Box& box) {
        return taken_.size() >= kSearchedLabels ||
               std::none_of(taken_.begin(), taken_.end(), [&](const Box& t) { return t.Overlaps(box); });
    };
    // Also the last resort: if no place is clear, the label is drawn here over others.
    Box chosen = candidates.front();
    bool placed = false;
    for (const Box& box : candidates)
        if (clear(box)) {
            chosen = box;
            placed = true;
            break;
        }
    // Crowded: the first place, moved down a line at a time until it is clear.
    for (int step = 1; !placed && step <= kCrowdedSteps; ++step) {
        Box box = candidates.front();
        box.y0 += step * h;
        box.y1 += step * h;
        // Moving down changes only y, so the lower bound is the only one to test again, and
        // further steps would lie even lower.
        if (box.y1 > bounds_.y1) break;
        if (clear(box)) {
            chosen = box;
            placed = true;
        }
    }

    // Eight copies shifted by one pixel form the outline; the text has to be drawn after them or
    // they would cover it.
    for (int dy = -kOutline; dy <= kOutline; ++dy)
        for (int dx = -kOutline; dx <= kOutline; ++dx)
            if (dx != 0 || dy != 0)
                font_.Draw(canvas_, chosen.x0 + kOutline + dx, chosen.y0 + kOutline + dy, shown, kLabelOutline);
    font_.Draw(canvas_, chosen.x0 + kOutline, chosen.y0 + kOutline, shown, colour);
    if (taken_.size() < kSearchedLabels) taken_.push_back(chosen);
    return chosen;
}

}  // namespace fendrake::annotation
