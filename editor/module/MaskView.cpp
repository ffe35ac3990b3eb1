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

std::string TooLarge(std::size_t size) {
    return "the file is " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kMaxOpenedBytes / 1'000'000) + " MB the editor opens";
}

// Those pixels of the opened picture.
MaskPicture PickOpened(const std::vector<int>& columns, const std::vector<int>& rows) {
    const image::DecodedPicture& opened = TheEditor().mask;
    MaskPicture picture{int(columns.size()), int(rows.size()), {}, {}};
    picture.pixels.reserve(columns.size() * rows.size());
    for (const int r : rows)
        for (const int c : columns)
            picture.pixels.push_back(opened.pixels[std::size_t(r) * std::size_t(opened.width) + std::size_t(c)]);
    return picture;
}

}  // namespace

Outcome<OpenedMask> OpenMaskFile(const std::vector<std::uint8_t>& data, const std::string& name) {
    try {
        if (data.size() > kMaxOpenedBytes) return Refusal{name + ": " + TooLarge(data.size())};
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
            const StretchedRaster raster(PackedRows(picture.pixels.get(), picture.width, picture.height));
            report.width = picture.width;
            report.height = picture.height;
            SurveyInto(report, raster.Rows());
            TheEditor().mask = std::move(picture);
        }
        nlohmann::ordered_json json = ToJson(report);
        json["descriptions"] = nlohmann::ordered_json::array();
        for (const Problem& problem : report.survey.problems)
            json["descriptions"].push_back(ProblemDescription(problem, report.survey));
        return OpenedMask{json.dump(), report.decodable};
    } catch (const std::exception& e) {
        return Refusal{name + ": " + e.what()};
    }
}

Outcome<const ViewBuffers*> OpenedView(double x0, double y0, double unitsPerPixel, int columns, int rows, int show) {
    const image::DecodedPicture& opened = TheEditor().mask;
    if (!opened.pixels) return Refusal{"no mask is open"};
    return PictureView(opened.width, opened.height, PickOpened, x0, y0, unitsPerPixel, columns, rows, show);
}

Outcome<Probed> OpenedProbe(double worldX, double worldY) {
    const image::DecodedPicture& opened = TheEditor().mask;
    if (!opened.pixels) return Refusal{"no mask is open"};
    return PictureProbe(opened.width, opened.height, PickOpened, worldX, worldY);
}

std::string maskSizeFault(double size, const std::string& name) {
    return size > double(kMaxOpenedBytes) ? name + ": " + TooLarge(std::size_t(size)) : std::string();
}

void closeMask() { TheEditor().mask = {}; }

Outcome<TracedMask> TraceMaskFile(const std::vector<std::uint8_t>& data, const std::string& name) {
    try {
        if (data.size() > kMaxOpenedBytes) return Refusal{name + ": " + TooLarge(data.size())};
        const image::DecodedPicture picture = image::DecodeInMemory(data.data(), data.size());
        if (picture.status != Gdiplus::Ok) {
            const PictureHeader header =
                ReadPictureHeader(data.data(), std::min(data.size(), kCheckHeaderBytes), data.size());
            return Refusal{name + ": " + UndecodedReason(image::StatusText(picture.status), header)};
        }
        const TracedMask traced = TraceMask({picture.pixels.get(), picture.width, picture.height,
                                             std::ptrdiff_t(picture.width) * std::ptrdiff_t(sizeof(std::uint32_t))});
        if (traced.Refused()) return Refusal{name + ": " + traced.refusal};
        return traced;
    } catch (const std::exception& e) {
        return Refusal{name + ": " + e.what()};
    }
}

}  // namespace fendrake::editor
