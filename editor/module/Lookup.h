// What the page asks of the document without changing it: its zones, hits,
// the zones in a box, copies and pastes, its text, its mask and its view.

#pragma once

#include "Bindings.h"

#include <string>

namespace fendrake::editor {

val info();
// How many world units of the quarter one pixel of the document's picture
// spans, [across, down], as the core stretches a picture of that size.
val stretch();
// A zone as the panel shows it, with its box for the page's culling, or null.
val zone(int index);
// The topmost zone whose shape, as drawn, holds the world point (an edge
// counts as inside, as for the mask), or -1; its box is looked at first.
int hit(double x, double y);
// The indices of the zones whose boxes lie wholly inside the world box, in order.
val zonesIn(double x0, double y0, double x1, double y1);
// The zones file's text of some zones of the document (the clipboard's text for a copy).
std::string copyText(const val& indices);
// Pasted text read as build reads a zones file, with its limits: the text of
// each zone, for the page's inserts (which check the document's limits), or
// {error}. A zone object or a list of them, as copied out of a zones file in
// a text editor, is read as the zones of a file.
val pasteTexts(const std::string& text);
std::string text();
// The document's zones file with the zones of another zones file's text after
// its own (the document's size, background and comment kept), or {error}
// naming `name`: the text a trace joined to the work opens.
val joinedText(const std::string& text, const std::string& name);
void rename(const std::string& name);
// Why a file of this many bytes is not opened, or an empty text.
std::string sizeFault(double bytes, const std::string& name);
val buildDocument();
// The view of the document, made from only the zones that can mark a picture
// pixel the asked part shows: the part's box and each zone's, folded onto the
// quarter, meet. A small part of a field of many zones, as after an edit,
// costs the zones near it.
val viewDocument(double x0, double y0, double unitsPerPixel, int columns, int rows, int show);
val probeDocument(double x, double y);

}  // namespace fendrake::editor
