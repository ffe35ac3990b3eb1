/*
 * Runs the plug-in's settings panel in a private ImGui context and learns what it showed by
 * reading the draw data back. The constructor prepares that context with a font atlas and a style
 * whose colours mark each kind of widget part. Frame feeds in the mouse state, lets the panel draw
 * and hands the result to Parse, which sorts the geometry by colour and rebuilds check boxes,
 * labels and separators. DrawFrame, Click and SetTicked all go through Frame and share last_, the
 * latest parsed frame.
 */
#include "SettingsWindow.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace sim {

namespace {

// Distinct colours for the parts of a check box and a separator, so that the
// draw data tells them apart exactly.
constexpr ImU32 kText = IM_COL32(250, 250, 250, 255);
// The three frame shades differ by one step per channel, so Parse still knows a box while the
// mouse hovers over it or presses it.
constexpr ImU32 kFrame = IM_COL32(40, 60, 80, 255);
constexpr ImU32 kFrameHovered = IM_COL32(41, 61, 81, 255);
constexpr ImU32 kFrameActive = IM_COL32(42, 62, 82, 255);
constexpr ImU32 kCheckMark = IM_COL32(200, 30, 90, 255);
constexpr ImU32 kSeparator = IM_COL32(120, 10, 200, 255);

// The style stores colours as floats, while Parse compares packed 8-bit values for equality. ImGui
// rounds to nearest when it packs them again, so 40 comes back as 40.
ImVec4 ToVec4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

// uvMin is the texture coordinate of the top left corner; it tells a solid fill from a character.
struct Quad {
    ImVec2 min, max;
    ImVec2 uvMin;
    ImU32 color;
};

struct Glyph {
    float penX, y;  // pen position and top of the line
    float advance;
    ImWchar codepoint;
};

// Walks a draw list's triangles; a quad written as one rectangle (indices
// i, i+1, i+2, i, i+2, i+3) is reported whole, anything else as its vertices.
template <typename OnQuad, typename OnVertex>
void Walk(const ImDrawList& list, OnQuad onQuad, OnVertex onVertex) {
    const auto& idx = list.IdxBuffer;
    const auto& vtx = list.VtxBuffer;
    int i = 0;
    while (i + 2 < idx.Size) {
        if (i + 5 < idx.Size) {
            // The four vertices must run top left, top right, bottom right, bottom left in a
            // single colour. A pair of triangles that fails this falls through as loose vertices.
            const unsigned a = idx[i];
            if (idx[i + 1] == a + 1 && idx[i + 2] == a + 2 && idx[i + 3] == a && idx[i + 4] == a + 2 &&
                idx[i + 5] == a + 3) {
                const ImDrawVert& v0 = vtx[int(a)];
                const ImDrawVert& v2 = vtx[int(a) + 2];
                if (v0.col == vtx[int(a) + 1].col && v0.col == v2.col && v0.col == vtx[int(a) + 3].col &&
                    vtx[int(a) + 1].pos.y == v0.pos.y && vtx[int(a) + 3].pos.x == v0.pos.x) {
                    onQuad(Quad{v0.pos, v2.pos, v0.uv, v0.col});
                    i += 6;
                    continue;
                }
            }
        }
        // Only one triangle is consumed here, so a rectangle that starts at the next triangle is
        // still recognised.
        for (int k = 0; k < 3; ++k) onVertex(vtx[int(idx[i + k])]);
        i += 3;
    }
}

// Reads the text of glyph quads back through the font's own glyph table.
const ImFontGlyph* GlyphAt(ImFont* font, ImVec2 uv) {
    // Exact comparison works because a glyph's quad carries the font's own U0 and V0 in its first
    // vertex. A quad that matches no visible glyph gives null and adds no text.
    for (const ImFontGlyph& g : font->Glyphs)
        if (g.U0 == uv.x && g.V0 == uv.y && g.Visible) return &g;
    return nullptr;
}

// Works in two passes: geometry from all draw lists is first sorted by colour, then each box is
// matched with its label and mark. `font` must be the one the panel drew with, and its context
// must be current.
PanelFrame Parse(ImDrawData* data, ImFont* font) {
    std::vector<Quad> boxes;
    std::vector<Glyph> glyphs;
    std::vector<ImVec2> marks;
    std::vector<float> separators;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        Walk(
            *data->CmdLists[n],
            [&](const Quad& q) {
                if (q.color == kFrame || q.color == kFrameHovered || q.color == kFrameActive) {
                    if (q.uvMin.x == white.x && q.uvMin.y == white.y) boxes.push_back(q);
                } else if (q.color == kText) {
                    // Removing the glyph's own offsets gives the pen position and line top, so
                    // tall and short letters share one y. A glyph with Y0 of 3 drawn at 13 belongs
                    // to the line at 10.
                    if (const ImFontGlyph* g = GlyphAt(font, q.uvMin))
                        glyphs.push_back({q.min.x - g->X0, q.min.y - g->Y0, g->AdvanceX, ImWchar(g->Codepoint)});
                } else if (q.color == kCheckMark) {
                    marks.push_back(ImVec2((q.min.x + q.max.x) / 2, (q.min.y + q.max.y) / 2));
                } else if (q.color == kSeparator) {
                    separators.push_back(q.min.y);
                }
            },
            [&](const ImDrawVert& v) {
                // A mark drawn as strokes arrives as loose vertices rather than rectangles, so
                // each vertex counts as a point of the mark.
                if (v.col == kCheckMark) marks.push_back(v.pos);
                if (v.col == kSeparator) separators.push_back(v.pos.y);
            });
    }

