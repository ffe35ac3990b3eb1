#pragma once
// What `check` tells of a mask file, and its two report formats.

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
// Fills in what a decoded picture of this size tells once stretched onto the
// working raster: its stretch and the raster's survey, and the reason when the
// survey stops at its budget. `raster` is that raster. Throws std::bad_alloc only.
void ReportRaster(CheckReport& report, int pictureWidth, int pictureHeight, const PixelRows& raster);

nlohmann::ordered_json ToJson(const CheckReport& report);
// The survey's part of the report (zoneCount, zones, problems): what the
// mask editor shows of a mask it has not written to a file.
nlohmann::ordered_json ToJson(const Survey& survey);
std::string ToText(const CheckReport& report);
// What a problem is, in words, with its count and example, as the text report
// words it; the mask editor shows it too.
std::string ProblemDescription(const Problem& problem, const Survey& survey);

}  // namespace fendrake::zones
