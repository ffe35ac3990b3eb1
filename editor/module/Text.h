// The calls that take a zones file's whole text, each a `build` on its own,
// for scripts, the tests and the page's survey worker.

#pragma once

#include "Bindings.h"
#include "Zones.h"

#include <string>

namespace fendrake::editor {

// The zones as read, each with what folding does to it, and the text a save writes.
val read(const std::string& text, const std::string& name);
// The BMP file that `fendrake-mask build` writes for these zones, or build's refusal.
val build(const std::string& text, const std::string& name);
val BuildOf(const zones::ZoneFile& zones, const std::string& name);
// What `fendrake-mask check --json` reports of that BMP, as JSON text, with
// whether each zone marks a pixel and each problem in the words of `check`.
val survey(const std::string& text, const std::string& name);
val view(const std::string& text, const std::string& name, double x0, double y0, double unitsPerPixel, int columns,
         int rows, int show);
val probe(const std::string& text, const std::string& name, double worldX, double worldY);

}  // namespace fendrake::editor