    // Text lines: glyphs that share a top, in pen order; gaps wider than the
    // glyphs' own advance are spaces, which draw nothing.
    std::map<float, std::vector<Glyph>> lines;
    for (const Glyph& g : glyphs) lines[g.y].push_back(g);
    const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
    const float spaceAdvance = space ? space->AdvanceX : font->FallbackAdvanceX;

    PanelFrame frame;
    for (const Quad& box : boxes) {
        PanelItem item;
        item.kind = PanelItem::Kind::Checkbox;
        item.x0 = box.min.x;
        item.y0 = box.min.y;
        item.x1 = box.max.x;
        item.y1 = box.max.y;
        // The label: the text line within the box's height, to its right.
        for (auto& [top, line] : lines) {
            // A line whose top equals the box's top counts; one that starts at its bottom edge
            // does not.
            if (top < box.min.y || top >= box.max.y) continue;
            std::sort(line.begin(), line.end(), [](const Glyph& a, const Glyph& b) { return a.penX < b.penX; });
            // The line has to be sorted first, since front() must be its leftmost glyph.
            if (line.empty() || line.front().penX < box.max.x) continue;
            std::string text;
            float pen = line.front().penX;
            for (const Glyph& g : line) {
                // With a space of 7 pixels, a pen at 50 and the next glyph at 64, two spaces are
                // added: the gaps are 14, 7, then 0. The size limit ends the loop even if the
                // space advance is zero.
                while (g.penX - pen > spaceAdvance * 0.5f && text.size() < 256) {
                    text += ' ';
                    pen += spaceAdvance;
                }
                // Characters beyond ASCII become '?', so Find matches such a label only in that
                // form.
                text += char(g.codepoint < 128 ? g.codepoint : '?');
                pen = g.penX + g.advance;
            }
            item.label = text;
            break;
        }
        // One mark point inside the box, edges included, is enough to call it ticked.
        item.ticked = std::any_of(marks.begin(), marks.end(), [&](ImVec2 p) {
            return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
        });
        frame.items.push_back(item);
    }
    // One separator per distinct row of separator-coloured geometry.
    // An anti-aliased line spans a few pixels; rows of widgets lie much further apart.
    constexpr float kLineSpan = 4.0f;
    std::sort(separators.begin(), separators.end());
    for (std::size_t i = 0; i < separators.size(); ++i) {
        // Rows are compared with the last separator kept, which is why they are sorted first. Rows
        // at 100, 101, 103 and 120 give two separators, at 100 and 120.
        if (!frame.items.empty() && frame.items.back().kind == PanelItem::Kind::Separator &&
            separators[i] - frame.items.back().y0 < kLineSpan)
            continue;
        PanelItem item;
        item.kind = PanelItem::Kind::Separator;
        item.y0 = item.y1 = separators[i];
        frame.items.push_back(item);
    }
    // Boxes and separators were added in separate groups; this merges them from top to bottom, and
    // items with equal tops keep their order.
    std::stable_sort(frame.items.begin(), frame.items.end(),
                     [](const PanelItem& a, const PanelItem& b) { return a.y0 < b.y0; });
    return frame;
}

}  // namespace

