#pragma once
// What `check` tells of a mask file, and its two report formats.

#include "PictureHeader.h"
#include "StretchAnalysis.h"
#include "Survey.h"

#include <nlohmann/json.hpp>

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

nlohmann::ordered_json ToJson(const CheckReport& report);
std::string ToText(const CheckReport& report);

}  // namespace fendrake::zones
