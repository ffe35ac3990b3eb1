#pragma once
// Text from scenarios and the command line is UTF-8; these carry it to and
// from the file system unchanged on every platform. On Windows a narrow path
// would otherwise go through the ANSI code page, which has no letters for most
// names; elsewhere file names are bytes and pass as they are.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fendrake::text {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8Of(const std::filesystem::path& path);
// The program's arguments in UTF-8, the program's name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace fendrake::text