// The label must match exactly, and the topmost of several equal labels wins. The pointer refers
// into items, so it is lost once the frame is replaced.
const PanelItem* PanelFrame::Find(const std::string& label) const {
    for (const PanelItem& item : items)
        if (item.kind == PanelItem::Kind::Checkbox && item.label == label) return &item;
    return nullptr;
}

std::vector<std::string> PanelFrame::Labels() const {
    std::vector<std::string> labels;
    for (const PanelItem& item : items) labels.push_back(item.kind == PanelItem::Kind::Separator ? "---" : item.label);
    return labels;
}

std::string PanelFrame::Describe() const {
    std::string text;
    for (const PanelItem& item : items) {
        if (!text.empty()) text += ", ";
        if (item.kind == PanelItem::Kind::Separator)
            text += "---";
        else
            text += std::string(item.ticked ? "[x] " : "[ ] ") + item.label;
    }
    return text;
}

// Keeps a reference to the panel, which must outlive this window. The caller's ImGui context is
// put back at the end.
SettingsWindow::SettingsWindow(Tarvex::Plugin::PluginSettingsWindow& panel) : panel_(panel) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    // CreateContext does not displace a context that is already current, so the switch has to be
    // explicit.
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // NewFrame needs a display size, a positive time step and a built font atlas, even when
    // nothing is rendered.
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas; nothing uploads it
    io.Fonts->SetTexID(ImTextureID(nullptr));

    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_Text] = ToVec4(kText);
    style.Colors[ImGuiCol_FrameBg] = ToVec4(kFrame);
    style.Colors[ImGuiCol_FrameBgHovered] = ToVec4(kFrameHovered);
    style.Colors[ImGuiCol_FrameBgActive] = ToVec4(kFrameActive);
    style.Colors[ImGuiCol_CheckMark] = ToVec4(kCheckMark);
    style.Colors[ImGuiCol_Separator] = ToVec4(kSeparator);
    name_ = panel_.GetPanelName();
    ImGui::SetCurrentContext(previous);
}

SettingsWindow::~SettingsWindow() { ImGui::DestroyContext(context_); }

// Draws and parses one frame, stores it in last_ and returns a copy. Pointers from an earlier
// last_.Find are invalid afterwards.
PanelFrame SettingsWindow::Frame(float mouseX, float mouseY, bool mouseDown) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(mouseX, mouseY);
    io.MouseDown[0] = mouseDown;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
    // ImGui identifies a window by its name, so the fixed name_ keeps this the same window from
    // frame to frame. Without decoration, no title text mixes with the labels.
    ImGui::Begin(name_.c_str(), nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    panel_.SetUiContext(reinterpret_cast<std::uintptr_t>(context_));
    panel_.DrawSettingsPanel();
    ImGui::End();
    ImGui::Render();
    // Parse comes after Render, which completes the draw data, and before the context is put back,
    // since it reads the current font and atlas.
    last_ = Parse(ImGui::GetDrawData(), ImGui::GetFont());
    ImGui::SetCurrentContext(previous);
    return last_;
}

// Reuses the position stored by the last Frame, with the button up. Before any mouse input, that
// is ImGui's own value for no mouse.
PanelFrame SettingsWindow::DrawFrame() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    ImGui::SetCurrentContext(previous);
    return Frame(mouse.x, mouse.y, false);
}

PanelFrame SettingsWindow::Click(const std::string& label) {
    if (last_.items.empty()) DrawFrame();
    const PanelItem* box = last_.Find(label);
    if (box == nullptr)
        throw std::runtime_error("the settings panel shows no check box \"" + label +
                                 "\" (it shows: " + last_.Describe() + ")");
    // The centre is worked out before the first Frame call, because Frame replaces last_ and `box`
    // points into it.
    const float x = (box->x0 + box->x1) / 2;
    const float y = (box->y0 + box->y1) / 2;
    Frame(x, y, false);         // hover
    Frame(x, y, true);          // press
    return Frame(x, y, false);  // release: the box flips in this frame
}

// Judges by the last frame and clicks only if the state differs. An unknown label also goes on to
// Click, which throws and lists what the panel shows.
PanelFrame SettingsWindow::SetTicked(const std::string& label, bool ticked) {
    if (last_.items.empty()) DrawFrame();
    const PanelItem* box = last_.Find(label);
    if (box != nullptr && box->ticked == ticked) return last_;
    return Click(label);
}

}  // namespace sim
