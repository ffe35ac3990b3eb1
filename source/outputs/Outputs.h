#pragma once
// The files one run of a program writes. Each is checked before anything is
// written: it may not be a file the run reads or another output, and a file
// already there must be a plain file of one name (not a folder, a device, a
// FIFO, a symbolic link or a file with other hard links, which writing would
// replace or change behind their other names). Each is written to a temporary
// file beside it and renamed over it only when the run commits, so a run that
// fails leaves every file as it was. A file replaced keeps its permissions.

#include "InputError.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace fendrake::outputs {

class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs();  // removes every temporary file not renamed

    // A file the run reads; no output may be it.
    void Input(const std::filesystem::path& file);

    // Declares an output, named in messages by `option` ("-o", "--report")
    // and its path; returns its handle. Throws InputError with the reason when
    // it may not be written.
    std::size_t Add(const std::filesystem::path& file, const std::string& option);

    // The temporary file to write output `handle` to, made empty and private
    // to this run. Throws InputError with the system's reason.
    const std::filesystem::path& Temporary(std::size_t handle);

    // Writes output `handle`'s whole content to its temporary file.
    void Write(std::size_t handle, const void* data, std::size_t size);

    // Puts every output written so far in its place.
    void Commit();
    // Puts output `handle` in its place, if it was written.
    void Commit(std::size_t handle);

private:
    struct Output {
        std::filesystem::path file;
        std::string option;
        std::filesystem::path temporary;  // empty until written
        bool placed = false;
    };
    [[noreturn]] void Fail(const Output& output, const std::string& reason) const;

    std::vector<std::filesystem::path> inputs_;
    std::vector<Output> outputs_;
};

}  // namespace fendrake::outputs
