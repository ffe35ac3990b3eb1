// The mask editor's WebAssembly module: the page's calls into the same zones
// reader, rasteriser, BMP writer, survey, tracer, picture decoders and mask
// rules that fendrake-mask and the plug-in run, and every number, rule and
// word of them that the page shows. The page shows what these return and computes nothing that is saved
// or shown as a result.
//
// The module holds the document, the zones file being drawn: every change to
// it is an edit (see Apply) that is checked by the reader's own rules, on the
// zones it changes only, before it is made, and that gives back the edit that
// undoes it. The calls that take a zones file's text (read, build, survey)
// are each a whole `build` on their own, for scripts, the tests and the
// page's survey worker. A mask picture is opened from its file's bytes and
// kept, as a view beside the document and never part of it, until another is
// opened or it is closed.

#include "BmpFile.h"
#include "BuildRules.h"
#include "CheckReport.h"
#include "DecodeInMemory.h"
#include "FieldLegend.h"
#include "FileRead.h"
#include "InputError.h"
#include "FieldView.h"
#include "MaskRules.h"
#include "PictureHeader.h"
#include "Shown.h"
#include "Stretch.h"
#include "StretchAnalysis.h"
#include "Survey.h"
#include "Trace.h"
#include "Zones.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace fendrake;
using namespace fendrake::zones;
using emscripten::val;

// What the view tells of each display pixel.
constexpr std::uint8_t kBlueCarDemolished = 1;
constexpr std::uint8_t kOrangeCarDemolished = 2;
constexpr std::uint8_t kOffTheMask = 4;  // no pixel of the working mask: never a zone

// The name a zones file gets when the player has given none.
constexpr const char* kZonesFileName = "zones.json";

const ZoneFile& Zones(const std::string& text, const std::string& name) {
    static std::string lastText, lastName;
    static ZoneFile last;
    if (text != lastText || name != lastName || last.width == 0) {
        last = ParseZones(text, name);
        lastText = text;
        lastName = name;
    }
    return last;
}

// A refusal in build's words, shown as build shows its error line: a byte that
// is not UTF-8 (from a file's name or text) as \xNN, never a silent U+FFFD.
val Failure(const std::string& message) {
    val out = val::object();
    out.set("error", text::Shown(message));
    return out;
}

