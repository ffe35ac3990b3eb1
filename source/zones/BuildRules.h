#pragma once
// Whether a zones file builds, and what `build` says of each zone: the rules
// that fendrake-mask and the editor's module both apply, in their words.

#include "Zones.h"

#include <cstddef>
#include <string>
#include <vector>

namespace fendrake::zones {

// "zones[2]", with the zone's name in quotes when it has one.
std::string ZoneLabel(const Zone& zone, std::size_t index);

// Why the zone at `index` keeps the file from building at this picture size,
// or empty when it marks at least one pixel of `mask`. Without the file's name.
std::string MarksNoPixelFault(const MaskPicture& mask, std::size_t index);
// Throws InputError naming `name` for the first zone that marks no pixel of
// `mask`: a zone is drawn to mark something, and one that marks nothing is a
// mistake that check could only report later as a missing zone.
void RequireEveryZoneMarks(const ZoneFile& zones, const MaskPicture& mask, const std::string& name);

// The warning that a zone across X = 0 or Y = 0 gets when folding changes its
// outline; empty when it does not.
std::string FoldWarning(const Zone& zone);
// The note of a zone drawn partly where folding moves it without changing it;
// empty when none applies.
std::string FoldNote(const Zone& zone);

// What build says of a zones file that builds, and what it refuses, one item
// a zone: errors keep the mask from being written, warnings do not.
enum class Severity { Error, Warning };
const char* SeverityName(Severity severity) noexcept;
struct ZoneProblem {
    std::size_t zone = 0;
    Severity severity = Severity::Warning;
    std::string text;  // after the zone's label
};
std::vector<ZoneProblem> ZoneProblems(const ZoneFile& zones, const MaskPicture& mask);

}  // namespace fendrake::zones
