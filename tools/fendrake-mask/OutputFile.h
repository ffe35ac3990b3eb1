#pragma once
// Output files written whole or not at all.

#include "InputError.h"

#include <cstddef>
#include <filesystem>

namespace fendrake::mask_tool {

// Writes the bytes to a temporary file beside `file`, then renames it over
// `file`, so that a failure never leaves a partial file behind. Throws
// InputError naming the file.
void WriteFileWhole(const std::filesystem::path& file, const void* data, std::size_t size);

}  // namespace fendrake::mask_tool
