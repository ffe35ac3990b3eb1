// What the page asks of the document without changing it: its zones, hits,
// the zones in a box, copies and pastes, its text, its mask and its view.

#pragma once

#include "Document.h"
#include "Outcome.h"
#include "View.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fendrake::editor {

struct DocumentInfo {
    int count = 0, width = 0, height = 0;
    std::string name;
    double vertices = 0;
};
DocumentInfo Info();
// How many world units of the quarter one pixel of the document's picture
// spans, across and down, as the core stretches a picture of that size.
std::pair<float, float> DocumentStretch();
// A zone as the panel shows it, with its box for the page's culling.
struct ZoneShown {
    std::string name, rule, shape;
    std::vector<double> coords;
    std::string label, foldWarning, foldNote;
    Box box;
};
std::optional<ZoneShown> ZoneAt(int index);
// The topmost zone whose shape, as drawn, holds the world point (an edge
// counts as inside, as for the mask), or -1; its box is looked at first.
int hit(double x, double y);
// The same among the zones under index `below` only: the next zone down where
// zones are stacked, for a click that goes through them one by one.
int hitBelow(double x, double y, int below);
// The indices of the zones whose boxes lie wholly inside the world box, in order.
std::vector<int> ZonesIn(double x0, double y0, double x1, double y1);
// The zones file's text of some zones of the document (the clipboard's text
// for a copy); an index that names no zone is passed over.
std::string CopyText(const std::vector<int>& indices);
// Pasted text read as build reads a zones file, with its limits: the text of
// each zone, for the page's inserts (which check the document's limits). A
// zone object or a list of them, as copied out of a zones file in a text
// editor, is read as the zones of a file.
Outcome<std::vector<std::string>> PasteTexts(const std::string& text);
std::string text();
// The document's zones file with the zones of another zones file's text after
// its own (the document's size, background and comment kept), or the refusal
// naming `name`: the text a trace joined to the work opens.
Outcome<std::string> JoinedText(const std::string& text, const std::string& name);
void rename(const std::string& name);
// Why a file of this many bytes is not opened, or an empty text.
std::string sizeFault(double bytes, const std::string& name);
// The BMP file of the document, as build writes it.
Outcome<std::vector<std::uint8_t>> BuildDocument();
// The view of the document, made from only the zones that can mark a picture
// pixel the asked part shows: the part's box and each zone's, folded onto the
// quarter, meet. A small part of a field of many zones, as after an edit,
// costs the zones near it.
Outcome<const ViewBuffers*> ViewDocument(double x0, double y0, double unitsPerPixel, int columns, int rows, int show);
Outcome<Probed> ProbeDocument(double x, double y);

}  // namespace fendrake::editor
