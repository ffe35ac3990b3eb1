/*
 * Judges the zones of a zones file against the mask drawn from it and words what is found. A zone
 * that marks no pixel is an error, read from the mask's marks for each zone; a zone whose outline
 * folding changes is a warning, worked out from the zone alone. RequireEveryZoneMarks throws at
 * the first error, while ZoneProblems collects both kinds, and they share the wording functions,
 * where an empty string means that there is nothing to say.
 */
#include "BuildRules.h"

#include "InputError.h"

namespace fendrake::zones {

std::string ZoneLabel(const Zone& zone, std::size_t index) {
    return "zones[" + std::to_string(index) + "]" + (zone.name.empty() ? "" : " \"" + zone.name + "\"");
}

std::string MarksNoPixelFault(const MaskPicture& mask, std::size_t index) {
    // An index past the end of zoneMarks counts as no fault.
    if (index >= mask.zoneMarks.size() || mask.zoneMarks[index]) return {};
    return "marks no pixel of the " + std::to_string(mask.width) + " by " + std::to_string(mask.height) +
           " mask: it lies beyond the field or between pixel centres; make it larger or remove it";
}

void RequireEveryZoneMarks(const ZoneFile& zones, const MaskPicture& mask, const std::string& name) {
    for (std::size_t i = 0; i < zones.zones.size(); ++i) {
        const std::string fault = MarksNoPixelFault(mask, i);
        if (!fault.empty()) throw InputError(name + ": " + ZoneLabel(zones.zones[i], i) + ": " + fault);
    }
}

std::string FoldWarning(const Zone& zone) {
    const bool acrossX = zone.FoldingChangesShape(0), acrossY = zone.FoldingChangesShape(1);
    if (!acrossX && !acrossY) return {};
    return std::string("lies across ") +
           (acrossX && acrossY ? "X = 0 and Y = 0"
            : acrossX          ? "X = 0"
                               : "Y = 0") +
           " and is not its own mirror image there, so folding changes its outline (a diagonal strip becomes an "
           "X): draw it within one quarter, or symmetric about the axis";
}

std::string FoldNote(const Zone& zone) {
    // The warning is asked for first, so a zone gets the warning or this note, not both.
    if (!FoldWarning(zone).empty() || !zone.ReachesNegative()) return {};
    return "drawn partly at X < 0 or Y < 0, folded onto |X|, |Y|";
}

const char* SeverityName(Severity severity) noexcept { return severity == Severity::Error ? "error" : "warning"; }

std::vector<ZoneProblem> ZoneProblems(const ZoneFile& zones, const MaskPicture& mask) {
    std::vector<ZoneProblem> problems;
    // The two tests are independent: a zone can add an error and then a warning, in zone order.
    for (std::size_t i = 0; i < zones.zones.size(); ++i) {
        if (std::string fault = MarksNoPixelFault(mask, i); !fault.empty())
            problems.push_back({i, Severity::Error, std::move(fault)});
        if (std::string warning = FoldWarning(zones.zones[i]); !warning.empty())
            problems.push_back({i, Severity::Warning, std::move(warning)});
    }
    return problems;
}

}  // namespace fendrake::zones
