#pragma once
// A zones file read from disk.

#include "Zones.h"

#include <filesystem>

namespace fendrake::mask_tool {

// Reads and checks a zones file. Throws InputError with one line naming the
// file and the field at fault.
zones::ZoneFile ReadZones(const std::filesystem::path& file);

}  // namespace fendrake::mask_tool
