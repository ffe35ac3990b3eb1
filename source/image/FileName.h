#pragma once
// The wide file name that the image facility's file functions take.

#include <filesystem>
#include <string>

namespace fendrake::image {

// On Windows the path's own wide form. Elsewhere file names are bytes: they are
// read as UTF-8, and a byte that is not part of valid UTF-8 is carried as the
// lone surrogate U+DC00 + byte, which the facility turns back into that byte,
// so that every name reaches the file system unchanged. Never throws but for
// memory.
std::wstring WideFileName(const std::filesystem::path& path);

}  // namespace fendrake::image
