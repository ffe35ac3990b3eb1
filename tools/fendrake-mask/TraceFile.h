#pragma once
// A mask file traced into zones: decoded by the image facility exactly as the
// plug-in decodes it, then traced by the zones library.

#include "Trace.h"

#include <filesystem>

namespace fendrake::mask_tool {

// Throws InputError with check's reason when the file cannot be read or decoded.
zones::TracedMask TraceMaskFile(const std::filesystem::path& file);

}  // namespace fendrake::mask_tool
