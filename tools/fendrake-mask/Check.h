#pragma once
// What the plug-in will make of a mask file: decoded by the image facility and
// stretched onto the working raster exactly as the plug-in does, then
// surveyed for zones and for the faults that painting programs leave.

#include "CheckReport.h"
#include "GdiPlus.h"

#include <cstddef>
#include <filesystem>

namespace fendrake::mask_tool {

zones::CheckReport CheckMask(const std::filesystem::path& file);

// What CheckMask reports of a file whose bytes, already read, do not decode
// (`status`, the facility's word for why), made from those bytes: the file is
// not read or decoded again.
zones::CheckReport CheckUndecoded(const std::filesystem::path& file, const unsigned char* bytes, std::size_t size,
                                  Gdiplus::Status status);

}  // namespace fendrake::mask_tool
