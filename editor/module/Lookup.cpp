/*
 * Answers the page's questions about the one document held by TheEditor(). Hits and box selections
 * go through the document's cached boxes before any zone's points are read, and a view is made
 * from a reduced copy of the file. Texts are read by ParseZones and written by ZonesText or
 * ZoneText, so copying, pasting and joining share the file's own format. Where reading or building
 * throws, the exception's message comes back as a Refusal.
 */
#include "Lookup.h"

#include "BuildRules.h"
#include "Editor.h"
#include "FileRead.h"
#include "MaskRules.h"
#include "Stretch.h"
#include "Text.h"
#include "View.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace fendrake::editor {

using namespace fendrake::zones;

DocumentInfo Info() {
    const Document& document = TheEditor().document;
    return {int(document.file.zones.size()), document.file.width, document.file.height, document.name,
            double(VerticesOf(document.file))};
}

std::pair<float, float> DocumentStretch() {
    const ZoneFile& document = TheEditor().document.file;
    return {StretchFactor(kMaskWidth, document.width), StretchFactor(kMaskHeight, document.height)};
}

std::optional<ZoneShown> ZoneAt(int index) {
    const ZoneFile& document = TheEditor().document.file;
    // The negative test comes first, since a negative index cast to std::size_t would become a
    // huge number.
    if (index < 0 || std::size_t(index) >= document.zones.size()) return std::nullopt;
    const Zone& zone = document.zones[std::size_t(index)];
    return ZoneShown{zone.name,
                     std::string(RuleName(zone.rule)),
                     ShapeName(zone.shape),
                     CoordinatesOf(zone),
                     ZoneLabel(zone, std::size_t(index)),
                     FoldWarning(zone),
                     FoldNote(zone),
                     BoxOf(zone)};
}

int hit(double x, double y) { return hitBelow(x, y, int(TheEditor().document.file.zones.size())); }

// Later zones lie on top, so the search runs from the end of the list down. With `below` 3 it
// tries 2, 1, then 0; passing the index just hit gives the next zone under it.
int hitBelow(double x, double y, int below) {
    Document& document = TheEditor().document;
    const std::vector<Box>& boxes = document.Boxes();
    // A negative `below` is raised to 0 before the cast, which leaves nothing to search, and one
    // past the end is cut to the zone count.
    const std::size_t top = std::min(document.file.zones.size(), std::size_t(std::max(below, 0)));
    // The index is tested before it is lowered, so the unsigned counter ends at 0 without wrapping
    // inside the loop.
    for (std::size_t i = top; i-- > 0;) {
        const Box& b = boxes[i];
        if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) continue;
        if (document.file.zones[i].Contains(x, y)) return int(i);
    }
    return -1;
}

std::vector<int> ZonesIn(double x0, double y0, double x1, double y1) {
    // The corners may come in any order: a drag from (10, 5) to (2, 9) gives the box 2 to 10 by 5
    // to 9.
    const Box area{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const std::vector<Box>& boxes = TheEditor().document.Boxes();
    std::vector<int> out;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].x0 >= area.x0 && boxes[i].x1 <= area.x1 && boxes[i].y0 >= area.y0 && boxes[i].y1 <= area.y1)
            out.push_back(int(i));
    return out;
}

// Zones are written in the order of `indices`, and an index given twice is written twice. Size and
// background go along, so the text is a whole zones file that PasteTexts can read.
std::string CopyText(const std::vector<int>& indices) {
    const ZoneFile& document = TheEditor().document.file;
    ZoneFile part;
    part.width = document.width;
    part.height = document.height;
    std::copy(std::begin(document.background), std::end(document.background), std::begin(part.background));
    for (const int i : indices)
        if (i >= 0 && std::size_t(i) < document.zones.size()) part.zones.push_back(document.zones[std::size_t(i)]);
    return ZonesText(part);
}

