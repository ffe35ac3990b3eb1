// fendrake-mask: builds, checks, previews and traces a mask exactly as the
// plug-in reads it. Each subcommand is a few calls into the tool's library.

#include "BmpFile.h"
#include "BuildRules.h"
#include "Check.h"
#include "Entry.h"
#include "Outputs.h"
#include "Preview.h"
#include "Shown.h"
#include "TraceFile.h"
#include "Utf8.h"
#include "ZonesFile.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fendrake::mask_tool;
using fendrake::outputs::Outputs;
using fendrake::text::Shown;
using namespace fendrake::zones;

// The status handed to RunCommandLine for errors. Trace returns kExitRefused itself when a
// readable mask does not fit the limits, and Check takes its status from the report.
constexpr int kExitError = 2;
constexpr int kExitRefused = 1;

// Ends with an empty line, so that the limits BuildHelp adds start a paragraph of their own. The
// formula in it is the one the mask is built by: at W = 2048, column 0 has its centre at 0.5 *
// 4096 / 2048 = 1. A change to the file format or the folding has to be made here too.
constexpr const char* kBuildHelpHead = R"(Writes an uncompressed 24-bit BMP mask from zones given in world units.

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
background's value; overlapping zones add up.

A zone that marks no pixel at the chosen size (beyond the field, or between pixel centres) is an
error: nothing is written. A zone across X = 0 or Y = 0 that is not its own mirror image there is
written with a WARNING: folding changes its outline (a diagonal strip across X = 0 becomes an X).

)";
// The line break right after the opening bracket is part of the text: it leaves an empty line
// after the limits.
constexpr const char* kBuildHelpTail = R"(
The mask is written to a temporary file beside MASK.bmp and put in its place only when it is whole.
MASK.bmp may not be the zones file, a folder, a device, a symbolic link or a file with other hard
links; a file replaced keeps its permissions.)";

// Stops in the middle of its last sentence, after "holds more than"; CheckHelp supplies the number
// and the rest. The JSON fields named here are a description for scripts that read the output, so
// they have to follow what ToJson writes.
constexpr const char* kCheckHelp =
    R"(Tells what the plug-in will do with a mask: decoded by this platform's image facility and stretched
to 4096 by 5120 exactly as the plug-in does.

Positions and areas are world units of the quarter X >= 0, Y >= 0 that the mask holds (column |X|,
row |Y|); every zone applies mirrored in all four quarters.

--json prints one object:
  file, readable, decodable   the file as given; whether it could be read; whether it decodes here
  fileIsUtf8                  false when the name as given is not UTF-8; file then shows each such byte as \xNN
  reason                      why not readable, decodable or surveyed, else null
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
  effect                      when one rule alone marks more than half of the field, what the mask asks of
                              each team ("each team must stay in its own half"), else null
  problems                    each {kind, count, example, advice}; example is [X, Y] of one instance:
    "white"         count: square world units with red, green and blue all 255 (a new canvas's
                    white: it marks both rules)
    "mostly-marked" count: square world units marked, when more than half of the field is and no one
                    rule alone marks more than half (that is the effect above)
    "near-miss"     count: square world units with blue or red at 240 to 254 within 2 picture pixels
                    of a 255 of the same channel (an anti-aliased edge: looks marked, is not)
    "speck"         count: zones of at most 4 picture pixels (dithering or a stray click)
    "transparency"  count: square world units whose alpha is below 255 (the plug-in ignores alpha)
    "empty"         count 0, example null: the mask marks nothing; also highestBlue and highestRed,
                    the highest values found (254 at most: only 255 marks)
  each problem also has "advice": what to do about it (for a JPEG, to save it as BMP or PNG)

Exit status: 0 no problems; 1 problems found; 2 the file cannot be read or decoded, or holds more than
)";

