#pragma once
// Output files written whole or not at all.

#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace fendrake::mask_tool {

// Bad input or a file that cannot be read or written; the message is one line
// that names the field or the file.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the bytes to a temporary file beside `file`, then renames it over
// `file`, so that a failure never leaves a partial file behind. Throws
// ToolError naming the file.
void WriteFileWhole(const std::filesystem::path& file, const void* data, std::size_t size);

}  // namespace fendrake::mask_tool