// The text is first read as a whole zones file. Only when that fails, and it begins with a bracket
// or brace, is it wrapped and read again: a list becomes the value of "zones", an object the
// single item of such a list.
Outcome<std::vector<std::string>> PasteTexts(const std::string& text) {
    const std::string name = "the pasted text";
    ZoneFile pasted;
    try {
        pasted = ParseZones(text, name);
    } catch (const std::exception& first) {
        const auto start = text.find_first_not_of(" \t\r\n");
        const bool bare = start != std::string::npos && (text[start] == '[' || text[start] == '{');
        try {
            // Rethrows the first failure to the catch just below, which also takes a failed second
            // reading. Either way the message is the first one, about the text as pasted and not
            // as wrapped.
            if (!bare || text.size() > kZonesFileBytes) throw;
            pasted = ParseZones(text[start] == '[' ? "{\"zones\": " + text + "}" : "{\"zones\": [" + text + "]}", name);
        } catch (const std::exception&) {
            return Refusal{first.what()};
        }
    }
    std::vector<std::string> out;
    for (const Zone& zone : pasted.zones) out.push_back(ZoneText(zone));
    return out;
}

std::string text() { return ZonesText(TheEditor().document.file); }

Outcome<std::string> JoinedText(const std::string& text, const std::string& name) {
    // Works on a copy, so the document stays as it is whether or not the other text can be read.
    ZoneFile joined = TheEditor().document.file;
    try {
        ZoneFile other = ParseZones(text, name);
        joined.zones.insert(joined.zones.end(), std::make_move_iterator(other.zones.begin()),
                            std::make_move_iterator(other.zones.end()));
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
    return ZonesText(joined);
}

void rename(const std::string& name) { TheEditor().document.name = name; }

std::string sizeFault(double bytes, const std::string& name) {
    // A file of exactly kZonesFileBytes passes; the empty text means no fault.
    if (bytes <= double(kZonesFileBytes)) return {};
    return ZonesFileUnreadable(name, program::TooLargeReason(std::uintmax_t(bytes), kZonesFileBytes, false));
}

Outcome<std::vector<std::uint8_t>> BuildDocument() {
    try {
        const Document& document = TheEditor().document;
        return BuildOf(document.file, document.name);
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

Outcome<const ViewBuffers*> ViewDocument(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    Document& document = TheEditor().document;
    const ZoneFile& file = document.file;
    // The part's far corner is its near one plus the pixel counts times the scale; negative counts
    // are taken as 0, so the box never turns inside out.
    const Box part{x0, y0, x0 + std::max(columns, 0) * unitsPerPixel, y0 + std::max(rows, 0) * unitsPerPixel};
    Box folded;
    bool any = false;
    AddFolded(folded, any, part, file.width, file.height);
    const std::vector<Box>& boxes = document.Boxes();
    ZoneFile near;
    near.width = file.width;
    near.height = file.height;
    std::copy(std::begin(file.background), std::end(file.background), std::begin(near.background));
    for (std::size_t i = 0; i < file.zones.size(); ++i) {
        // Folding lets a zone be compared with a part in any quarter: a zone from X -300 to -100
        // folds to 100 to 300 and so meets a part drawn there. Touching edges count as meeting,
        // and the kept zones stay in the file's order, so their stacking is unchanged.
        const auto [zx0, zx1] = Folded(boxes[i].x0, boxes[i].x1);
        const auto [zy0, zy1] = Folded(boxes[i].y0, boxes[i].y1);
        if (zx1 >= folded.x0 && zx0 <= folded.x1 && zy1 >= folded.y0 && zy0 <= folded.y1)
            near.zones.push_back(file.zones[i]);
    }
    return ZonesView(near, x0, y0, unitsPerPixel, columns, rows, show);
}

Outcome<Probed> ProbeDocument(double x, double y) { return ZonesProbe(TheEditor().document.file, x, y); }

}  // namespace fendrake::editor