val Bytes(const std::vector<std::uint8_t>& bytes) {
    // A copy owned by JavaScript: the module's memory may move when it grows.
    val array = val::global("Uint8Array").new_(bytes.size());
    array.call<void>("set", val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
    return array;
}

// The zones as read, each with what folding does to it, and the text a save writes.
val ReadCall(const std::string& text, const std::string& name) {
    try {
        const ZoneFile& zones = Zones(text, name);
        val out = val::object();
        out.set("text", ZonesText(zones));
        out.set("width", zones.width);
        out.set("height", zones.height);
        val list = val::array();
        for (const Zone& zone : zones.zones) {
            val item = val::object();
            item.set("foldChangesOutline", zone.FoldingChangesShape(0) || zone.FoldingChangesShape(1));
            item.set("reachesNegative", zone.ReachesNegative());
            list.call<void>("push", item);
        }
        out.set("zones", list);
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// The BMP file that `fendrake-mask build` writes for these zones, or build's refusal.
val BuildOf(const ZoneFile& zones, const std::string& name) {
    const MaskPicture mask = BuildMask(zones);
    RequireEveryZoneMarks(zones, mask, name);
    val out = val::object();
    out.set("bmp", Bytes(bmp::Encode(mask.width, mask.height, mask.pixels.data())));
    return out;
}

// The BMP file that `fendrake-mask build` writes for these zones.
val BuildCall(const std::string& text, const std::string& name) {
    try {
        return BuildOf(Zones(text, name), name);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// What `fendrake-mask check --json` reports of that BMP, as JSON text, with
// whether each zone marks a pixel and each problem in the words of `check`.
val SurveyCall(const std::string& text, const std::string& name) {
    try {
        const ZoneFile& zones = Zones(text, name);
        const MaskPicture mask = BuildMask(zones);
        const std::vector<std::uint8_t> bmp = bmp::Encode(mask.width, mask.height, mask.pixels.data());
        CheckReport report;
        report.file = name;
        report.readable = report.decodable = true;
        report.header = ReadPictureHeader(bmp.data(), bmp.size(), bmp.size());
        report.width = mask.width;
        report.height = mask.height;
        std::vector<std::uint32_t> raster(std::size_t(kMaskWidth) * kMaskHeight);
        const PixelRows picture{mask.pixels.data(), mask.width, mask.height,
                                std::ptrdiff_t(mask.width) * std::ptrdiff_t(sizeof(std::uint32_t))};
        const MutablePixelRows rows{raster.data(), kMaskWidth, kMaskHeight,
                                    std::ptrdiff_t(kMaskWidth) * std::ptrdiff_t(sizeof(std::uint32_t))};
        Stretch(picture, rows);
        SurveyInto(report, PixelRows{rows.pixels, rows.width, rows.height, rows.stride});
        nlohmann::ordered_json json = ToJson(report);
        json["zoneMarks"] = mask.zoneMarks;
        // Everything the editor lists, worded and weighed here: build's own
        // refusals and warnings of each zone, then check's problems.
        json["listed"] = nlohmann::ordered_json::array();
        for (const ZoneProblem& problem : ZoneProblems(zones, mask))
            json["listed"].push_back(
                {{"severity", SeverityName(problem.severity)},
                 {"zone", problem.zone},
                 {"text", ZoneLabel(zones.zones[problem.zone], problem.zone) + ": " + problem.text}});
        for (std::size_t i = 0; i < report.survey.problems.size(); ++i) {
            const Problem& problem = report.survey.problems[i];
            json["listed"].push_back(
                {{"severity", SeverityName(ProblemSeverity(problem.kind))},
                 {"kind", ProblemName(problem.kind)},
                 {"text", std::string(ProblemName(problem.kind)) + ": " + ProblemDescription(problem, report.survey)},
                 {"advice", json["problems"][i]["advice"]}});
        }
        if (report.survey.mostlyOneRule)
            json["listed"].push_back({{"severity", "effect"}, {"text", EffectOfRule(*report.survey.mostlyOneRule)}});
        val out = val::object();
        out.set("json", json.dump());
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// The picture pixel that the working mask's pixel at this world position
// shows, or -1 along an axis where the position has no pixel or the stretch
// leaves the raster pixel uncovered (it reads 0 there).
struct Source {
    int raster = -1;
    int picture = -1;
};
Source ColumnOf(float x, int pictureWidth) noexcept {
    const auto pixel = PixelOf(x, 0.0f);
    if (!pixel) return {};
    return {pixel->column, StretchSource(pixel->column, kMaskWidth, pictureWidth)};
}
Source RowOf(float y, int pictureHeight) noexcept {
    const auto pixel = PixelOf(0.0f, y);
    if (!pixel) return {};
    return {pixel->row, StretchSource(pixel->row, kMaskHeight, pictureHeight)};
}

// The ascending distinct pictures indices of `sources`, and for each source its
// place among them (or -1).
std::vector<int> Distinct(const std::vector<Source>& sources, std::vector<int>& place) {
    std::vector<int> list;
    for (const Source& s : sources)
        if (s.picture >= 0) list.push_back(s.picture);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    place.resize(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        place[i] = sources[i].picture < 0
                       ? -1
                       : int(std::lower_bound(list.begin(), list.end(), sources[i].picture) - list.begin());
    return list;
}

// Where a car of each team is demolished, one byte per display pixel of a
// columns by rows view whose pixel (i, j) stands for the world point
// (x0 + (i + 0.5) * unitsPerPixel, y0 + (j + 0.5) * unitsPerPixel): the
// picture of the chosen size, stretched and read as the plug-in does, at that
// point. Only the picture pixels the view shows are made. Beside it the view's
// RGBA pixels in the colours of `fendrake-mask preview`, for the teams that
// `show` asks for (0 both, 1 blue, 2 orange), as opaque as `viewAlpha` says.
std::vector<std::uint8_t> viewBytes, viewRgba;
// How opaque the view's pixels are where a shown team is demolished and where
// none is: below 255 when a picture under the view is to show through it.
struct ViewAlpha {
    std::uint8_t marked = 255;
    std::uint8_t unmarked = 255;
} viewAlpha;
// `pick(columns, rows)` gives those pixels of a picture of width by height.
template <typename Pick>
val View(int width, int height, Pick pick, double x0, double y0, double unitsPerPixel, int columns, int rows,
         int show) {
    try {
        columns = std::max(columns, 0);
        rows = std::max(rows, 0);
        std::vector<Source> across(static_cast<std::size_t>(columns)), down(static_cast<std::size_t>(rows));
        std::vector<float> ys(static_cast<std::size_t>(rows));
        for (int i = 0; i < columns; ++i)
            across[std::size_t(i)] = ColumnOf(float(x0 + (i + 0.5) * unitsPerPixel), width);
        for (int j = 0; j < rows; ++j) {
            ys[std::size_t(j)] = float(y0 + (j + 0.5) * unitsPerPixel);
            down[std::size_t(j)] = RowOf(ys[std::size_t(j)], height);
        }
        std::vector<int> columnAt, rowAt;
        const std::vector<int> pictureColumns = Distinct(across, columnAt);
        const std::vector<int> pictureRows = Distinct(down, rowAt);
        const MaskPicture shown = pick(pictureColumns, pictureRows);

        // The stripes keep to the world, not to the part asked for: a part
        // painted again after an edit meets the pixels around it.
        const int period = 2 * kBothStripeWidth;
        const auto phase = [&](double origin) {
            const long long at = static_cast<long long>(std::floor(origin / unitsPerPixel + 0.5));
            return static_cast<int>(((at % period) + period) % period);
        };
        const int phaseX = phase(x0), phaseY = phase(y0);
        const std::uint8_t showBlue = show == 2 ? 0 : kBlueCarDemolished;
        const std::uint8_t showOrange = show == 1 ? 0 : kOrangeCarDemolished;
        viewBytes.assign(std::size_t(columns) * std::size_t(rows), 0);
        viewRgba.assign(viewBytes.size() * 4, 0);
        for (int j = 0; j < rows; ++j) {
            std::uint8_t* out = viewBytes.data() + std::size_t(j) * std::size_t(columns);
            std::uint8_t* rgba = viewRgba.data() + std::size_t(j) * std::size_t(columns) * 4;
            const float y = ys[std::size_t(j)];
            const bool rowOff = down[std::size_t(j)].raster < 0;
            const int r = rowAt[std::size_t(j)];
            for (int i = 0; i < columns; ++i) {
                std::uint8_t bits = kOffTheMask;
                if (!rowOff && across[std::size_t(i)].raster >= 0) {
                    const int c = columnAt[std::size_t(i)];
                    const std::uint32_t argb =
                        r < 0 || c < 0 ? 0u : shown.pixels[std::size_t(r) * std::size_t(shown.width) + std::size_t(c)];
                    bits = std::uint8_t((Forbids(argb, kBlueTeam, y) ? kBlueCarDemolished : 0) |
                                        (Forbids(argb, kOrangeTeam, y) ? kOrangeCarDemolished : 0));
                }
                out[i] = bits;
                const Rgb colour = ZoneColour(bits & showBlue, bits & showOrange, i + phaseX, j + phaseY);
                rgba[4 * i] = colour.r;
                rgba[4 * i + 1] = colour.g;
                rgba[4 * i + 2] = colour.b;
                rgba[4 * i + 3] = (bits & kOffTheMask)                    ? 0
                                  : (bits & (showBlue | showOrange)) != 0 ? viewAlpha.marked
                                                                          : viewAlpha.unmarked;
            }
        }
        val out = val::object();
        out.set("hits", val(emscripten::typed_memory_view(viewBytes.size(), viewBytes.data())));
        out.set("rgba", val(emscripten::typed_memory_view(viewRgba.size(), viewRgba.data())));
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// What happens at one world position: its working-mask pixel, the picture
// pixel behind it, that pixel's colour and whether a car of each team is
// demolished there.
template <typename Pick>
val Probe(int width, int height, Pick pick, double worldX, double worldY) {
    try {
        const float x = float(worldX), y = float(worldY);
        const Source column = ColumnOf(x, width), row = RowOf(y, height);
        val out = val::object();
        out.set("column", column.raster);
        out.set("row", row.raster);
        out.set("pictureColumn", column.raster < 0 || row.raster < 0 ? -1 : column.picture);
        out.set("pictureRow", column.raster < 0 || row.raster < 0 ? -1 : row.picture);
        std::uint32_t argb = 0;
        if (column.picture >= 0 && row.picture >= 0 && column.raster >= 0 && row.raster >= 0)
            argb = pick({column.picture}, {row.picture}).pixels[0];
        out.set("argb", double(argb));
        const bool onMask = column.raster >= 0 && row.raster >= 0;
        out.set("blue", onMask && Forbids(argb, kBlueTeam, y));
        out.set("orange", onMask && Forbids(argb, kOrangeTeam, y));
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

val ViewOf(const ZoneFile& zones, double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    return View(
        zones.width, zones.height,
        [&](const std::vector<int>& c, const std::vector<int>& r) { return BuildMaskAt(zones, c, r); }, x0, y0,
        unitsPerPixel, columns, rows, show);
}
val ProbeOf(const ZoneFile& zones, double worldX, double worldY) {
    return Probe(
        zones.width, zones.height,
        [&](const std::vector<int>& c, const std::vector<int>& r) { return BuildMaskAt(zones, c, r); }, worldX, worldY);
}

val ViewCall(const std::string& text, const std::string& name, double x0, double y0, double unitsPerPixel, int columns,
             int rows, int show) {
    try {
        return ViewOf(Zones(text, name), x0, y0, unitsPerPixel, columns, rows, show);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}
val ProbeCall(const std::string& text, const std::string& name, double worldX, double worldY) {
    try {
        return ProbeOf(Zones(text, name), worldX, worldY);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// --- what the page is told once --------------------------------------------------------------

val ColourOf(Rgb colour) {
    val out = val::array();
    out.call<void>("push", int(colour.r));
    out.call<void>("push", int(colour.g));
    out.call<void>("push", int(colour.b));
    return out;
}

val FactsCall() {
    val out = val::object();
    out.set("maskWidth", kMaskWidth);
    out.set("maskHeight", kMaskHeight);
    out.set("fieldScale", kFieldScale);
    out.set("viewWidth", kFieldWidth);
    out.set("viewHeight", kFieldHeight);
    out.set("halfFrameWidth", kHalfFrameWidth);
    out.set("stripeWidth", kBothStripeWidth);
    out.set("scaleBarUnits", kScaleBarUnits);
    val colours = val::object();
    colours.set("grass", ColourOf(kFieldGrass));
    colours.set("halfwayLine", ColourOf(kHalfwayLine));
    colours.set("blueZone", ColourOf(kBlueTeamZone));
    colours.set("orangeZone", ColourOf(kOrangeTeamZone));
    colours.set("blueFrame", ColourOf(kBlueHalfFrame));
    colours.set("orangeFrame", ColourOf(kOrangeHalfFrame));
    out.set("colours", colours);
    val limits = val::object();
    limits.set("zones", double(kMaxZones));
    limits.set("vertices", double(kMaxVertices));
    limits.set("coordinate", kCoordinateLimit);
    limits.set("fileBytes", double(kZonesFileBytes));
    limits.set("width", kMaskWidth);
    limits.set("height", kMaskHeight);
    out.set("limits", limits);
    ZoneFile empty;
    empty.width = kMaskWidth;
    empty.height = kMaskHeight;
    out.set("defaultText", ZonesText(empty));
    val rules = val::array();
    for (const Rule rule : kRules) {
        val item = val::object();
        item.set("name", std::string(RuleName(rule)));
        item.set("description", std::string(RuleDescription(rule)));
        rules.call<void>("push", item);
    }
    out.set("rules", rules);
    val legend = val::array();
    for (const FieldLegendItem& entry : kFieldLegend) {
        val item = val::object();
        item.set("text", std::string(entry.text));
        item.set("colour", ColourOf(entry.colour));
        item.set("stripes", entry.stripes);
        item.set("startsRow", entry.startsRow);
        legend.call<void>("push", item);
    }
    out.set("legend", legend);
    // Where the plug-in applies a zone too: its three mirror images.
    val mirrors = val::array();
    for (const auto& [mx, my] : {std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
        val pair = val::array();
        pair.call<void>("push", mx);
        pair.call<void>("push", my);
        mirrors.call<void>("push", pair);
    }
    out.set("mirrors", mirrors);
    out.set("maskFileName", std::string(kMaskFileName));
    val maps = val::array();
    maps.call<void>("push", std::string(kDayMap));
    maps.call<void>("push", std::string(kDuskMap));
    out.set("maps", maps);
    out.set("zonesFileName", std::string(kZonesFileName));
    return out;
}

// --- the document ----------------------------------------------------------------------------

ZoneFile document = [] {
    ZoneFile zones;
    zones.width = kMaskWidth;
    zones.height = kMaskHeight;
    return zones;
}();
std::string documentName = kZonesFileName;

const char* ShapeName(Zone::Shape shape) noexcept {
    switch (shape) {
    case Zone::Shape::Rect: return "rect";
    case Zone::Shape::Circle: return "circle";
    case Zone::Shape::Polygon: return "polygon";
    }
    return "?";
}

std::vector<double> CoordinatesOf(const Zone& zone) {
    std::vector<double> out;
    for (const WorldPoint& p : zone.points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    if (zone.shape == Zone::Shape::Circle) out.push_back(zone.radius);
    return out;
}

val Doubles(const std::vector<double>& numbers) {
    val array = val::global("Float64Array").new_(numbers.size());
    array.call<void>("set", val(emscripten::typed_memory_view(numbers.size(), numbers.data())));
    return array;
}

// Opens a zones file: its bytes as read from disk, so that text that is not
// UTF-8 is refused by the reader as build refuses it.
val OpenCall(const std::string& bytes, const std::string& name) {
    try {
        if (bytes.size() > kZonesFileBytes)
            throw InputError(ZonesFileUnreadable(name, program::TooLargeReason(bytes.size(), kZonesFileBytes, false)));
        ZoneFile opened = ParseZones(bytes, name);
        val out = val::object();
        val inverse = val::object();
        inverse.set("kind", std::string("open"));
        inverse.set("text", ZonesText(document));
        inverse.set("name", documentName);
        document = std::move(opened);
        documentName = name;
        out.set("inverse", inverse);
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// Why a file of this many bytes is not opened, or an empty text.
std::string SizeFaultCall(double bytes, const std::string& name) {
    if (bytes <= double(kZonesFileBytes)) return {};
    return ZonesFileUnreadable(name, program::TooLargeReason(std::uintmax_t(bytes), kZonesFileBytes, false));
}

val ZoneCall(int index) {
    if (index < 0 || std::size_t(index) >= document.zones.size()) return val::null();
    const Zone& zone = document.zones[std::size_t(index)];
    val out = val::object();
    out.set("name", zone.name);
    out.set("rule", std::string(RuleName(zone.rule)));
    out.set("shape", std::string(ShapeName(zone.shape)));
    out.set("coords", Doubles(CoordinatesOf(zone)));
    out.set("label", ZoneLabel(zone, std::size_t(index)));
    out.set("foldWarning", FoldWarning(zone));
    out.set("foldNote", FoldNote(zone));
    return out;
}

val InfoCall() {
    val out = val::object();
    out.set("count", int(document.zones.size()));
    out.set("width", document.width);
    out.set("height", document.height);
    out.set("name", documentName);
    out.set("vertices", double(VerticesOf(document)));
    return out;
}

std::size_t IndexOf(const val& edit, std::size_t end) {
    const double at = edit["index"].as<double>();
    if (!(at >= 0 && at < double(end)) || at != std::floor(at))
        throw InputError("no zone " + edit["index"].as<std::string>());
    return std::size_t(at);
}

// A number as a zones file would give it: whole numbers without a fraction,
// so that the reader's message shows what the player typed.
nlohmann::ordered_json Number(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 9e15) return std::int64_t(value);
    return value;
}

// A zone's text with another shape, for the reader to check.
std::string WithShape(const Zone& zone, const std::string& shape, const val& coords) {
    nlohmann::ordered_json object;
    object["rule"] = RuleName(zone.rule);
    const auto count = coords["length"].as<std::size_t>();
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    if (shape == "polygon") {
        for (std::size_t i = 0; i + 1 < count; i += 2)
            numbers.push_back({Number(coords[i].as<double>()), Number(coords[i + 1].as<double>())});
    } else {
        for (std::size_t i = 0; i < count; ++i) numbers.push_back(Number(coords[i].as<double>()));
    }
    object[shape] = numbers;
    return object.dump();
}

val EditWith(const char* kind, std::size_t index) {
    val out = val::object();
    out.set("kind", std::string(kind));
    out.set("index", double(index));
    return out;
}

// Applies one edit to the document when the reader's rules allow it, checking
// only the zones it changes; gives back {inverse, changed} (the edit that
// undoes it, the indices of the zones it changed or "all"), or {error} with
// build's message and the document unchanged.
val ApplyCall(const val& edit) {
    try {
        const std::string kind = edit["kind"].as<std::string>();
        auto& zones = document.zones;
        val inverse = val::object();
        val changed = val::array();
        if (kind == "insert") {
            const std::size_t index = std::min(std::size_t(std::max(0.0, edit["index"].as<double>())), zones.size());
            if (zones.size() + 1 > kMaxZones)
                throw InputError(documentName + ": zones: " + TooManyZones(zones.size() + 1));
            Zone zone = ParseZone(edit["text"].as<std::string>(), index, documentName, VerticesOf(document));
            zones.insert(zones.begin() + std::ptrdiff_t(index), std::move(zone));
            inverse = EditWith("remove", index);
            changed = val("all");
        } else if (kind == "remove") {
            const std::size_t index = IndexOf(edit, zones.size());
            inverse = EditWith("insert", index);
            inverse.set("text", ZoneText(zones[index]));
            zones.erase(zones.begin() + std::ptrdiff_t(index));
            changed = val("all");
        } else if (kind == "shape") {
            const std::size_t index = IndexOf(edit, zones.size());
            Zone& zone = zones[index];
            const std::size_t others =
                VerticesOf(document) - (zone.shape == Zone::Shape::Polygon ? zone.points.size() : 0);
            Zone made = ParseZone(WithShape(zone, edit["shape"].as<std::string>(), edit["coords"]), index, documentName,
                                  others);
            inverse = EditWith("shape", index);
            inverse.set("shape", std::string(ShapeName(zone.shape)));
            inverse.set("coords", Doubles(CoordinatesOf(zone)));
            made.name = zone.name;
            made.comment = zone.comment;
            zone = std::move(made);
            changed.call<void>("push", double(index));
        } else if (kind == "name") {
            const std::size_t index = IndexOf(edit, zones.size());
            inverse = EditWith("name", index);
            inverse.set("value", zones[index].name);
            zones[index].name = edit["value"].as<std::string>();
            changed.call<void>("push", double(index));
        } else if (kind == "rule") {
            const std::size_t index = IndexOf(edit, zones.size());
            // The rule read as the reader reads it, so that a wrong one is refused in its words.
            nlohmann::ordered_json probe{{"rule", edit["value"].as<std::string>()}, {"rect", {0, 0, 0, 0}}};
            const Rule rule = ParseZone(probe.dump(), index, documentName, 0).rule;
            inverse = EditWith("rule", index);
            inverse.set("value", std::string(RuleName(zones[index].rule)));
            zones[index].rule = rule;
            changed.call<void>("push", double(index));
        } else if (kind == "move") {
            const std::size_t index = IndexOf(edit, zones.size());
            Zone& zone = zones[index];
            const double dx = edit["dx"].as<double>(), dy = edit["dy"].as<double>();
            const std::vector<WorldPoint> before = zone.points;
            MoveZone(zone, dx, dy, index, documentName);
            // Moving back restores every bit only when no sum was rounded;
            // otherwise the undo sets the shape as it was.
            bool exact = true;
            for (std::size_t i = 0; i < before.size() && exact; ++i)
                exact = zone.points[i].x - dx == before[i].x && zone.points[i].y - dy == before[i].y;
            if (exact) {
                inverse = EditWith("move", index);
                inverse.set("dx", -dx);
                inverse.set("dy", -dy);
            } else {
                Zone old = zone;
                old.points = before;
                inverse = EditWith("shape", index);
                inverse.set("shape", std::string(ShapeName(zone.shape)));
                inverse.set("coords", Doubles(CoordinatesOf(old)));
            }
            changed.call<void>("push", double(index));
        } else if (kind == "point") {
            const std::size_t index = IndexOf(edit, zones.size());
            Zone& zone = zones[index];
            const auto k = edit["k"].as<std::size_t>();
            if (zone.shape != Zone::Shape::Polygon || k >= zone.points.size())
                throw InputError(ZoneLabel(zone, index) + " has no corner " + std::to_string(k));
            inverse = EditWith("point", index);
            inverse.set("k", double(k));
            inverse.set("x", zone.points[k].x);
            inverse.set("y", zone.points[k].y);
            SetPolygonPoint(zone, k, {edit["x"].as<double>(), edit["y"].as<double>()}, index, documentName);
            changed.call<void>("push", double(index));
        } else if (kind == "size") {
            nlohmann::ordered_json probe{
                {"size", {Number(edit["width"].as<double>()), Number(edit["height"].as<double>())}}};
            const ZoneFile sized = ParseZones(probe.dump(), documentName);
            inverse.set("kind", std::string("size"));
            inverse.set("width", document.width);
            inverse.set("height", document.height);
            document.width = sized.width;
            document.height = sized.height;
            changed = val("all");
        } else if (kind == "open") {
            val opened = OpenCall(edit["text"].as<std::string>(), edit["name"].as<std::string>());
            if (!opened["error"].isUndefined()) return opened;
            inverse = opened["inverse"];
            changed = val("all");
        } else {
            throw InputError("no edit of kind " + kind);
        }
        val out = val::object();
        out.set("inverse", inverse);
        out.set("changed", changed);
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

std::string TextCall() { return ZonesText(document); }
val BuildDocumentCall() {
    try {
        return BuildOf(document, documentName);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}
val ProbeDocumentCall(double x, double y) { return ProbeOf(document, x, y); }
void RenameCall(const std::string& name) { documentName = name; }

// --- the shape editor's calls: bounding boxes, the part of the view an edit changed ----------
// (kept apart from the rest of the module so that other work on it merges cleanly)

// A zone's bounding box in world units, as drawn (not folded).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box BoxOf(const Zone& zone) noexcept {
    if (zone.shape == Zone::Shape::Circle) {
        const WorldPoint c = zone.points[0];
        return {c.x - zone.radius, c.y - zone.radius, c.x + zone.radius, c.y + zone.radius};
    }
    Box box{zone.points[0].x, zone.points[0].y, zone.points[0].x, zone.points[0].y};
    for (const WorldPoint& p : zone.points) {
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

// The boxes of the document's zones, kept beside it so that a hit test looks
// at a zone's points only when the point lies in its box. Made again for the
// zones an edit changed; `boxesStale` after an edit that moved indices.
std::vector<Box> zoneBoxes;
bool boxesStale = true;
const std::vector<Box>& Boxes() {
    if (boxesStale || zoneBoxes.size() != document.zones.size()) {
        zoneBoxes.clear();
        for (const Zone& zone : document.zones) zoneBoxes.push_back(BoxOf(zone));
        boxesStale = false;
    }
    return zoneBoxes;
}

// The span [low, high] folded onto the quarter's side (|v|).
std::pair<double, double> Folded(double low, double high) noexcept {
    if (low <= 0 && high >= 0) return {0.0, std::max(-low, high)};
    return {std::min(std::fabs(low), std::fabs(high)), std::max(std::fabs(low), std::fabs(high))};
}

// Grows `into` by a zone's box folded onto the shared quarter (X, Y >= 0),
// widened by one picture pixel and one mask pixel each way: every display
// pixel whose picture pixel the zone may mark lies in the box or one of its
// three mirror images.
void AddFolded(Box& into, bool& any, const Box& box) noexcept {
    const auto [x0, x1] = Folded(box.x0, box.x1);
    const auto [y0, y1] = Folded(box.y0, box.y1);
    const double padX = double(kMaskWidth) / std::max(document.width, 1) + 1.0;
    const double padY = double(kMaskHeight) / std::max(document.height, 1) + 1.0;
    const Box grown{std::max(0.0, x0 - padX), std::max(0.0, y0 - padY), x1 + padX, y1 + padY};
    if (!any) {
        into = grown;
    } else {
        into = {std::min(into.x0, grown.x0), std::min(into.y0, grown.y0), std::max(into.x1, grown.x1),
                std::max(into.y1, grown.y1)};
    }
    any = true;
}

val BoxValue(const Box& box) {
    val out = val::array();
    for (const double v : {box.x0, box.y0, box.x1, box.y1}) out.call<void>("push", v);
    return out;
}

// Apply's answer, with `dirty`: the quarter's box [x0, y0, x1, y1] whose
// display pixels, in it and its mirror images, may show otherwise after the
// edit, or null when the whole view may.
val EditCall(const val& edit);
val CornerEditCall(const val& edit);

// Several edits made as one, in order, for a gesture on many zones (move,
// delete, rule, paste, duplicate): all are made or, at the first refused,
// none, and the refusal is that edit's. Its inverse is the group of the
// inverses, last first.
val GroupCall(const val& edit) {
    const val edits = edit["edits"];
    const auto count = edits["length"].as<std::size_t>();
    std::vector<val> inverses;
    val changed = val::array();
    bool all = false, whole = false, any = false;
    Box dirty;
    for (std::size_t i = 0; i < count; ++i) {
        val done = EditCall(edits[i]);
        if (!done["error"].isUndefined()) {
            for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) EditCall(*back);
            return done;
        }
        inverses.push_back(done["inverse"]);
        if (done["changed"].isString()) all = true;
        if (!all) changed = changed.call<val>("concat", done["changed"]);
        const val part = done["dirty"];
        if (part.isNull())
            whole = true;
        else if (part["length"].as<int>() == 4) {
            const Box box{part[0].as<double>(), part[1].as<double>(), part[2].as<double>(), part[3].as<double>()};
            dirty = any ? Box{std::min(dirty.x0, box.x0), std::min(dirty.y0, box.y0), std::max(dirty.x1, box.x1),
                              std::max(dirty.y1, box.y1)}
                        : box;
            any = true;
        }
    }
    val inverse = val::object();
    inverse.set("kind", std::string("group"));
    val list = val::array();
    for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) list.call<void>("push", *back);
    inverse.set("edits", list);
    val out = val::object();
    out.set("inverse", inverse);
    out.set("changed", all ? val("all") : changed);
    out.set("dirty", whole ? val::null() : any ? BoxValue(dirty) : val::array());
    return out;
}

val EditCall(const val& edit) {
    const std::string kind = edit["kind"].isString() ? edit["kind"].as<std::string>() : std::string();
    if (kind == "group") return GroupCall(edit);
    if (kind == "corner-add" || kind == "corner-remove" || kind == "rotate") return CornerEditCall(edit);
    const bool oneZone = kind == "insert" || kind == "remove" || kind == "shape" || kind == "rule" || kind == "move" ||
                         kind == "point" || kind == "name";
    Box dirty;
    bool any = false;
    std::size_t index = 0;
    if (oneZone && edit["index"].isNumber()) {
        const double at = edit["index"].as<double>();
        index = at >= 0 ? std::size_t(at) : 0;
        if (kind != "insert" && index < document.zones.size()) AddFolded(dirty, any, BoxOf(document.zones[index]));
    }
    val out = ApplyCall(edit);
    if (!out["error"].isUndefined()) return out;
    boxesStale = true;
    if (!oneZone) {
        out.set("dirty", val::null());
        return out;
    }
    if (kind != "remove" && index < document.zones.size()) AddFolded(dirty, any, BoxOf(document.zones[index]));
    if (kind == "name") any = false;  // a name shows nowhere on the view
    out.set("dirty", any ? BoxValue(dirty) : val::array());
    return out;
}

// The topmost zone whose shape, as drawn, holds the world point (an edge
// counts as inside, as for the mask), or -1; its box is looked at first.
int HitBoxedCall(double x, double y) {
    const std::vector<Box>& boxes = Boxes();
    for (std::size_t i = document.zones.size(); i-- > 0;) {
        const Box& b = boxes[i];
        if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) continue;
        if (document.zones[i].Contains(x, y)) return int(i);
    }
    return -1;
}

// The zone as ZoneCall gives it, with its box for the page's culling.
val ZoneBoxedCall(int index) {
    val out = ZoneCall(index);
    if (!out.isNull()) out.set("box", BoxValue(BoxOf(document.zones[std::size_t(index)])));
    return out;
}

val OpenBoxedCall(const std::string& bytes, const std::string& name) {
    boxesStale = true;
    return OpenCall(bytes, name);
}

// Where a pointer at (x, y) places a point: on another zone's corner within
// `reach` world units, else on the nearest zone edge within reach, else on
// the axes (X = 0, Y = 0) or the field's sides and ends within reach (the
// other coordinate on the grid), else on the grid of `grid` units. The zone
// `skip` (being dragged) is not snapped to. Gives {x, y, what}: `what` names
// what was met, in the words the page shows.
struct Snap {
    double x = 0, y = 0, distance = 0;
    std::string what;
    bool found = false;
    const char* kind = "";  // corner, edge, line, grid, or none
};
void Consider(Snap& best, double x, double y, double px, double py, double reach, const std::string& what) {
    const double d = std::hypot(x - px, y - py);
    if (d <= reach && (!best.found || d < best.distance)) best = {x, y, d, what, true, best.kind};
}
// The corners a zone offers: a rect's four, a circle's centre and its four extreme points, a polygon's.
template <typename Visit>
void CornersOf(const Zone& zone, Visit visit) {
    const auto& p = zone.points;
    switch (zone.shape) {
    case Zone::Shape::Rect:
        visit(p[0].x, p[0].y), visit(p[1].x, p[0].y), visit(p[1].x, p[1].y), visit(p[0].x, p[1].y);
        return;
    case Zone::Shape::Circle:
        visit(p[0].x, p[0].y);
        visit(p[0].x + zone.radius, p[0].y), visit(p[0].x - zone.radius, p[0].y);
        visit(p[0].x, p[0].y + zone.radius), visit(p[0].x, p[0].y - zone.radius);
        return;
    case Zone::Shape::Polygon:
        for (const WorldPoint& q : p) visit(q.x, q.y);
        return;
    }
}
template <typename Visit>
void EdgesOf(const Zone& zone, Visit visit) {
    const auto& p = zone.points;
    if (zone.shape == Zone::Shape::Rect) {
        const WorldPoint a = p[0], b{p[1].x, p[0].y}, c = p[1], d{p[0].x, p[1].y};
        visit(a, b), visit(b, c), visit(c, d), visit(d, a);
    } else if (zone.shape == Zone::Shape::Polygon) {
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) visit(p[j], p[i]);
    }
}
val SnapCall(double x, double y, double reach, double grid, int skip) {
    const std::vector<Box>& boxes = Boxes();
    Snap best;
    const auto near = [&](std::size_t i) {
        const Box& b = boxes[i];
        return int(i) != skip && x >= b.x0 - reach && x <= b.x1 + reach && y >= b.y0 - reach && y <= b.y1 + reach;
    };
    for (std::size_t i = 0; i < document.zones.size(); ++i) {
        if (!near(i)) continue;
        const std::string what = "corner of " + ZoneLabel(document.zones[i], i);
        CornersOf(document.zones[i], [&](double cx, double cy) { Consider(best, cx, cy, x, y, reach, what); });
    }
    if (best.found) best.kind = "corner";
    if (!best.found) {
        for (std::size_t i = 0; i < document.zones.size(); ++i) {
            if (!near(i)) continue;
            const Zone& zone = document.zones[i];
            const std::string what = "edge of " + ZoneLabel(zone, i);
            if (zone.shape == Zone::Shape::Circle) {
                const double d = std::hypot(x - zone.points[0].x, y - zone.points[0].y);
                if (d > 0)
                    Consider(best, zone.points[0].x + (x - zone.points[0].x) * zone.radius / d,
                             zone.points[0].y + (y - zone.points[0].y) * zone.radius / d, x, y, reach, what);
            }
            EdgesOf(zone, [&](WorldPoint a, WorldPoint b) {
                const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
                const double t = length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
                Consider(best, a.x + t * dx, a.y + t * dy, x, y, reach, what);
            });
        }
        if (best.found) best.kind = "edge";
    }
    const auto onGrid = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
    if (!best.found) {
        // The lines of the field: each coordinate on its nearest within reach, or on the grid.
        const auto line = [&](double v, const std::vector<std::pair<double, std::string>>& lines, std::string& what) {
            double at = onGrid(v), nearest = reach;
            for (const auto& [place, name] : lines)
                if (std::fabs(v - place) <= nearest) at = place, nearest = std::fabs(v - place), what = name;
            return at;
        };
        std::string whatX, whatY;
        best.x = line(x,
                      {{0.0, "the axis X = 0"},
                       {-double(kMaskWidth), "the field's side"},
                       {double(kMaskWidth), "the field's side"}},
                      whatX);
        best.y = line(y,
                      {{0.0, "the axis Y = 0 (halfway line)"},
                       {-double(kMaskHeight), "the blue goal end"},
                       {double(kMaskHeight), "the orange goal end"}},
                      whatY);
        best.what = whatX.empty() && whatY.empty() ? (grid > 0 ? "the grid" : "")
                    : whatX.empty()                ? whatY
                    : whatY.empty()                ? whatX
                                                   : whatX + " and " + whatY;
        best.kind = whatX.empty() && whatY.empty() ? (grid > 0 ? "grid" : "") : "line";
    }
    val out = val::object();
    out.set("x", best.x);
    out.set("y", best.y);
    out.set("what", best.what);
    out.set("kind", std::string(best.kind));
    return out;
}

// A shape's size as the page shows it while it is drawn or dragged: width and
// height of its box, a circle's radius, and the area inside it (even-odd for a
// polygon that crosses itself, where the crossed parts are holes), with
// whether a polygon's edges cross.
val MeasureCall(const std::string& shape, const val& coords) {
    const std::vector<double> k = emscripten::convertJSArrayToNumberVector<double>(coords);
    const std::size_t count = k.size();
    val out = val::object();
    if (shape == "circle" && count == 3) {
        out.set("width", 2 * k[2]);
        out.set("height", 2 * k[2]);
        out.set("radius", k[2]);
        out.set("area", std::numbers::pi * k[2] * k[2]);
        return out;
    }
    if (count < 4) return out;
    double x0 = k[0], x1 = k[0], y0 = k[1], y1 = k[1];
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        x0 = std::min(x0, k[i]), x1 = std::max(x1, k[i]);
        y0 = std::min(y0, k[i + 1]), y1 = std::max(y1, k[i + 1]);
    }
    out.set("width", x1 - x0);
    out.set("height", y1 - y0);
    if (shape == "rect") {
        out.set("area", (x1 - x0) * (y1 - y0));
        return out;
    }
    // Whether two edges that share no corner meet; a long polygon is not looked at, for speed.
    const std::size_t n = count / 2;
    bool crosses = false;
    const auto side = [&](std::size_t a, std::size_t b, std::size_t c) {
        const double v = (k[2 * b] - k[2 * a]) * (k[2 * c + 1] - k[2 * a + 1]) -
                         (k[2 * b + 1] - k[2 * a + 1]) * (k[2 * c] - k[2 * a]);
        return (v > 0) - (v < 0);
    };
    constexpr std::size_t kLongestLookedAt = 2000;
    if (n <= kLongestLookedAt)
        for (std::size_t i = 0; i < n && !crosses; ++i)
            for (std::size_t j = i + 2; j < n && !crosses; ++j) {
                const std::size_t i2 = (i + 1) % n, j2 = (j + 1) % n;
                if (j2 == i) continue;
                crosses = side(i, i2, j) * side(i, i2, j2) < 0 && side(j, j2, i) * side(j, j2, i2) < 0;
            }
    out.set("crosses", crosses);
    // The area inside by the even-odd rule is the shoelace's only when no edges cross.
    if (!crosses) {
        double twice = 0;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) twice += k[2 * j] * k[2 * i + 1] - k[2 * i] * k[2 * j + 1];
        out.set("area", std::fabs(twice) / 2);
    }
    return out;
}

// The view of the document, made from only the zones
// that can mark a picture pixel the asked part shows: the part's box and each
// zone's, folded onto the quarter, meet. A small part of a field of many
// zones, as after an edit, costs the zones near it.
val ViewPartCall(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    const Box part{x0, y0, x0 + std::max(columns, 0) * unitsPerPixel, y0 + std::max(rows, 0) * unitsPerPixel};
    Box folded;
    bool any = false;
    AddFolded(folded, any, part);
    const std::vector<Box>& boxes = Boxes();
    ZoneFile near;
    near.width = document.width;
    near.height = document.height;
    std::copy(std::begin(document.background), std::end(document.background), std::begin(near.background));
    for (std::size_t i = 0; i < document.zones.size(); ++i) {
        const auto [zx0, zx1] = Folded(boxes[i].x0, boxes[i].x1);
        const auto [zy0, zy1] = Folded(boxes[i].y0, boxes[i].y1);
        if (zx1 >= folded.x0 && zx0 <= folded.x1 && zy1 >= folded.y0 && zy0 <= folded.y1)
            near.zones.push_back(document.zones[i]);
    }
    return ViewOf(near, x0, y0, unitsPerPixel, columns, rows, show);
}

// The indices of the zones whose boxes lie wholly inside the world box, in order.
val ZonesInCall(double x0, double y0, double x1, double y1) {
    const Box area{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const std::vector<Box>& boxes = Boxes();
    val out = val::array();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].x0 >= area.x0 && boxes[i].x1 <= area.x1 && boxes[i].y0 >= area.y0 && boxes[i].y1 <= area.y1)
            out.call<void>("push", int(i));
    return out;
}

// The zones file's text of some zones of the document (the clipboard's text for a copy).
std::string CopyTextCall(const val& indices) {
    ZoneFile part;
    part.width = document.width;
    part.height = document.height;
    std::copy(std::begin(document.background), std::end(document.background), std::begin(part.background));
    for (const int i : emscripten::convertJSArrayToNumberVector<int>(indices))
        if (i >= 0 && std::size_t(i) < document.zones.size()) part.zones.push_back(document.zones[std::size_t(i)]);
    return ZonesText(part);
}

// Pasted text read as build reads a zones file, with its limits: the text of
// each zone, for the page's inserts (which check the document's limits), or
// {error}. A zone object or a list of them, as copied out of a zones file in
// a text editor, is read as the zones of a file.
val PasteTextsCall(const std::string& text) {
    const std::string name = "the pasted text";
    ZoneFile pasted;
    try {
        pasted = ParseZones(text, name);
    } catch (const std::exception& first) {
        const auto start = text.find_first_not_of(" \t\r\n");
        const bool bare = start != std::string::npos && (text[start] == '[' || text[start] == '{');
        try {
            if (!bare || text.size() > kZonesFileBytes) throw;
            pasted = ParseZones(text[start] == '[' ? "{\"zones\": " + text + "}" : "{\"zones\": [" + text + "]}", name);
        } catch (const std::exception&) {
            return Failure(first.what());
        }
    }
    val out = val::object();
    val zones = val::array();
    for (const Zone& zone : pasted.zones) zones.call<void>("push", ZoneText(zone));
    out.set("zones", zones);
    return out;
}

// A position kept to 1/64 of a world unit, as the page keeps the mouse's:
// such numbers add and subtract without rounding.
double Exact(double v) noexcept { return std::round(v * 64.0) / 64.0; }

// The edits of the shape editor's gestures on one zone, each made as a
// "shape" edit so that the reader checks the result and its inverse restores
// the zone: a corner added before corner k, corner k removed, the zone turned
// by `degrees` about its box's centre (a rect becomes a polygon; a circle
// turns about its own centre and stays as it is).
val CornerEditCall(const val& edit) {
    try {
        const std::string kind = edit["kind"].as<std::string>();
        const std::size_t index = IndexOf(edit, document.zones.size());
        const Zone& zone = document.zones[index];
        std::vector<WorldPoint> points;
        if (kind == "rotate") {
            if (zone.shape == Zone::Shape::Circle) {
                val out = val::object();
                out.set("inverse", EditWith("name", index));
                out["inverse"].set("value", zone.name);
                out.set("changed", val::array());
                out.set("dirty", val::array());
                return out;
            }
            points = zone.shape == Zone::Shape::Rect ? std::vector<WorldPoint>{zone.points[0],
                                                                               {zone.points[1].x, zone.points[0].y},
                                                                               zone.points[1],
                                                                               {zone.points[0].x, zone.points[1].y}}
                                                     : zone.points;
            const Box box = BoxOf(zone);
            const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
            const double turn = edit["degrees"].as<double>() * std::numbers::pi / 180.0;
            const double c = std::cos(turn), s = std::sin(turn);
            for (WorldPoint& p : points)
                p = {Exact(cx + (p.x - cx) * c - (p.y - cy) * s), Exact(cy + (p.x - cx) * s + (p.y - cy) * c)};
        } else {
            if (zone.shape != Zone::Shape::Polygon)
                throw InputError(ZoneLabel(zone, index) +
                                 " is not a polygon: only a polygon's corners are added or removed");
            points = zone.points;
            const double at = edit["k"].as<double>();
            const std::size_t limit = kind == "corner-add" ? points.size() : points.size() - 1;
            if (!(at >= 0 && at <= double(limit)) || at != std::floor(at))
                throw InputError(ZoneLabel(zone, index) + " has no corner " + edit["k"].as<std::string>());
            if (kind == "corner-add")
                points.insert(points.begin() + std::ptrdiff_t(at),
                              WorldPoint{edit["x"].as<double>(), edit["y"].as<double>()});
            else
                points.erase(points.begin() + std::ptrdiff_t(at));
        }
        val shape = EditWith("shape", index);
        shape.set("shape", std::string("polygon"));
        std::vector<double> coords;
        for (const WorldPoint& p : points) coords.push_back(p.x), coords.push_back(p.y);
        shape.set("coords", Doubles(coords));
        return EditCall(shape);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// What the field shows of itself, in the module's words: each half named for
// its team, each goal end, the halfway line and the axes, with where each
// stands in world units.
val FieldMarksCall() {
    val out = val::array();
    const auto mark = [&](const std::string& text, double x, double y, const char* kind, Rgb colour) {
        val item = val::object();
        item.set("text", text);
        item.set("x", x);
        item.set("y", y);
        item.set("kind", std::string(kind));
        item.set("colour", ColourOf(colour));
        out.call<void>("push", item);
    };
    const double w = kMaskWidth, h = kMaskHeight;
    mark("BLUE TEAM'S HALF", 0, -h / 2, "half", kBlueTeamZone);
    mark("ORANGE TEAM'S HALF", 0, h / 2, "half", kOrangeTeamZone);
    mark("blue goal end, Y = " + std::to_string(-kMaskHeight), 0, -h, "end", kBlueTeamZone);
    mark("orange goal end, Y = " + std::to_string(kMaskHeight), 0, h, "end", kOrangeTeamZone);
    mark("halfway line, Y = 0", -w, 0, "halfway", kHalfwayLine);
    mark("X = 0", 0, 0, "axis", kHalfwayLine);
    return out;
}

// --- end of the shape editor's calls ---------------------------------------------------------

// --- a mask picture the player already has -------------------------------------------------

// The largest mask file the page opens: a 4096 by 5120 BMP of 32 bits a pixel
// is 80 MiB; anything larger is no mask a painting program saves.
constexpr std::size_t kMaxOpenedBytes = 100'000'000;

// The picture opened last, as decoded: a view of it, not part of the document.
image::DecodedPicture opened;

std::vector<std::uint8_t> BytesOf(const val& bytes) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
}

std::string TooLarge(std::size_t size) {
    return "the file is " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kMaxOpenedBytes / 1'000'000) + " MB the editor opens";
}

// Those pixels of the opened picture.
MaskPicture PickOpened(const std::vector<int>& columns, const std::vector<int>& rows) {
    MaskPicture picture{int(columns.size()), int(rows.size()), {}, {}};
    picture.pixels.reserve(columns.size() * rows.size());
    for (const int r : rows)
        for (const int c : columns)
            picture.pixels.push_back(opened.pixels[std::size_t(r) * std::size_t(opened.width) + std::size_t(c)]);
    return picture;
}

// Decodes a mask file's bytes with the image layer's decoders and reports on
// it as `fendrake-mask check --json` does on the same file, `name` standing for
// the file. The picture is kept for maskView and maskProbe while no other is
// opened; a file that does not decode leaves the one opened before.
val OpenMaskCall(const val& bytes, const std::string& name) {
    try {
        const std::size_t size = bytes["length"].as<std::size_t>();
        if (size > kMaxOpenedBytes) return Failure(name + ": " + TooLarge(size));
        const std::vector<std::uint8_t> data = BytesOf(bytes);
        CheckReport report;
        report.file = name;
        report.readable = true;
        report.header = ReadPictureHeader(data.data(), std::min(data.size(), kCheckHeaderBytes), data.size());
        report.width = report.header.width;
        report.height = report.header.height;
        image::DecodedPicture picture = image::DecodeInMemory(data.data(), data.size());
        if (picture.status != Gdiplus::Ok) {
            report.reason = UndecodedReason(image::StatusText(picture.status), report.header);
        } else {
            report.decodable = true;
            std::vector<std::uint32_t> raster(std::size_t(kMaskWidth) * kMaskHeight);
            const PixelRows rows{picture.pixels.get(), picture.width, picture.height,
                                 std::ptrdiff_t(picture.width) * std::ptrdiff_t(sizeof(std::uint32_t))};
            const MutablePixelRows target{raster.data(), kMaskWidth, kMaskHeight,
                                          std::ptrdiff_t(kMaskWidth) * std::ptrdiff_t(sizeof(std::uint32_t))};
            Stretch(rows, target);
            report.width = picture.width;
            report.height = picture.height;
            SurveyInto(report, PixelRows{target.pixels, target.width, target.height, target.stride});
            opened = std::move(picture);
        }
        nlohmann::ordered_json json = ToJson(report);
        json["descriptions"] = nlohmann::ordered_json::array();
        for (const Problem& problem : report.survey.problems)
            json["descriptions"].push_back(ProblemDescription(problem, report.survey));
        val out = val::object();
        out.set("json", json.dump());
        out.set("opened", report.decodable);
        return out;
    } catch (const std::exception& e) {
        return Failure(name + ": " + e.what());
    }
}

val MaskViewCall(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    if (!opened.pixels) return Failure("no mask is open");
    try {
        return View(opened.width, opened.height, PickOpened, x0, y0, unitsPerPixel, columns, rows, show);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// Opacities from 0 to 1; anything else, not a number included, is opaque.
void ViewAlphaCall(double marked, double unmarked) {
    const auto alpha = [](double opacity) {
        return opacity >= 0.0 && opacity <= 1.0 ? std::uint8_t(std::lround(opacity * 255.0)) : std::uint8_t{255};
    };
    viewAlpha.marked = alpha(marked);
    viewAlpha.unmarked = alpha(unmarked);
}

val MaskProbeCall(double worldX, double worldY) {
    if (!opened.pixels) return Failure("no mask is open");
    try {
        return Probe(opened.width, opened.height, PickOpened, worldX, worldY);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// Why a mask file of `size` bytes is not opened, or "": the page asks before it reads the file.
std::string MaskSizeFaultCall(double size, const std::string& name) {
    return size > double(kMaxOpenedBytes) ? name + ": " + TooLarge(std::size_t(size)) : std::string();
}

void CloseMaskCall() { opened = {}; }

// The zones file that `fendrake-mask trace` writes for a mask file's bytes,
// byte for byte: the same decoders, the same trace.
val TraceMaskCall(const val& bytes, const std::string& name) {
    try {
        const std::size_t size = bytes["length"].as<std::size_t>();
        if (size > kMaxOpenedBytes) return Failure(name + ": " + TooLarge(size));
        const std::vector<std::uint8_t> data = BytesOf(bytes);
        const image::DecodedPicture picture = image::DecodeInMemory(data.data(), data.size());
        if (picture.status != Gdiplus::Ok) {
            const PictureHeader header =
                ReadPictureHeader(data.data(), std::min(data.size(), kCheckHeaderBytes), data.size());
            return Failure(name + ": " + UndecodedReason(image::StatusText(picture.status), header));
        }
        const TracedMask traced = TraceMask({picture.pixels.get(), picture.width, picture.height,
                                             std::ptrdiff_t(picture.width) * std::ptrdiff_t(sizeof(std::uint32_t))});
        if (traced.Refused()) return Failure(name + ": " + traced.refusal);
        val out = val::object();
        out.set("text", traced.text);
        out.set("ownHalfZones", double(traced.ownHalfZones));
        out.set("otherHalfZones", double(traced.otherHalfZones));
        out.set("points", double(traced.points));
        out.set("width", traced.width);
        out.set("height", traced.height);
        out.set("stretched", traced.stretched);
        return out;
    } catch (const std::exception& e) {
        return Failure(name + ": " + e.what());
    }
}

}  // namespace

EMSCRIPTEN_BINDINGS(fendrake_editor) {
    emscripten::function("read", &ReadCall);
    emscripten::function("build", &BuildCall);
    emscripten::function("survey", &SurveyCall);
    emscripten::function("view", &ViewCall);
    emscripten::function("probe", &ProbeCall);
    emscripten::function("facts", &FactsCall);
    emscripten::function("sizeFault", &SizeFaultCall);
    emscripten::function("open", &OpenBoxedCall);
    emscripten::function("apply", &EditCall);
    emscripten::function("info", &InfoCall);
    emscripten::function("zone", &ZoneBoxedCall);
    emscripten::function("hit", &HitBoxedCall);
    emscripten::function("snap", &SnapCall);
    emscripten::function("measure", &MeasureCall);
    emscripten::function("zonesIn", &ZonesInCall);
    emscripten::function("copyText", &CopyTextCall);
    emscripten::function("pasteTexts", &PasteTextsCall);
    emscripten::function("fieldMarks", &FieldMarksCall);
    emscripten::function("text", &TextCall);
    emscripten::function("rename", &RenameCall);
    emscripten::function("buildDocument", &BuildDocumentCall);
    emscripten::function("viewDocument", &ViewPartCall);
    emscripten::function("probeDocument", &ProbeDocumentCall);
    emscripten::function("openMask", &OpenMaskCall);
    emscripten::function("maskView", &MaskViewCall);
    emscripten::function("maskProbe", &MaskProbeCall);
    emscripten::function("viewAlpha", &ViewAlphaCall);
    emscripten::function("closeMask", &CloseMaskCall);
    emscripten::function("maskSizeFault", &MaskSizeFaultCall);
    emscripten::function("traceMask", &TraceMaskCall);
    emscripten::constant("maskWidth", kMaskWidth);
    emscripten::constant("maskHeight", kMaskHeight);
}
