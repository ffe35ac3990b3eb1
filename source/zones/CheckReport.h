#pragma once
// What `check` tells of a mask file, and its two report formats.

#include "BuildRules.h"
#include "PictureHeader.h"
#include "StretchAnalysis.h"
#include "Survey.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace fendrake::zones {

struct CheckReport {
    std::string file;        // as given; with each byte that is not UTF-8 shown as \xNN when fileIsUtf8 is false
    bool fileIsUtf8 = true;  // whether the name as given was UTF-8
    bool readable = false;   // the file could be opened and read
    bool decodable = false;  // this platform's image facility decoded it
    std::string reason;      // why it is not readable or not decodable
    PictureHeader header;
    int width = 0;  // as decoded, else as the header says
    int height = 0;
    AxisStretch across;
    AxisStretch down;
    Survey survey;

    // 0 no problems, 1 problems found, 2 not readable or not decodable.
    int ExitCode() const noexcept;
};

// How much of the head of a file check reads for its header.
inline constexpr std::size_t kCheckHeaderBytes = std::size_t{1} << 20;

// The reason for a picture that does not decode: the image facility's words
// for why, then what the picture's header says.
std::string UndecodedReason(const std::string& facilityWords, const PictureHeader& header);
// Fills in the stretch, the survey and, when the survey stops over its
// budget, the reason, from the working raster that the picture of the
// report's width and height was stretched onto: the one step of `check` that
// the tool and the mask editor's module share. Throws std::bad_alloc only.
void SurveyInto(CheckReport& report, const PixelRows& workingRaster);

// Whether a problem keeps the mask from working at all (nothing or
// everything marked) or is a warning.
Severity ProblemSeverity(ProblemKind kind) noexcept;
// What a mask that marks most of the field with one rule asks of each team.
std::string EffectOfRule(Rule rule);

nlohmann::ordered_json ToJson(const CheckReport& report);
std::string ToText(const CheckReport& report);
// What a problem is, in words, with its count and example, as the text report
// words it; the mask editor shows it too.
std::string ProblemDescription(const Problem& problem, const Survey& survey);

}  // namespace fendrake::zones
