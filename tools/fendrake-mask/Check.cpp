#include "Check.h"

#include "FileName.h"
#include "GdiPlus.h"
#include "GdiPlusSession.h"
#include "MaskRaster.h"
#include "MaskRules.h"
#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace fendrake::mask_tool {
namespace {
// How much of the head of a file is read for its header.
constexpr std::size_t kHeaderBytes = std::size_t{1} << 20;

std::string StatusText(Gdiplus::Status status) {
    switch (status) {
    case Gdiplus::Ok: return "it gave an empty picture";
    case Gdiplus::UnknownImageFormat: return "not a format, or a variant of one, that it decodes";
    case Gdiplus::OutOfMemory: return "too large for it, or out of memory";
    case Gdiplus::FileNotFound: return "file not found";
    case Gdiplus::AccessDenied: return "access denied";
    case Gdiplus::InvalidParameter: return "it refused the file";
    default: return "it failed with status " + std::to_string(int(status));
    }
}

// Why this platform's facility would not decode the file, in its own words and
// in the header's.
std::string UndecodedReason(const std::filesystem::path& file, const PictureHeader& header) {
    std::string reason = "this platform's image facility (the plug-in's decoder) cannot decode it: ";
    {
        Gdiplus::Bitmap probe(image::WideFileName(file).c_str());
        reason += StatusText(probe.GetLastStatus());
    }
    if (header.format.empty()) {
        reason += "; the file is not a BMP, PNG, GIF or JPEG picture";
    } else {
        reason += "; the header says " + header.format;
        if (header.bitsPerPixel > 0) reason += ", " + std::to_string(header.bitsPerPixel) + " bits a pixel";
        if (!header.encoding.empty()) reason += ", " + header.encoding;
        if (!header.fault.empty()) reason += "; " + header.fault;
    }
    return reason;
}

std::string Number(double value) {
    std::ostringstream out;
    out.precision(6);
    out << value;
    return out.str();
}

std::string Position(const std::optional<std::array<int, 2>>& at) {
    if (!at) return "";
    return "X " + std::to_string((*at)[0]) + ", Y " + std::to_string((*at)[1]);
}

std::string AxisText(const char* name, const AxisStretch& axis, int extent) {
    std::string text = std::string("    ") + name + ": " + Number(axis.factor);
    if (axis.whole)
        return text + ", a whole number: every picture pixel covers " + std::to_string(axis.widest) + " world units\n";
    if (axis.dropped > 0)
        text += ", less than 1: " + std::to_string(axis.dropped) + " of the picture's " + std::to_string(extent) +
                " pixels are not shown at all";
    else
        text += ", not a whole number: a picture pixel covers " + std::to_string(axis.narrowest) + " or " +
                std::to_string(axis.widest) + " world units";
    return text + ", so a border can lie up to " + Number(axis.borderShift) + " units from pixel x " +
           Number(axis.factor) + "\n";
}

}  // namespace

int CheckReport::ExitCode() const noexcept {
    if (!readable || !decodable) return 2;
    return survey.problems.empty() ? 0 : 1;
}

CheckReport CheckMask(const std::filesystem::path& file) {
    CheckReport report;
    report.file = fendrake::text::Utf8Of(file);
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        report.reason = "no such file";
        return report;
    }
    if (!std::filesystem::is_regular_file(status)) {
        report.reason = "not a file";
        return report;
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> head(std::size_t(std::min<std::uintmax_t>(error ? 0 : fileSize, kHeaderBytes)));
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    if (error || !in) {
        report.reason = "cannot be read";
        return report;
    }
    report.readable = true;
    report.header = ReadPictureHeader(head.data(), head.size(), fileSize);
    report.width = report.header.width;
    report.height = report.header.height;

    const GdiPlusSession session;
    MaskRaster raster;
    switch (raster.Load(file)) {
    case MaskRaster::Outcome::Loaded: report.decodable = true; break;
    case MaskRaster::Outcome::Undecoded: report.reason = UndecodedReason(file, report.header); return report;
    case MaskRaster::Outcome::NoPicture:
    case MaskRaster::Outcome::NoRaster: report.reason = "out of memory"; return report;
    }
    report.width = raster.PictureWidth();
    report.height = raster.PictureHeight();
    report.across = StretchOf(kMaskWidth, report.width);
    report.down = StretchOf(kMaskHeight, report.height);
    const bool read = raster.ReadRows(
        [&](const PixelRows& rows) { report.survey = SurveyRaster(rows, report.across.factor, report.down.factor); });
    if (!read) {
        report.decodable = false;
        report.reason = "the working raster could not be read back";
    }
    return report;
}

