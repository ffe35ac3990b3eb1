#pragma once
// What the plug-in will make of a mask file: decoded by the image facility and
// stretched onto the working raster exactly as the plug-in does, then
// surveyed for zones and for the faults that painting programs leave.

#include "CheckReport.h"

#include <filesystem>

namespace fendrake::mask_tool {

zones::CheckReport CheckMask(const std::filesystem::path& file);

}  // namespace fendrake::mask_tool
