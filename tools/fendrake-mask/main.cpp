// fendrake-mask: builds, checks and previews a mask exactly as the plug-in
// reads it. Each subcommand is a few calls into the tool's library.

#include "BmpFile.h"
#include "Check.h"
#include "Entry.h"
#include "OutputFile.h"
#include "Preview.h"
#include "Utf8.h"
#include "ZonesFile.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace fendrake::mask_tool;
using namespace fendrake::zones;

constexpr int kExitError = 2;

constexpr const char* kBuildHelp = R"(Writes an uncompressed 24-bit BMP mask from zones given in world units.

The zones file is a JSON object:
  "size": [W, H]           picture size, at most and by default [4096, 5120] (one pixel per world unit)
  "background": [r, g, b]  colour of unmarked pixels, default [0, 40, 0]; blue and red must not be 255
  "zones": [ { "rule": "own-half"    forbidden to a car in its own half (blue 255)
                       "other-half"  forbidden in the other side's half (red 255)
                       "both"        forbidden in both (blue and red 255),
               exactly one of "rect": [x0, y0, x1, y1], "circle": [cx, cy, r], "polygon": [[x, y], ...],
               optionally "name": "..." } ]
  "comment": "..."         allowed in every object, for people only

Coordinates are world X and Y of the whole field. Every quarter shares the mask, so each shape is
folded onto the quarter (|X|, |Y|): a zone drawn at X = -1000 also applies at X = +1000.
Picture pixel (c, r) of a W by H picture is marked when the world point at the centre of the area it
covers, ((c + 0.5) * 4096 / W, (r + 0.5) * 5120 / H), lies inside a folded shape; a point on the edge
is inside; polygons follow the even-odd rule. Marked channels are exactly 255, the others keep the
background's value; overlapping zones add up.)";

constexpr const char* kCheckHelp =
    R"(Tells what the plug-in will do with a mask: decoded by this platform's image facility and stretched
to 4096 by 5120 exactly as the plug-in does.

Positions and areas are world units of the quarter X >= 0, Y >= 0 that the mask holds (column |X|,
row |Y|); every zone applies mirrored in all four quarters.

--json prints one object:
  file, readable, decodable   the file as given; whether it could be read; whether it decodes here
  reason                      why not readable or decodable, else null
  format, bitsPerPixel, encoding, width, height
                              as the file's header says (width and height as decoded when it decodes)
  headerResolution            {dpiX, dpiY, ignored: true}, or null; the plug-in ignores it
  stretch                     {across, down}, each {factor, whole, narrowest, widest, borderShift, dropped}:
                              world units per picture pixel, whether that is a whole number, the fewest
                              and most world units a picture pixel covers, how far a border can lie from
                              pixel * factor, and picture pixels not shown at all; null when not decodable
  zoneCount                   connected areas of marked pixels of one rule (corners touching count)
  zones                       the largest, at most 1000: {rule, area, bbox}; rule "own-half" (blue 255),
                              "other-half" (red 255) or "both"; area in square world units; bbox
                              [x0, y0, x1, y1] from the first world unit to past the last
  problems                    each {kind, count, example}; example is [X, Y] of one instance:
    "near-miss"     count: square world units with blue or red at 240 to 254 within 2 picture pixels
                    of a 255 of the same channel (an anti-aliased edge: looks marked, is not)
    "speck"         count: zones of at most 4 picture pixels (dithering or a stray click)
    "transparency"  count: square world units whose alpha is below 255 (the plug-in ignores alpha)
    "empty"         count 0, example null: the mask marks nothing

Exit status: 0 no problems; 1 problems found; 2 the file cannot be read or decoded.)";

constexpr const char* kPreviewHelp =
    R"(Writes a top-down PNG of the whole field (1024 by 1280 pixels, 8 world units each; X to the
right, Y down) as the plug-in mirrors the mask into all four quarters. The blue team's half
(Y < 0) is the upper one, framed blue, the orange team's the lower, framed orange; the halfway
line is white. Blue marks where blue cars are demolished, orange where orange cars are, stripes
of both where both are. A picture pixel shows a zone when any world unit under it is in one.)";

int Build(const std::string& zonesFile, const std::string& output) {
    const ZoneFile zones = ReadZones(fendrake::text::PathFromUtf8(zonesFile));
    const MaskPicture mask = BuildMask(zones);
    const std::vector<std::uint8_t> bmp = fendrake::bmp::Encode(mask.width, mask.height, mask.pixels.data());
    WriteFileWhole(fendrake::text::PathFromUtf8(output), bmp.data(), bmp.size());

    std::cout << "wrote " << output << ": " << mask.width << " by " << mask.height << " pixels, " << zones.zones.size()
              << (zones.zones.size() == 1 ? " zone" : " zones") << "\n";
    for (std::size_t i = 0; i < zones.zones.size(); ++i) {
        const Zone& zone = zones.zones[i];
        std::cout << "  zones[" << i << "]" << (zone.name.empty() ? "" : " \"" + zone.name + "\"") << ": "
                  << RuleName(zone.rule);
        if (zone.ReachesNegative()) std::cout << "; drawn partly at X < 0 or Y < 0, folded onto |X|, |Y|";
        std::cout << "\n";
    }
    std::cout << "every quarter shares the mask: each zone applies at (X, Y), (-X, Y), (X, -Y) and (-X, -Y)\n";
    return 0;
}

int Check(const std::string& mask, bool json) {
    const CheckReport report = CheckMask(fendrake::text::PathFromUtf8(mask));
    if (json)
        std::cout << ToJson(report).dump(2) << "\n";
    else
        std::cout << ToText(report);
    if (!report.readable || !report.decodable)
        std::cerr << "fendrake-mask: " << report.file << ": " << (report.readable ? "" : "cannot be read: ")
                  << report.reason << "\n";
    return report.ExitCode();
}

int Preview(const std::string& mask, const std::string& output) {
    WritePng(fendrake::text::PathFromUtf8(output), FieldOfMask(fendrake::text::PathFromUtf8(mask)));
    std::cout << "wrote " << output << ": the whole field for " << mask << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Builds, checks and previews a Fendrake mask exactly as the plug-in reads it."};
    app.name("fendrake-mask");
    app.require_subcommand(1);
    // Paths may start with a slash; none of them is an option.
    app.allow_windows_style_options(false);

    std::string zonesFile, mask, output;
    bool json = false;
    CLI::App* build = app.add_subcommand("build", "Write a mask from zones given in world units");
    build->footer(kBuildHelp);
    build->add_option("zones", zonesFile, "Zones file (JSON)")->type_name("ZONES.json")->required();
    build->add_option("-o,--output", output, "Mask picture to write")->type_name("MASK.bmp")->required();

    CLI::App* check = app.add_subcommand("check", "Tell what the plug-in will do with a mask");
    check->footer(kCheckHelp);
    check->add_option("mask", mask, "Mask picture")->type_name("MASK")->required();
    check->add_flag("--json", json, "Print the report as one JSON object");

    CLI::App* preview = app.add_subcommand("preview", "Draw the whole field with each team's forbidden area");
    preview->footer(kPreviewHelp);
    preview->add_option("mask", mask, "Mask picture")->type_name("MASK")->required();
    preview->add_option("-o,--output", output, "Picture to write")->type_name("FIELD.png")->required();

    return fendrake::program::RunCommandLine(app, argc, argv, {"fendrake-mask: ", kExitError, {}}, [&] {
        if (build->parsed()) return Build(zonesFile, output);
        if (check->parsed()) return Check(mask, json);
        return Preview(mask, output);
    });
}