// The end of check's help: its limits, as the survey holds them.
std::string CheckHelp() {
    // The shift by 20 turns bytes into MiB, rounding down: 268435456 would show as 256. Taking
    // both limits from the constants keeps the help true when they change.
    return kCheckHelp + std::to_string(fendrake::zones::kMaxSurveyRuns) +
           " runs of marked pixels (noise), which check will not survey within its " +
           std::to_string(fendrake::kDecodeBudget >> 20) + " MiB.";
}

// Complete as it stands, with no limits to fill in. Its numbers hang together: 1024 by 1280 pixels
// of 8 units are 8192 by 10240, twice the mask's 4096 by 5120 in each direction, and the bar of
// 125 pixels is 1000 units. Changing the scale means changing them all.
constexpr const char* kPreviewHelp =
    R"(Writes a top-down PNG of the whole field (1024 by 1280 pixels, 8 world units each; X to the
right, Y down) as the plug-in mirrors the mask into all four quarters. The blue team's half
(Y < 0) is the upper one, framed blue, the orange team's the lower, framed orange; the halfway
line is white. Blue marks where blue cars are demolished, orange where orange cars are, stripes
of both where both are, grass where both are allowed. A picture pixel shows a zone when any
world unit under it is in one. Under the field, a caption names the maps the mask is for
(UtopiaStadium_P and UtopiaStadium_Dusk_P for a mask named UtopiaStadium_P.bmp, else the mask's
file name), explains each colour and has a scale bar of 1000 world units (125 pixels).)";

// Ends with an empty line, after which TraceHelp adds the limits. The bridge of zero width works
// because its two passes lie on the same line: a ray that crosses one crosses the other, and under
// the even-odd rule the two flips cancel.
constexpr const char* kTraceHelpHead =
    R"(Writes a zones file that `build` turns back into the mask's marked pixels, every one of them and
no other: `build` of ZONES.json marks exactly the pixels whose blue byte is 255 as own-half and those
whose red byte is 255 as other-half (both where both are). The mask is decoded by this platform's
image facility exactly as the plug-in decodes it.

The zones file written:
  "size"        the picture's size; a picture wider than 4096 or taller than 5120 pixels is first
                stretched onto the 4096 by 5120 raster as the plug-in stretches it, and the raster
                is traced instead
  "background"  the most common colour of the pixels that mark nothing, so the rebuilt mask looks
                like the picture ([0, 40, 0] when every pixel marks something)
  "zones"       the own-half zones (blue 255), then the other-half zones (red 255): one zone for
                each connected area of pixels of that rule, pixels touching only at a corner
                connected (as check counts zones), in the order of their top-left pixels; an
                own-half and an other-half area of the very same pixels are one zone of rule both
Each zone is the shape a person would have drawn: a rect where the area fills its bounding box, else
a circle where one marks exactly its pixels (an area at least 8 pixels across, with no hole), its
centre and radius well inside the range that does, else a polygon. A pixel is marked when its centre lies inside, so an edge may run anywhere between the centres the
area holds and those it does not: each outline is cut into the fewest stretches that one straight
line each can follow, with the area's centres inside or on the line and all others strictly out,
and a corner stands where two lines meet, anywhere in the quarter X >= 0, Y >= 0. Every zone is
drawn by build's own code, as read back from the text written, and compared pixel for pixel before
it is kept; a zone that would change a pixel takes more corners (on pixel edges, at last one at
each corner of its outline). Each further outline of an area (a hole, or a part met only at a
corner) is joined to the first by a bridge of zero width walked there and back, which under build's
even-odd rule adds nothing. An island inside a hole is an area, and a zone, of its own.

)";
// Begins with a line break, which separates it from the limits before it. The statuses it lists
// are those of Trace: 0 after a commit, kExitRefused for a refusal, kExitError for a failure.
constexpr const char* kTraceHelpTail = R"(
ZONES.json is written to a temporary file beside it and put in its place only when it is whole; it
may not be the mask, a folder, a device, a symbolic link or a file with other hard links.

Exit status: 0 written; 1 refused, the mask needs more than a zones file may hold or its trace more
memory than it may take; 2 the mask cannot be read or decoded (check's reason is given), or
ZONES.json cannot be written.)";

