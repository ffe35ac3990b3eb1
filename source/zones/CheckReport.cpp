#include "CheckReport.h"

#include "MaskRules.h"

#include <cstring>
#include <sstream>

namespace fendrake::zones {
namespace {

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
    out.update(ToJson(report.survey));
    return out;
}

nlohmann::ordered_json ToJson(const Survey& survey) {
    using Json = nlohmann::ordered_json;
    Json out;
    out["zoneCount"] = survey.zoneCount;
    out["zones"] = Json::array();
    for (const ZoneFound& zone : survey.zones)
        out["zones"].push_back({{"rule", RuleName(zone.rule)}, {"area", zone.area}, {"bbox", zone.bbox}});
    out["problems"] = Json::array();
    for (const Problem& problem : survey.problems)
        out["problems"].push_back({{"kind", ProblemName(problem.kind)},
                                   {"count", problem.count},
                                   {"example", problem.example ? Json(*problem.example) : Json(nullptr)}});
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

}  // namespace fendrake::zones
