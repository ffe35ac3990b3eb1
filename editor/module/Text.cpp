/*
 * Takes a zones file's text and runs one job on it: reading it back, building its BMP, surveying
 * that picture as JSON, or viewing and probing it. Each text call parses through ZonesOf inside a
 * try, so a parse error and an error of the job itself both come back as a Refusal with the
 * exception's message. BuildOf works on zones already read and lets its errors through to the
 * caller. View and probe pass on to ZonesView and ZonesProbe.
 */
#include "Text.h"

#include "BmpFile.h"
#include "BuildRules.h"
#include "CheckReport.h"
#include "Editor.h"
#include "PictureHeader.h"
#include "Stretch.h"
#include "Survey.h"
#include "View.h"

#include <exception>
#include <vector>

namespace fendrake::editor {

using namespace fendrake::zones;

Outcome<ReadZones> ReadText(const std::string& text, const std::string& name) {
    try {
        const ZoneFile& zones = ZonesOf(text, name);
        ReadZones out{ZonesText(zones), zones.width, zones.height, {}};
        // Entries are added in the file's order, so entry i describes zone i.
        for (const Zone& zone : zones.zones)
            out.zones.push_back({zone.FoldingChangesShape(0) || zone.FoldingChangesShape(1), zone.ReachesNegative()});
        return out;
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

std::vector<std::uint8_t> BuildOf(const ZoneFile& zones, const std::string& name) {
    const MaskPicture mask = BuildMask(zones);
    // Runs on the finished mask and before encoding, so zones that it refuses yield no bytes.
    RequireEveryZoneMarks(zones, mask, name);
    return bmp::Encode(mask.width, mask.height, mask.pixels.data());
}

Outcome<std::vector<std::uint8_t>> BuildText(const std::string& text, const std::string& name) {
    try {
        return BuildOf(ZonesOf(text, name), name);
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

Outcome<std::string> SurveyText(const std::string& text, const std::string& name) {
    try {
        const ZoneFile& zones = ZonesOf(text, name);
        const MaskPicture mask = BuildMask(zones);
        const std::vector<std::uint8_t> bmp = bmp::Encode(mask.width, mask.height, mask.pixels.data());
        CheckReport report;
        report.file = name;
        report.readable = report.decodable = true;
        // The header is read back from the encoded bytes, as from a file. Both sizes are the same
        // because the whole file is in memory.
        report.header = ReadPictureHeader(bmp.data(), bmp.size(), bmp.size());
        report.width = mask.width;
        report.height = mask.height;
        const StretchedRaster raster(PackedRows(mask.pixels.data(), mask.width, mask.height));
        // Fills in `report.survey` from the stretched rows, not the picture's own, and has to come
        // before ToJson and the loops that read it.
        SurveyInto(report, raster.Rows());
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
        // The advice is looked up in the JSON by the same index, which relies on ToJson writing
        // the problems in the report's order.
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
        // `dump` throws on strings that are not valid UTF-8, and the catch turns that into a
        // refusal too.
        return json.dump();
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

// The pointer given back is to the editor's shared view buffers, so the next view overwrites what
// it shows.
Outcome<const ViewBuffers*> ViewText(const std::string& text, const std::string& name, double x0, double y0,
                                     double unitsPerPixel, int columns, int rows, int show) {
    try {
        return ZonesView(ZonesOf(text, name), x0, y0, unitsPerPixel, columns, rows, show);
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

Outcome<Probed> ProbeText(const std::string& text, const std::string& name, double worldX, double worldY) {
    try {
        return ZonesProbe(ZonesOf(text, name), worldX, worldY);
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

}  // namespace fendrake::editor