nlohmann::ordered_json ToJson(const CheckReport& report) {
    using Json = nlohmann::ordered_json;
    Json out;
    out["file"] = report.file;
    out["readable"] = report.readable;
    out["decodable"] = report.decodable;
    out["reason"] = report.reason.empty() ? Json(nullptr) : Json(report.reason);
    const PictureHeader& h = report.header;
    out["format"] = h.format.empty() ? Json(nullptr) : Json(h.format);
    out["bitsPerPixel"] = h.bitsPerPixel > 0 ? Json(h.bitsPerPixel) : Json(nullptr);
    out["encoding"] = h.encoding.empty() ? Json(nullptr) : Json(h.encoding);
    out["width"] = report.width > 0 ? Json(report.width) : Json(nullptr);
    out["height"] = report.height > 0 ? Json(report.height) : Json(nullptr);
    out["headerResolution"] =
        h.dpiX && h.dpiY ? Json{{"dpiX", *h.dpiX}, {"dpiY", *h.dpiY}, {"ignored", true}} : Json(nullptr);
    if (report.decodable) {
        auto axis = [](const AxisStretch& a) {
            return Json{{"factor", a.factor},           {"whole", a.whole},
                        {"narrowest", a.narrowest},     {"widest", a.widest},
                        {"borderShift", a.borderShift}, {"dropped", a.dropped}};
        };
        out["stretch"] = {{"across", axis(report.across)}, {"down", axis(report.down)}};
    } else {
        out["stretch"] = nullptr;
    }
    const Json survey = ToJson(report.survey);
    for (const auto& item : survey.items()) out[item.key()] = item.value();
    return out;
}

std::string ToText(const CheckReport& report) {
    std::ostringstream out;
    out << report.file << "\n";
    if (!report.readable) {
        out << "  cannot be read: " << report.reason << "\n";
        return out.str();
    }
    const PictureHeader& h = report.header;
    out << "  picture: ";
    if (report.width > 0 && report.height > 0) out << report.width << " by " << report.height << " pixels, ";
    out << (h.format.empty() ? "an unknown format" : h.format);
    if (h.bitsPerPixel > 0) out << ", " << h.bitsPerPixel << " bits a pixel";
    if (!h.encoding.empty()) out << ", " << h.encoding;
    out << "\n";
    if (h.dpiX && h.dpiY)
        out << "  header resolution: " << Number(*h.dpiX) << " by " << Number(*h.dpiY)
            << " dpi (ignored: only pixels count)\n";
    if (!report.decodable) {
        out << "  NOT DECODABLE: " << report.reason << "\n"
            << "  the plug-in would load a mask that marks nothing\n";
        return out.str();
    }
    out << "  decoded by this platform's image facility, as the plug-in decodes it\n";
    out << "  stretch onto " << kMaskWidth << " by " << kMaskHeight << " world units:\n"
        << AxisText("across", report.across, report.width) << AxisText("down", report.down, report.height);

    const Survey& s = report.survey;
    out << "  zones: " << s.zoneCount
        << " (world units of the quarter X >= 0, Y >= 0; each applies mirrored in all four quarters)\n";
    for (const ZoneFound& zone : s.zones) {
        out << "    " << RuleName(zone.rule) << std::string(12 - std::strlen(RuleName(zone.rule)), ' ') << zone.area
            << " sq units, X " << zone.bbox[0] << " to " << zone.bbox[2] << ", Y " << zone.bbox[1] << " to "
            << zone.bbox[3] << "\n";
    }
    if (s.zoneCount > s.zones.size()) out << "    and " << s.zoneCount - s.zones.size() << " smaller ones\n";

    if (s.problems.empty()) {
        out << "  problems: none\n";
        return out.str();
    }
    out << "  problems:\n";
    for (const Problem& p : s.problems) {
        out << "    " << ProblemName(p.kind) << ": ";
        switch (p.kind) {
        case ProblemKind::NearMiss:
            out << p.count << " sq units at " << kNearMissLowest << " to 254 beside a 255 of the same channel, e.g. at "
                << Position(p.example) << ": they look marked and mark nothing (paint them 255 or below "
                << kNearMissLowest << "; a soft brush or anti-aliasing leaves these)";
            break;
        case ProblemKind::Speck:
            out << p.count << " zones of at most " << kSpeckPictureCells << " picture pixels, e.g. at "
                << Position(p.example) << ": dithering or a stray click; cars are demolished there";
            break;
        case ProblemKind::Transparency:
            out << p.count << " sq units with alpha below 255, e.g. at " << Position(p.example)
                << ": the plug-in ignores alpha and goes by the colour alone";
            break;
        case ProblemKind::Empty: out << "the mask marks nothing: no car is ever demolished"; break;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace fendrake::mask_tool