// The limits of a zones file in the words of the help, from the reader's own.
std::string MiB(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }
// Shared by the help of build and of trace, so that both state the same limit.
std::string ZonesFileBytes() { return MiB(fendrake::zones::kZonesFileBytes); }
std::string ZonesAndPoints() {
    return std::to_string(fendrake::zones::kMaxZones) + " zones and " + std::to_string(fendrake::zones::kMaxVertices) +
           " polygon points in all";
}

// Joins the fixed text around limits read from the constants, so the numbers in the help follow
// the code.
std::string BuildHelp() {
    // The cast to a whole number keeps decimals out of the help: std::to_string would print a
    // floating-point 100 as 100.000000.
    const std::string limit = std::to_string(std::int64_t(fendrake::zones::kCoordinateLimit));
    // The first piece is made a std::string because two plain character pointers cannot be joined
    // with +.
    return std::string(kBuildHelpHead) + "Limits: a zones file of at most " + ZonesFileBytes() + "; at most " +
           ZonesAndPoints() + "; every\ncoordinate and radius from -" + limit + " to " + limit +
           " world units. Anything beyond is refused, naming the field.\n" + kBuildHelpTail;
}

// Put together like BuildHelp, with the memory budget added. The line breaks inside the pieces are
// set by hand around the inserted numbers, so a longer number makes its line longer and does not
// wrap it.
std::string TraceHelp() {
    return std::string(kTraceHelpHead) + "Limits: a zones file holds at most " + ZonesAndPoints() + ", in at most " +
           ZonesFileBytes() +
           " of\ntext, counted once the zones have their fewest corners. A mask that needs more is refused, naming\n"
           "the zones and points it would need and what causes them (specks of a few pixels, holes, ragged\n"
           "edges), and nothing is written. Tracing takes at most " +
           MiB(fendrake::zones::kTraceBudget) +
           " of memory, the decoded picture's\nincluded, as check does: a mask whose trace could take more (millions "
           "of runs of marked pixels\nalong its rows, from dithering or noise) is refused with what takes it, before "
           "it is taken.\n" +
           kTraceHelpTail;
}

// Reads the zones, draws the mask, checks it, and only then writes. Failures arrive as exceptions
// and leave through RunCommandLine, so the single return here is success, even when a zone carries
// a warning.
int Build(const std::string& zonesFile, const std::string& output, bool allowShared) {
    Outputs outputs;
    if (allowShared) outputs.AllowSharedFolders();
    // The input is made known before the output is added, as the help rules out a mask path that
    // is the zones file itself. Both come before any reading, so a bad output path need not wait
    // for the drawing.
    outputs.Input(fendrake::text::PathFromUtf8(zonesFile));
    const std::size_t maskFile = outputs.Add(fendrake::text::PathFromUtf8(output), "-o");
    const ZoneFile zones = ReadZones(fendrake::text::PathFromUtf8(zonesFile));
    const MaskPicture mask = BuildMask(zones);
    // Has to come before Write: the help promises that a zone marking no pixel leaves nothing
    // written.
    RequireEveryZoneMarks(zones, mask, zonesFile);
    const std::vector<std::uint8_t> bmp = fendrake::bmp::Encode(mask.width, mask.height, mask.pixels.data());
    outputs.Write(maskFile, bmp.data(), bmp.size());
    // Puts the finished file in its place. The report follows it, so "wrote" is printed only once
    // the commit has gone through.
    outputs.Commit();

    std::cout << "wrote " << Shown(output) << ": " << mask.width << " by " << mask.height << " pixels, "
              << zones.zones.size() << (zones.zones.size() == 1 ? " zone" : " zones") << "\n";
    for (std::size_t i = 0; i < zones.zones.size(); ++i) {
        const Zone& zone = zones.zones[i];
        std::cout << "  " << Shown(ZoneLabel(zone, i)) << ": " << RuleName(zone.rule);
        // A warning takes precedence: a zone with both a warning and a note shows the warning
        // alone, and one with neither ends after its rule.
        if (const std::string warning = FoldWarning(zone); !warning.empty())
            std::cout << "; WARNING: " << warning;
        else if (const std::string note = FoldNote(zone); !note.empty())
            std::cout << "; " << note;
        std::cout << "\n";
    }
    std::cout << "every quarter shares the mask: each zone applies at (X, Y), (-X, Y), (X, -Y) and (-X, -Y)\n";
    return 0;
}

