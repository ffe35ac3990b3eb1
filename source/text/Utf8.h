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
// The program's arguments in UTF-8, the program's name first, in the form
// main receives them, for a parser of (argc, argv).
class Utf8Arguments {
public:
    Utf8Arguments(int argc, char** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

    int Count() const noexcept { return int(arguments_.size()); }
    char** Values() noexcept { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;  // into arguments_, then a null
};

}  // namespace fendrake::text
