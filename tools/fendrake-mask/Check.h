#pragma once
// What the plug-in will make of a mask file: decoded by the image facility and
// stretched onto the working raster exactly as the plug-in does, then
// surveyed for zones and for the faults that painting programs leave.

#include "PictureHeader.h"
#include "Survey.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fendrake::mask_tool {

struct CheckReport {
    std::string file;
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

CheckReport CheckMask(const std::filesystem::path& file);

nlohmann::ordered_json ToJson(const CheckReport& report);
std::string ToText(const CheckReport& report);

}  // namespace fendrake::mask_tool