// Prints the report to standard output, as JSON or as text, and returns the status the report
// works out. A mask that cannot be read or decoded still gives a full report, with the reason
// added on standard error.
int Check(const std::string& mask, bool json) {
    CheckReport report = CheckMask(fendrake::text::PathFromUtf8(mask));
    // Taken before the name is rewritten for display; in the other order the flag would describe
    // the rewritten name and not the one given.
    report.fileIsUtf8 = fendrake::text::IsUtf8(report.file);
    if (!report.fileIsUtf8) report.file = Shown(report.file);
    if (json) {
        // Any other text that is not UTF-8 (a system's reason naming the file) is replaced, never a failure.
        std::cout << ToJson(report).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
        // Shown is applied line by line, so the report's own line breaks stay outside the text it
        // handles; getline removes each break and the output puts it back.
        std::istringstream lines(ToText(report));
        for (std::string line; std::getline(lines, line);) std::cout << Shown(line) << "\n";
    }
    // Goes to standard error so that --json leaves a single object on standard output. The prefix
    // "cannot be read" is for the first case only; a mask that fails to decode or exceeds the
    // survey's budget shows just its reason.
    if (!report.readable || !report.decodable || report.survey.overBudget)
        std::cerr << "fendrake-mask: " << Shown(report.file) << ": " << (report.readable ? "" : "cannot be read: ")
                  << Shown(report.reason) << "\n";
    return report.ExitCode();
}

// Follows the same order as Build: name the files, make the result, write, commit, report.
int Preview(const std::string& mask, const std::string& output, bool allowShared) {
    Outputs outputs;
    if (allowShared) outputs.AllowSharedFolders();
    outputs.Input(fendrake::text::PathFromUtf8(mask));
    const std::size_t pictureFile = outputs.Add(fendrake::text::PathFromUtf8(output), "-o");
    // The picture is encoded whole in memory before Write, so a mask that fails to load ends the
    // call with nothing handed over.
    const std::vector<unsigned char> png = EncodePng(FieldOfMask(fendrake::text::PathFromUtf8(mask)));
    outputs.Write(pictureFile, png.data(), png.size());
    outputs.Commit();
    std::cout << "wrote " << Shown(output) << ": the whole field for " << Shown(mask) << "\n";
    return 0;
}

// Has two ways to end without a file: an exception when the mask cannot be read, and a refusal,
// which is an ordinary result with a text of its own.
int Trace(const std::string& mask, const std::string& output, bool allowShared) {
    Outputs outputs;
    if (allowShared) outputs.AllowSharedFolders();
    outputs.Input(fendrake::text::PathFromUtf8(mask));
    const std::size_t zonesFile = outputs.Add(fendrake::text::PathFromUtf8(output), "-o");
    const TracedMask traced = TraceMaskFile(fendrake::text::PathFromUtf8(mask));
    // Returns before Write and Commit, so the output path is left as it was. The status differs
    // from an error's so that scripts can tell a mask that is too complex from one that cannot be
    // read.
    if (traced.Refused()) {
        std::cerr << "fendrake-mask: " << Shown(mask) << ": " << traced.refusal << "; nothing written\n";
        return kExitRefused;
    }
    outputs.Write(zonesFile, traced.text.data(), traced.text.size());
    outputs.Commit();
    // Zones of both rules are counted apart and mentioned only when there are some, as in "3
    // own-half, 1 both and 2 other-half zones". For a stretched picture the size printed is that
    // of the raster traced, not of the file, which the closing remark explains.
    std::cout << "wrote " << Shown(output) << ": " << traced.ownHalfZones << " own-half"
              << (traced.bothZones > 0 ? ", " + std::to_string(traced.bothZones) + " both" : "") << " and "
              << traced.otherHalfZones << " other-half " << (traced.Zones() == 1 ? "zone" : "zones") << ", "
              << traced.points << " polygon points, at " << traced.width << " by " << traced.height
              << (traced.stretched ? " (the working raster the plug-in stretches the picture onto)" : "") << "\n";
    return 0;
}

}  // namespace

