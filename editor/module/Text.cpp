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

val read(const std::string& text, const std::string& name) {
    try {
        const ZoneFile& zones = ZonesOf(text, name);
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

val BuildOf(const ZoneFile& zones, const std::string& name) {
    const MaskPicture mask = BuildMask(zones);
    RequireEveryZoneMarks(zones, mask, name);
    val out = val::object();
    out.set("bmp", Bytes(bmp::Encode(mask.width, mask.height, mask.pixels.data())));
    return out;
}

val build(const std::string& text, const std::string& name) {
    try {
        return BuildOf(ZonesOf(text, name), name);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

val survey(const std::string& text, const std::string& name) {
    try {
        const ZoneFile& zones = ZonesOf(text, name);
        const MaskPicture mask = BuildMask(zones);
        const std::vector<std::uint8_t> bmp = bmp::Encode(mask.width, mask.height, mask.pixels.data());
        CheckReport report;
        report.file = name;
        report.readable = report.decodable = true;
        report.header = ReadPictureHeader(bmp.data(), bmp.size(), bmp.size());
        report.width = mask.width;
        report.height = mask.height;
        const StretchedRaster raster(PackedRows(mask.pixels.data(), mask.width, mask.height));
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

val view(const std::string& text, const std::string& name, double x0, double y0, double unitsPerPixel, int columns,
         int rows, int show) {
    try {
        return ZonesView(ZonesOf(text, name), x0, y0, unitsPerPixel, columns, rows, show);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

val probe(const std::string& text, const std::string& name, double worldX, double worldY) {
    try {
        return ZonesProbe(ZonesOf(text, name), worldX, worldY);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

}  // namespace fendrake::editor
