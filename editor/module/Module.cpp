// The mask editor's WebAssembly module: the page's calls into the same zones
// reader, rasteriser, BMP writer, survey, tracer, picture decoders and mask
// rules that fendrake-mask and the plug-in run. The page shows what these return and computes nothing that
// is saved or shown as a result.
//
// Every call on zones takes the zones file's text and a name that stands for
// the file in messages, so a call is a whole `build` on its own; the last text
// read is kept, because the page asks about the same zones many times between
// edits. A mask picture is opened from its file's bytes and kept, as a view
// beside the zones, until another is opened.

#include "BmpFile.h"
#include "CheckReport.h"
#include "DecodeInMemory.h"
#include "FieldView.h"
#include "MaskRules.h"
#include "PictureHeader.h"
#include "Stretch.h"
#include "StretchAnalysis.h"
#include "Survey.h"
#include "Trace.h"
#include "Zones.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace fendrake;
using namespace fendrake::zones;
using emscripten::val;

// The team numbers the plug-in sees: 0 is blue, any other orange.
constexpr std::uint8_t kBlueTeam = 0;
constexpr std::uint8_t kOrangeTeam = 1;
// What the view tells of each display pixel.
constexpr std::uint8_t kBlueCarDemolished = 1;
constexpr std::uint8_t kOrangeCarDemolished = 2;
constexpr std::uint8_t kOffTheMask = 4;  // no pixel of the working mask: never a zone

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

val Failure(const std::string& message) {
    val out = val::object();
    out.set("error", message);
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

// The BMP file that `fendrake-mask build` writes for these zones.
val BuildCall(const std::string& text, const std::string& name) {
    try {
        const MaskPicture mask = BuildMask(Zones(text, name));
        val out = val::object();
        out.set("bmp", Bytes(bmp::Encode(mask.width, mask.height, mask.pixels.data())));
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// What `fendrake-mask check --json` reports of that BMP, as JSON text, with
// whether each zone marks a pixel and each problem in the words of `check`.
val SurveyCall(const std::string& text, const std::string& name) {
    try {
        const MaskPicture mask = BuildMask(Zones(text, name));
        const std::vector<std::uint8_t> bmp = bmp::Encode(mask.width, mask.height, mask.pixels.data());
        CheckReport report;
        report.file = name;
        report.readable = report.decodable = true;
        report.header = ReadPictureHeader(bmp.data(), bmp.size(), bmp.size());
        report.width = mask.width;
        report.height = mask.height;
        report.across = StretchOf(kMaskWidth, mask.width);
        report.down = StretchOf(kMaskHeight, mask.height);
        std::vector<std::uint32_t> raster(std::size_t(kMaskWidth) * kMaskHeight);
        const PixelRows picture{mask.pixels.data(), mask.width, mask.height,
                                std::ptrdiff_t(mask.width) * std::ptrdiff_t(sizeof(std::uint32_t))};
        const MutablePixelRows rows{raster.data(), kMaskWidth, kMaskHeight,
                                    std::ptrdiff_t(kMaskWidth) * std::ptrdiff_t(sizeof(std::uint32_t))};
        Stretch(picture, rows);
        report.survey = SurveyRaster(PixelRows{rows.pixels, rows.width, rows.height, rows.stride}, report.across.factor,
                                     report.down.factor);
        nlohmann::ordered_json json = ToJson(report);
        json["zoneMarks"] = mask.zoneMarks;
        json["descriptions"] = nlohmann::ordered_json::array();
        for (const Problem& problem : report.survey.problems)
            json["descriptions"].push_back(ProblemDescription(problem, report.survey));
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
// `show` asks for (0 both, 1 blue, 2 orange).
std::vector<std::uint8_t> viewBytes, viewRgba;
// `pick(columns, rows)` gives those pixels of a picture of width by height.
template <typename Pick>
val View(int width, int height, Pick pick, double x0, double y0, double unitsPerPixel, int columns, int rows,
         int show) {
    {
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
                const Rgb colour = ZoneColour(bits & showBlue, bits & showOrange, i, j);
                rgba[4 * i] = colour.r;
                rgba[4 * i + 1] = colour.g;
                rgba[4 * i + 2] = colour.b;
                rgba[4 * i + 3] = (bits & kOffTheMask) ? 0 : 255;
            }
        }
        val out = val::object();
        out.set("hits", val(emscripten::typed_memory_view(viewBytes.size(), viewBytes.data())));
        out.set("rgba", val(emscripten::typed_memory_view(viewRgba.size(), viewRgba.data())));
        return out;
    }
}

val ViewCall(const std::string& text, const std::string& name, double x0, double y0, double unitsPerPixel, int columns,
             int rows, int show) {
    try {
        const ZoneFile& zones = Zones(text, name);
        return View(
            zones.width, zones.height,
            [&](const std::vector<int>& c, const std::vector<int>& r) { return BuildMaskAt(zones, c, r); }, x0, y0,
            unitsPerPixel, columns, rows, show);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

// What happens at one world position: its working-mask pixel, the picture
// pixel behind it, that pixel's colour and whether a car of each team is
// demolished there.
template <typename Pick>
val Probe(int width, int height, Pick pick, double worldX, double worldY) {
    {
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
    }
}

val ProbeCall(const std::string& text, const std::string& name, double worldX, double worldY) {
    try {
        const ZoneFile& zones = Zones(text, name);
        return Probe(
            zones.width, zones.height,
            [&](const std::vector<int>& c, const std::vector<int>& r) { return BuildMaskAt(zones, c, r); }, worldX,
            worldY);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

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
            ReportRaster(report, picture.width, picture.height,
                         PixelRows{target.pixels, target.width, target.height, target.stride});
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

val MaskProbeCall(double worldX, double worldY) {
    if (!opened.pixels) return Failure("no mask is open");
    try {
        return Probe(opened.width, opened.height, PickOpened, worldX, worldY);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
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
    emscripten::function("openMask", &OpenMaskCall);
    emscripten::function("maskView", &MaskViewCall);
    emscripten::function("maskProbe", &MaskProbeCall);
    emscripten::function("closeMask", &CloseMaskCall);
    emscripten::function("traceMask", &TraceMaskCall);
    emscripten::constant("maskWidth", kMaskWidth);
    emscripten::constant("maskHeight", kMaskHeight);
}