// Declares the four subcommands and hands over to RunCommandLine, which parses the arguments and
// calls the function at the end. Nothing is read or written while the options are being declared.
int main(int argc, char** argv) {
    CLI::App app{"Builds, checks, previews and traces a Fendrake mask exactly as the plug-in reads it."};
    app.name("fendrake-mask");
    // Exactly one subcommand has to be given, which is what lets the last return below stand for
    // preview without a test.
    app.require_subcommand(1);
    // Paths may start with a slash; none of them is an option.
    app.allow_windows_style_options(false);

    // Shared between the subcommands: as only one runs, each variable is filled by that one's
    // options. The options hold references to them, so they have to outlive the parsing.
    std::string zonesFile, mask, output;
    bool json = false, allowShared = false;
    // One text for the three subcommands that write a file; check writes none and lacks the flag.
    constexpr const char* kAllowSharedHelp =
        "Write the output even into a folder that every user can write into and that has no sticky bit, where "
        "another user could swap the file while it is written";
    CLI::App* build = app.add_subcommand("build", "Write a mask from zones given in world units");
    // The help is put together at every start, whether or not it is shown, so it should stay cheap
    // to build.
    build->footer(BuildHelp());
    build->add_option("zones", zonesFile, "Zones file (JSON)")->type_name("ZONES.json")->required();
    build->add_option("-o,--output", output, "Mask picture to write")->type_name("MASK.bmp")->required();
    build->add_flag("--allow-shared-folder", allowShared, kAllowSharedHelp);

    CLI::App* check = app.add_subcommand("check", "Tell what the plug-in will do with a mask");
    check->footer(CheckHelp());
    check->add_option("mask", mask, "Mask picture")->type_name("MASK")->required();
    // Without the flag the report is printed as text; the exit status is the same in both forms.
    check->add_flag("--json", json, "Print the report as one JSON object");

    CLI::App* preview = app.add_subcommand("preview", "Draw the whole field with each team's forbidden area");
    preview->footer(kPreviewHelp);
    preview->add_option("mask", mask, "Mask picture")->type_name("MASK")->required();
    preview->add_option("-o,--output", output, "Picture to write")->type_name("FIELD.png")->required();
    preview->add_flag("--allow-shared-folder", allowShared, kAllowSharedHelp);

    // The option names match those of build and preview, but here -o names a zones file, the very
    // kind that build takes as its input.
    CLI::App* trace = app.add_subcommand(
        "trace", "Write the zones, with the fewest corners, that build turns back into a mask pixel for pixel");
    trace->footer(TraceHelp());
    trace->add_option("mask", mask, "Mask picture")->type_name("MASK")->required();
    trace->add_option("-o,--output", output, "Zones file to write")->type_name("ZONES.json")->required();
    trace->add_flag("--allow-shared-folder", allowShared, kAllowSharedHelp);

    // The function captures by reference because the variables are still empty here and are filled
    // by the parsing inside the call. For the same reason parsed() is asked within it and not
    // before. The small function passed beside the exit status prepares message text for display
    // through Shown, as the subcommands do for the names they print.
    return fendrake::program::RunCommandLine(
        app, argc, argv, {"fendrake-mask: ", kExitError, [](const std::string& text) { return Shown(text); }}, [&] {
            if (build->parsed()) return Build(zonesFile, output, allowShared);
            if (check->parsed()) return Check(mask, json);
            if (trace->parsed()) return Trace(mask, output, allowShared);
            return Preview(mask, output, allowShared);
        });
}
