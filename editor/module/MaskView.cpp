/*
 * Opens a mask picture from the page's bytes, reports on it, and serves views and probes of it
 * until it is closed or another is opened. The decoded picture lives in TheEditor().mask, which
 * openMask fills, closeMask empties, and maskView and maskProbe read through PickOpened. Tracing
 * takes its own bytes and leaves that picture alone. Failures, thrown or found, go back to the
 * page as a Failure that begins with the file's name, except when no mask is open.
 */
#include "MaskView.h"

#include "CheckReport.h"
#include "DecodeInMemory.h"
#include "Editor.h"
#include "PictureHeader.h"
#include "Stretch.h"
#include "Survey.h"
#include "Trace.h"
#include "View.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace fendrake::editor {
namespace {

using namespace fendrake::zones;

// The largest mask file the page opens: a 4096 by 5120 BMP of 32 bits a pixel
// is 80 MiB; anything larger is no mask a painting program saves.
constexpr std::size_t kMaxOpenedBytes = 100'000'000;

std::vector<std::uint8_t> BytesOf(const val& bytes) {
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
}

// The limit is shown in millions of bytes: a file of 100000001 bytes is said to be more than the
// 100 MB the editor opens.
std::string TooLarge(std::size_t size) {
    return "the file is " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kMaxOpenedBytes / 1'000'000) + " MB the editor opens";
}

// Those pixels of the opened picture.
MaskPicture PickOpened(const std::vector<int>& columns, const std::vector<int>& rows) {
    // Reads the editor's picture directly, so a caller must first make sure that one is open; the
    // rows and columns must lie inside it.
    const image::DecodedPicture& opened = TheEditor().mask;
    MaskPicture picture{int(columns.size()), int(rows.size()), {}, {}};
    picture.pixels.reserve(columns.size() * rows.size());
    // Pixels are laid out row by row, as in the source: in a picture 512 wide, row 2, column 3 is
    // at 2 * 512 + 3 = 1027.
    for (const int r : rows)
        for (const int c : columns)
            picture.pixels.push_back(opened.pixels[std::size_t(r) * std::size_t(opened.width) + std::size_t(c)]);
    return picture;
}

}  // namespace

val openMask(const val& bytes, const std::string& name) {
    try {
        const std::size_t size = bytes["length"].as<std::size_t>();
        // The length is checked before the bytes are copied out of the page's array, so an
        // oversized file costs no memory here.
        if (size > kMaxOpenedBytes) return Failure(name + ": " + TooLarge(size));
        const std::vector<std::uint8_t> data = BytesOf(bytes);
        CheckReport report;
        report.file = name;
        report.readable = true;
        // The header is read apart from the decoding, so that the report has a size, and a reason
        // can be worded, even when the picture can't be decoded. At most kCheckHeaderBytes are
        // looked at, but the full size is passed too.
        report.header = ReadPictureHeader(data.data(), std::min(data.size(), kCheckHeaderBytes), data.size());
        report.width = report.header.width;
        report.height = report.header.height;
        image::DecodedPicture picture = image::DecodeInMemory(data.data(), data.size());
        if (picture.status != Gdiplus::Ok) {
            report.reason = UndecodedReason(image::StatusText(picture.status), report.header);
        } else {
            report.decodable = true;
            // The survey is made on the picture stretched to the mask's own size, not on the
            // picture as saved.
            std::vector<std::uint32_t> raster(std::size_t(kMaskWidth) * kMaskHeight);
            // The stride is in bytes, four for each pixel: a picture 512 wide has rows of 2048.
            // The rows point into `picture`, which must therefore stay in place until the stretch
            // is done.
            const PixelRows rows{picture.pixels.get(), picture.width, picture.height,
                                 std::ptrdiff_t(picture.width) * std::ptrdiff_t(sizeof(std::uint32_t))};
            const MutablePixelRows target{raster.data(), kMaskWidth, kMaskHeight,
                                          std::ptrdiff_t(kMaskWidth) * std::ptrdiff_t(sizeof(std::uint32_t))};
            Stretch(rows, target);
            // The decoded size replaces the header's, so the report gives the picture's real size
            // and not that of the stretched raster.
            report.width = picture.width;
            report.height = picture.height;
            SurveyInto(report, PixelRows{target.pixels, target.width, target.height, target.stride});
            // Moved only here, after the last read through `rows`. A file that fails to decode or
            // throws earlier leaves the mask opened before it in place.
            TheEditor().mask = std::move(picture);
        }
        nlohmann::ordered_json json = ToJson(report);
        // Set even when there are no problems, so the page always finds a list, in the same order
        // as the survey's problems.
        json["descriptions"] = nlohmann::ordered_json::array();
        for (const Problem& problem : report.survey.problems)
            json["descriptions"].push_back(ProblemDescription(problem, report.survey));
        val out = val::object();
        out.set("json", json.dump());
        // False with a report means the file was read but not decoded; the reason is in the
        // report.
        out.set("opened", report.decodable);
        return out;
    } catch (const std::exception& e) {
        return Failure(name + ": " + e.what());
    }
}

val maskView(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    const image::DecodedPicture& opened = TheEditor().mask;
    // The pixels are null until a picture has been opened, and again after closeMask.
    if (!opened.pixels) return Failure("no mask is open");
    return PictureView(opened.width, opened.height, PickOpened, x0, y0, unitsPerPixel, columns, rows, show);
}

val maskProbe(double worldX, double worldY) {
    const image::DecodedPicture& opened = TheEditor().mask;
    if (!opened.pixels) return Failure("no mask is open");
    return PictureProbe(opened.width, opened.height, PickOpened, worldX, worldY);
}

// Takes the size as a double and compares it before the cast, so the page can ask from a file's
// size alone. It gives the same words as openMask, or an empty text when the size is allowed.
std::string maskSizeFault(double size, const std::string& name) {
    return size > double(kMaxOpenedBytes) ? name + ": " + TooLarge(std::size_t(size)) : std::string();
}

void closeMask() { TheEditor().mask = {}; }

// Decodes for itself and hands the picture to TraceMask at its own size, without the stretch
// openMask makes for its survey. The picture is dropped on return; only the zones text and the
// counts go back.
val traceMask(const val& bytes, const std::string& name) {
    try {
        const std::size_t size = bytes["length"].as<std::size_t>();
        if (size > kMaxOpenedBytes) return Failure(name + ": " + TooLarge(size));
        const std::vector<std::uint8_t> data = BytesOf(bytes);
        const image::DecodedPicture picture = image::DecodeInMemory(data.data(), data.size());
        if (picture.status != Gdiplus::Ok) {
            // Here the header serves only to word the refusal, so it is read only after decoding
            // has failed.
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
        out.set("bothZones", double(traced.bothZones));
        out.set("points", double(traced.points));
        out.set("width", traced.width);
        out.set("height", traced.height);
        out.set("stretched", traced.stretched);
        return out;
    } catch (const std::exception& e) {
        return Failure(name + ": " + e.what());
    }
}

}  // namespace fendrake::editor
