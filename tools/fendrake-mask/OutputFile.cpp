/*
 * Replaces a file by filling a temporary one in the same folder and renaming it into place.
 * Targets that cannot be files are refused before anything is created, and later failures remove
 * the temporary file before throwing.
 */
#include "OutputFile.h"

#include "Utf8.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace fendrake::mask_tool {
namespace {

// Beside the file, so that the rename stays within one file system; hidden,
// and unlikely to meet a file of the same name.
std::filesystem::path TemporaryBeside(const std::filesystem::path& file) {
    // For out/field.png the result looks like out/.field.png.partial-12345, with a new number for
    // each call.
    std::random_device random;
    std::string name = ".";
    name += file.filename().string();
    name += ".partial-";
    name += std::to_string(random());
    return file.parent_path() / name;
}

}  // namespace

void WriteFileWhole(const std::filesystem::path& file, const void* data, std::size_t size) {
    // A path that ends in a slash has an empty file name.
    if (file.filename().empty()) throw InputError("cannot write " + fendrake::text::Utf8Of(file) + ": not a file name");
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        throw InputError("cannot write " + fendrake::text::Utf8Of(file) + ": it is a folder");
    const std::filesystem::path temporary = TemporaryBeside(file);
    // Cleared so that an older error is not reported as the reason; a stream need not set errno,
    // hence the fallback words.
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        const int reason = errno;
        throw InputError(
            "cannot write " + fendrake::text::Utf8Of(file) + ": " +
            (reason != 0 ? std::string(std::strerror(reason)) : std::string("cannot create a file there")));
    }
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // Closing flushes the buffered bytes, so a write error may show only now; the check has to
    // follow it.
    out.close();
    if (!out) {
        std::filesystem::remove(temporary, error);
        throw InputError("cannot write " + fendrake::text::Utf8Of(file) + ": the disk refused the data");
    }
    std::filesystem::rename(temporary, file, error);
#if defined(_WIN32)
    // Some runtimes will not rename over an existing file here.
    if (error && std::filesystem::exists(file)) {
        std::error_code removed;
        std::filesystem::remove(file, removed);
        if (!removed) {
            error.clear();
            std::filesystem::rename(temporary, file, error);
        }
    }
#endif
    if (error) {
        // A separate code, so that error still holds the rename's message.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw InputError("cannot write " + fendrake::text::Utf8Of(file) + ": " + error.message());
    }
}

}  // namespace fendrake::mask_tool
