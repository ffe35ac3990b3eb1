// The calls that take a zones file's whole text, each a `build` on its own,
// for scripts, the tests and the page's survey worker.

#pragma once

#include "Outcome.h"
#include "View.h"
#include "Zones.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fendrake::editor {

// The zones as read, each with what folding does to it, and the text a save writes.
struct ReadZones {
    std::string text;
    int width = 0, height = 0;
    struct Each {
        bool foldChangesOutline = false;
        bool reachesNegative = false;
    };
    std::vector<Each> zones;
};
Outcome<ReadZones> ReadText(const std::string& text, const std::string& name);
// The BMP file that `fendrake-mask build` writes for these zones, or build's refusal.
Outcome<std::vector<std::uint8_t>> BuildText(const std::string& text, const std::string& name);
// The same, refused by throwing build's error.
std::vector<std::uint8_t> BuildOf(const zones::ZoneFile& zones, const std::string& name);
// What `fendrake-mask check --json` reports of that BMP, as JSON text, with
// whether each zone marks a pixel and each problem in the words of `check`.
Outcome<std::string> SurveyText(const std::string& text, const std::string& name);
Outcome<const ViewBuffers*> ViewText(const std::string& text, const std::string& name, double x0, double y0,
                                     double unitsPerPixel, int columns, int rows, int show);
Outcome<Probed> ProbeText(const std::string& text, const std::string& name, double worldX, double worldY);

}  // namespace fendrake::editor
