#pragma once
// The files one run of a program writes. Each is checked before anything is
// written: it may not be a file the run reads or another output, a file
// already there must be a plain file of one name (not a folder, a device, a
// FIFO, a symbolic link or a file with other hard links, which writing would
// replace or change behind their other names), and its folder may not be one
// that every user can write into without the sticky bit, unless allowed.
//
// Each is written to a temporary file created new beside it (mode 0600,
// locked) through one open handle on its folder, written only through the
// handle that created it and renamed over it, relative to the same folder
// handle, only when the run commits; a run that fails, or is ended by a
// signal it can catch, leaves every file as it was and removes its temporary
// files. A file replaced keeps its permissions (never setuid, setgid or
// sticky) and, when root writes it, its owner. Every error names the option
// and the path the user gave, with the system's reason.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fendrake::outputs {

class Folder;
class TemporaryFile;

// An output that may not or could not be written; the message is one line
// naming the option, the path given and the reason.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Outputs {
public:
    Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs();  // removes every temporary file not renamed

    // A file the run reads; no output may be it.
    void Input(const std::filesystem::path& file);

    // Lets outputs go into folders that every user can write into without
    // the sticky bit (--allow-shared-folder). Before Add.
    void AllowSharedFolders() { allowShared_ = true; }

    // Declares an output, named in messages by `option` ("-o", "--report")
    // and its path; returns its handle. Throws OutputError with the reason when
    // it may not be written.
    std::size_t Add(const std::filesystem::path& file, const std::string& option);

    // Creates output `handle`'s temporary file now, if it is not made yet, so
    // that an output written late fails early and holds its file from the start.
    void Open(std::size_t handle);

    // Adds bytes to output `handle`'s temporary file (made when needed).
    void Append(std::size_t handle, const void* data, std::size_t size);

    // Writes output `handle`'s whole content.
    void Write(std::size_t handle, const void* data, std::size_t size);

    // Removes output `handle`'s temporary file, if it is not in its place:
    // the file stays as it was unless the output is written again.
    void Discard(std::size_t handle);
    // Discard for every output but `keep`: after a failure, before `keep` is
    // put in place alone, so that on a full disk their space goes to it.
    void DiscardAllBut(std::size_t keep);

    // Puts every output written so far in its place.
    void Commit();
    // Puts output `handle` in its place, if it was written.
    void Commit(std::size_t handle);

private:
    struct Output;
    [[noreturn]] void Fail(const Output& output, const std::string& reason) const;
    Folder& FolderOf(const Output& output);

    std::vector<std::filesystem::path> inputs_;
    std::map<std::filesystem::path, std::unique_ptr<Folder>> folders_;  // outlives the files made in them
    std::vector<Output> outputs_;
    bool allowShared_ = false;
};

}  // namespace fendrake::outputs
