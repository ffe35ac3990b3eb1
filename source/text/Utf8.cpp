/*
 * Carries text between UTF-8 and the file system's own path form, and rebuilds the program's
 * arguments as UTF-8. On Windows the arguments come from the wide command line and pass through
 * Utf8Of; elsewhere the bytes are copied as they are.
 */
#include "Utf8.h"

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <shellapi.h>
#endif

namespace fendrake::text {

std::filesystem::path PathFromUtf8(std::string_view text) {
#if defined(_WIN32)
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

std::string Utf8Of(const std::filesystem::path& path) {
#if defined(_WIN32)
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
        for (int i = 0; i < count; ++i) arguments_.push_back(Utf8Of(std::filesystem::path(wide[i])));
        LocalFree(wide);
    } else {
        arguments_.assign(argv, argv + argc);
    }
#else
    arguments_.assign(argv, argv + argc);
#endif
    // Taken only once arguments_ is full: growing the vector could move short strings and leave
    // these pointers dangling.
    for (std::string& argument : arguments_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

}  // namespace fendrake::text
