#pragma once
// The system's side of writing an output: a handle on the output's folder, a
// temporary file created in it and written only through the handle that made
// it, and the rename that puts it in place. Nothing is ever opened again by
// name, so a name swapped for a link while the file is written cannot turn
// the write, or its permissions, towards another file.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fendrake::outputs {

// What the system said when a step failed; the caller names the output.
class OutputFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open handle on a folder that outputs go into. Every file of an output is
// created, checked and renamed relative to this handle, not by its path.
class Folder {
public:
    // Opens the folder one part of its path at a time, each through the one
    // before it, so that no link on the way is followed unless nobody else
    // could have put it there (see PathRule.h), on every kernel alike.
    // Throws OutputFailure with the system's reason or the link refused.
    explicit Folder(const std::filesystem::path& folder);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Why a file in this folder, or a folder on the way to it, could be
    // swapped by another user while it is written (a folder writable by
    // everyone without the sticky bit), or empty. POSIX only: on Windows a
    // folder's access list decides this.
    std::string WhyShared() const;

    // Removes the temporary files that runs which ended without cleaning up
    // left here: only files of our kind of name, owned by this user, that no
    // running writer holds locked. Once per folder and run.
    void RemoveStaleTemporaries();

private:
    friend class TemporaryFile;
    std::filesystem::path path_;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
    std::string whyShared_;
#endif
    bool swept_ = false;
};

// A file created new and private to this run beside an output, written and
// put in place through its own handle. Removed unless placed.
class TemporaryFile {
public:
    // Throws OutputFailure with the system's reason.
    explicit TemporaryFile(Folder& folder);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void Write(const void* data, std::size_t size);

    // Makes the data durable, gives the file the permissions (and, for root,
    // the owner) of the plain file it replaces, or a new file's, and renames
    // it to `name` in the folder. A file under `name` that is not a plain
    // file lends nothing. Throws OutputFailure.
    void PlaceAs(const std::filesystem::path& name);

private:
    void Discard() noexcept;

    Folder& folder_;
    std::string name_;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
    int slot_ = -1;  // in the list a signal handler removes files by
#endif
    bool placed_ = false;
};

// The test hook (environment variable FENDRAKE_OUTPUT_PAUSE): when it holds an
// output's option ("-o", "--field"), the program stops itself (SIGSTOP) right
// after that output's temporary file is created, so that a test can change the
// folder under it at a known moment and let it go on (SIGCONT). POSIX only,
// and only where built with FENDRAKE_TEST_HOOKS; elsewhere it does nothing.
inline constexpr char kPauseVariable[] = "FENDRAKE_OUTPUT_PAUSE";
void PauseIfAsked(const std::string& option);

// Prepares the process for writing outputs: a full disk or a file size limit
// is an error with a reason (never a signal that ends the run), and a signal
// that ends the run (SIGINT, SIGTERM, SIGHUP) removes the temporary files
// first. Once per process; does nothing on Windows.
void PrepareProcessForOutputs();

}  // namespace fendrake::outputs
