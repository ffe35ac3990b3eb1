/*
 * Turns the findings about one mask file into an exit code, a JSON report and a text report. The
 * report's width and height must be set before SurveyInto runs, since the stretch comes from them
 * and the survey from the stretch; the exit code and both formats then only read the report. Both
 * formats take their advice and effect from the same functions, so the words agree, but the JSON
 * leaves out the problem descriptions. ToText stops at the first stage that failed, while ToJson
 * writes its top-level keys whatever happened.
 */
#include "CheckReport.h"

#include "MaskRules.h"

#include <cstring>
#include <sstream>

namespace fendrake::zones {
namespace {

// Six significant digits without trailing zeros: 2.5 gives "2.5", where std::to_string would give
// "2.500000". From a million on, the stream changes to an exponent, as in 1.23457e+06.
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

// A whole factor returns early, as it needs no word on shifted borders. The other two cases share
// the closing sentence. With a factor of 2.5, narrowest 2 and widest 3, the text says that a
// picture pixel covers 2 or 3 world units.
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

// An unrecognized picture has an empty format, so it counts as not JPEG and gets the painting
// advice.
bool IsJpeg(const CheckReport& report) { return report.header.format == "JPEG"; }

}  // namespace

std::string UndecodedReason(const std::string& facilityWords, const PictureHeader& header) {
    std::string reason = "this platform's image facility (the plug-in's decoder) cannot decode it: " + facilityWords;
    // Without a format the other header fields, the fault included, are left out. With one, zero
    // bits or an empty encoding stands for unknown and is skipped.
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

void SurveyInto(CheckReport& report, const PixelRows& workingRaster) {
    // These are the picture's own sizes, not the working raster's: the factors tell the survey how
    // the picture's pixels were stretched.
    report.across = StretchOf(kMaskWidth, report.width);
    report.down = StretchOf(kMaskHeight, report.height);
    report.survey = SurveyRaster(workingRaster, report.across.factor, report.down.factor);
    // Going over budget leaves decodable as it was, so whoever reads the report must test
    // overBudget too. The shift turns bytes into MiB: 67108864 would print as 64. Within budget,
    // the reason is left untouched.
    if (report.survey.overBudget)
        report.reason = "more than " + std::to_string(kMaxSurveyRuns) +
                        " separate runs of marked pixels (noise or dithering): check stops rather than pass its " +
                        std::to_string(kDecodeBudget >> 20) +
                        " MiB budget; the plug-in would load the mask, but a mask like this is almost surely a "
                        "mistake";
}

// The exit code does not depend on this: a warning alone also gives 1.
Severity ProblemSeverity(ProblemKind kind) noexcept {
    return kind == ProblemKind::White || kind == ProblemKind::Empty ? Severity::Error : Severity::Warning;
}

// The effect is the reverse of the marking: where other-half covers most of the field, a car can
// stay only in its own half. Both rules together have no such one-sided effect, so Both gives an
// empty string.
std::string EffectOfRule(Rule rule) {
    switch (rule) {
    case Rule::OtherHalf: return "each team must stay in its own half: other-half marks most of the field";
    case Rule::OwnHalf: return "each team must stay out of its own half: own-half marks most of the field";
    case Rule::Both: break;
    }
    return "";
}

// The survey is read only for Empty, which has no count to tell and gives the highest blue and red
// instead, to show how far the mask is from marking.
std::string ProblemDescription(const Problem& p, const Survey& s) {
    const std::string at = p.example ? ", e.g. at " + Position(p.example) : "";
    switch (p.kind) {
    case ProblemKind::White:
        return std::to_string(p.count) + " sq units are white (red, green and blue all 255)" + at +
               ": white marks both rules, so every car is demolished there";
    case ProblemKind::MostlyMarked:
        return std::to_string(p.count) + " sq units, more than half of the field, are marked" + at +
               ": cars are demolished on most of the field";
    case ProblemKind::NearMiss:
        return std::to_string(p.count) + " sq units at " + std::to_string(kNearMissLowest) +
               " to 254 beside a 255 of the same channel" + at + ": they look marked and mark nothing";
    case ProblemKind::Speck:
        return std::to_string(p.count) + " zones of at most " + std::to_string(kSpeckPictureCells) + " picture pixels" +
               at + ": dithering or a stray click; cars are demolished there";
    case ProblemKind::Transparency:
        return std::to_string(p.count) + " sq units with alpha below 255" + at +
               ": the plug-in ignores alpha and goes by the colour alone";
    case ProblemKind::Empty:
        return "the mask marks nothing: no car is ever demolished; the highest blue is " +
               std::to_string(s.highestBlue) + " and the highest red is " + std::to_string(s.highestRed) +
               ", and only 255 marks";
    }
    return "";
}

namespace {

// What the player can do about it.
std::string Advice(const Problem& p, const CheckReport& report) {
    // Used for near misses and for an empty mask alike: exact colours painted into a JPEG can be
    // lost again on saving, so the file format has to change first.
    const char* kSaveLossless =
        "save the mask as BMP or PNG: a JPEG changes colours as it compresses and cannot "
        "keep a 255 exact";
    switch (p.kind) {
    case ProblemKind::White:
        return "paint the unmarked field a colour whose blue and red are below 255, such as red 0, green 40, blue 0 "
               "(a new canvas in most painting programs is white)";
    case ProblemKind::MostlyMarked:
        return "mark only the zones: paint the rest of the field a colour whose blue and red are below 255";
    case ProblemKind::NearMiss:
        if (IsJpeg(report)) return kSaveLossless;
        return "paint them 255 or below " + std::to_string(kNearMissLowest) +
               "; a soft brush or anti-aliasing leaves these";
    case ProblemKind::Speck:
        return "paint them over in the field's colour, or make them a zone of their own on purpose";
    case ProblemKind::Transparency: return "make the picture opaque so that it shows what the plug-in sees";
    case ProblemKind::Empty:
        if (IsJpeg(report)) return kSaveLossless;
        // A channel that comes close to 255 suggests zones painted with soft edges or a slightly
        // wrong colour; otherwise there is nothing like a zone yet. If kNearMissLowest were 240, a
        // highest blue of 250 would get the hard brush advice and one of 90 the advice to paint
        // zones.
        if (report.survey.highestBlue >= kNearMissLowest || report.survey.highestRed >= kNearMissLowest)
            return "paint the zones with blue or red at exactly 255, with a hard brush and no anti-aliasing";
        return "paint the zones: blue 255 where a car may not be in its own half, red 255 where it may not be in "
               "the other side's";
    }
    return "";
}

}  // namespace

int CheckReport::ExitCode() const noexcept {
    // Failures come before problems: a survey that stopped over its budget gives 2 even though the
    // picture decoded, whatever problems it had noted by then.
    if (!readable || !decodable || survey.overBudget) return 2;
    return survey.problems.empty() ? 0 : 1;
}

// Unknown values become null rather than missing keys, so a reader can rely on the top-level keys.
// ordered_json keeps them in the order in which they are set here.
nlohmann::ordered_json ToJson(const CheckReport& report) {
    using Json = nlohmann::ordered_json;
    Json out;
    // The JSON library refuses by default to write out a string that is not UTF-8, so this must be
    // the escaped name; fileIsUtf8 tells a reader whether it is the name as given.
    out["file"] = report.file;
    out["fileIsUtf8"] = report.fileIsUtf8;
    out["readable"] = report.readable;
    out["decodable"] = report.decodable;
    // Both arms are made Json so that the conditional has one type; the same holds for the nulls
    // below.
    out["reason"] = report.reason.empty() ? Json(nullptr) : Json(report.reason);
    const PictureHeader& h = report.header;
    out["format"] = h.format.empty() ? Json(nullptr) : Json(h.format);
    out["bitsPerPixel"] = h.bitsPerPixel > 0 ? Json(h.bitsPerPixel) : Json(nullptr);
    out["encoding"] = h.encoding.empty() ? Json(nullptr) : Json(h.encoding);
    out["width"] = report.width > 0 ? Json(report.width) : Json(nullptr);
    out["height"] = report.height > 0 ? Json(report.height) : Json(nullptr);
    out["headerResolution"] =
        h.dpiX && h.dpiY ? Json{{"dpiX", *h.dpiX}, {"dpiY", *h.dpiY}, {"ignored", true}} : Json(nullptr);
    // The stretch is written only for a decoded picture, as otherwise its fields would hold mere
    // defaults. It is still given when the survey went over budget.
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
    // This is the full count and can exceed the length of the zones list. After a survey over
    // budget these entries are written too, so a reader must look at the reason before relying on
    // them.
    out["zoneCount"] = report.survey.zoneCount;
    out["zones"] = Json::array();
    // The box is written as low X, low Y, high X, high Y, the order in which ToText reads it.
    for (const ZoneFound& zone : report.survey.zones)
        out["zones"].push_back({{"rule", RuleName(zone.rule)}, {"area", zone.area}, {"bbox", zone.bbox}});
    out["effect"] = report.survey.mostlyOneRule ? Json(EffectOfRule(*report.survey.mostlyOneRule)) : Json(nullptr);
    out["problems"] = Json::array();
    for (const Problem& problem : report.survey.problems) {
        Json entry = {{"kind", ProblemName(problem.kind)},
                      {"count", problem.count},
                      {"example", problem.example ? Json(*problem.example) : Json(nullptr)}};
        // These two keys appear only in an entry of this kind, so a reader must not expect them
        // elsewhere.
        if (problem.kind == ProblemKind::Empty) {
            entry["highestBlue"] = report.survey.highestBlue;
            entry["highestRed"] = report.survey.highestRed;
        }
        entry["advice"] = Advice(problem, report);
        out["problems"].push_back(entry);
    }
    return out;
}

std::string ToText(const CheckReport& report) {
    std::ostringstream out;
    out << report.file << "\n";
    // Nothing is known of the picture here, so neither header nor size is printed.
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
    // The picture line above still appears, with the size from the header if it gave one, but
    // stretch and zones need decoded pixels.
    if (!report.decodable) {
        out << "  NOT DECODABLE: " << report.reason << "\n"
            << "  the plug-in would load a mask that marks nothing\n";
        return out.str();
    }
    out << "  decoded by this platform's image facility, as the plug-in decodes it\n";
    out << "  stretch onto " << kMaskWidth << " by " << kMaskHeight << " world units:\n"
        << AxisText("across", report.across, report.width) << AxisText("down", report.down, report.height);

    const Survey& s = report.survey;
    // The stretch holds regardless of the survey and is already printed; zones and problems from a
    // survey cut short would mislead, so the report ends here.
    if (s.overBudget) {
        out << "  NOT SURVEYED: " << report.reason << "\n";
        return out.str();
    }
    out << "  zones: " << s.zoneCount
        << " (world units of the quarter X >= 0, Y >= 0; each applies mirrored in all four quarters)\n";
    for (const ZoneFound& zone : s.zones) {
        // Pads the rule's name to 12 columns: a name of 8 letters gets 4 spaces. A name must not
        // be longer than 12, because the unsigned subtraction would wrap to a huge length and
        // std::string would throw.
        out << "    " << RuleName(zone.rule) << std::string(12 - std::strlen(RuleName(zone.rule)), ' ') << zone.area
            << " sq units, X " << zone.bbox[0] << " to " << zone.bbox[2] << ", Y " << zone.bbox[1] << " to "
            << zone.bbox[3] << "\n";
    }
    // The comparison also keeps the unsigned subtraction from wrapping. With 25 zones found and 20
    // listed, it prints 5.
    if (s.zoneCount > s.zones.size()) out << "    and " << s.zoneCount - s.zones.size() << " smaller ones\n";
    if (s.mostlyOneRule) out << "  reads as: " << EffectOfRule(*s.mostlyOneRule) << "\n";

    if (s.problems.empty()) {
        out << "  problems: none\n";
        return out.str();
    }
    out << "  problems:\n";
    for (const Problem& p : s.problems)
        out << "    " << ProblemName(p.kind) << ": " << ProblemDescription(p, s)
            << "\n      what to do: " << Advice(p, report) << "\n";
    return out.str();
}

}  // namespace fendrake::zones
