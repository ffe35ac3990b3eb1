#pragma once
// Input files read with a limit, so that no input can take unbounded memory
// or hang a program on a FIFO or a device.

#include "InputError.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace fendrake::program {

// Why a file could not be read ("it is a folder", "no such file or no
// permission"); the message is the reason alone, for the caller to put after
// the file's name.
class FileReadError : public InputError {
public:
    using InputError::InputError;
};

struct FileContent {
    std::string bytes;
    std::uintmax_t size = 0;  // of the whole file, when it was opened
};

enum class ReadMode {
    Whole,  // the whole file, refused when it is larger than the limit
    Head,   // only the first `limit` bytes, however large the file
};

// Why a file of `bytes` bytes (more than `bytes` when `atLeast`) is not read
// whole: the reason that ReadRegularFile gives. Inline, so that a program that
// reads its input another way (the mask editor's page) words it the same.
inline std::string TooLargeReason(std::uintmax_t bytes, std::uintmax_t limit, bool atLeast) {
    constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
    std::string text =
        (atLeast ? "it holds more than " : "it is ") + std::to_string(bytes) + " bytes, more than the limit of ";
    if (limit % kMiB == 0) return text + std::to_string(limit / kMiB) + " MiB (" + std::to_string(limit) + " bytes)";
    return text + std::to_string(limit) + " bytes";
}

// Reads a regular file, opened without waiting: a FIFO or a device is refused,
// never read. Throws FileReadError.
FileContent ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit, ReadMode mode);

// Refuses what ReadRegularFile refuses, whatever the file's size, without
// reading it: for a file that another reader opens by its name afterwards
// (a plug-in library, which the system's loader maps). Throws FileReadError.
void CheckRegularFile(const std::filesystem::path& file);

}  // namespace fendrake::program
