/*
 * Checks each output when it is declared, gathers its bytes in a temporary file and moves that
 * file into place on commit. Inputs and permission for shared folders must be given before Add,
 * which compares a new output only with what is known by then. Add returns an index into outputs_,
 * and the other calls take it as their handle. Outputs in one folder share an open Folder from
 * folders_. An OutputFailure from the folder or temporary file is rethrown as an OutputError
 * naming the option and path.
 */
#include "Outputs.h"

#include "TemporaryFile.h"
#include "Utf8.h"

#include <system_error>

namespace fendrake::outputs {
namespace fs = std::filesystem;
namespace {

std::string Named(const fs::path& file) { return text::Utf8Of(file); }

// Whether two paths name one file: the same path once made absolute and
// resolved, or the same file on disk under two names.
bool SameFile(const fs::path& a, const fs::path& b) {
    // Three tests, cheapest first. With /w as the current folder, "a/../x" and "x" both become
    // /w/x and match without touching the disk.
    std::error_code error;
    const fs::path fullA = fs::absolute(a, error).lexically_normal();
    const fs::path fullB = fs::absolute(b, error).lexically_normal();
    if (fullA == fullB) return true;
    // Resolves links in the part of the path that exists, so an output not created yet can still
    // be compared.
    const fs::path realA = fs::weakly_canonical(a, error);
    // Saved now because the next call overwrites error.
    const bool resolvedA = !error;
    const fs::path realB = fs::weakly_canonical(b, error);
    if (resolvedA && !error && realA == realB) return true;
    // Catches two hard links to one file, whose resolved paths differ. Both must exist for
    // equivalent to compare them.
    return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error) && !error;
}

// Why a file already there may not be replaced, or empty when it may.
std::string WhyNotReplaceable(const fs::path& file) {
    std::error_code error;
    // Looks at the name itself without following a link; a status that followed it would never
    // report a symlink.
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || status.type() == fs::file_type::not_found) return "";
    if (status.type() == fs::file_type::symlink)
        return "it is a symbolic link; writing would replace the link, not the file it leads to";
    if (status.type() == fs::file_type::directory) return "it is a folder";
    if (status.type() != fs::file_type::regular)
        return "it is not a plain file (a device, a FIFO or a socket), which writing would replace";
    const std::uintmax_t links = fs::hard_link_count(file, error);
    if (!error && links > 1)
        return "it has " + std::to_string(links) +
               " hard links; writing would part this name from the others, which would keep the old content";
    return "";
}

}  // namespace

struct Outputs::Output {
    fs::path file;
    std::string option;
    Folder* folder = nullptr;
    std::unique_ptr<TemporaryFile> temporary;  // null until opened
    bool placed = false;
};

Outputs::Outputs() { PrepareProcessForOutputs(); }

// Defined here, where the types held by pointer are complete. Members go in reverse order, so
// temporaries are removed while their folders are still open.
Outputs::~Outputs() = default;

void Outputs::Fail(const Output& output, const std::string& reason) const {
    throw OutputError(output.option + ": cannot write " + Named(output.file) + ": " + reason);
}

void Outputs::Input(const fs::path& file) { inputs_.push_back(file); }

Folder& Outputs::FolderOf(const Output& output) {
    const fs::path folder = output.file.has_parent_path() ? output.file.parent_path() : fs::path(".");
    std::error_code error;
    const fs::path key = fs::absolute(folder, error).lexically_normal();
    // Inserts a null entry for a new key. The Folder lives behind a pointer, so its address holds
    // as the map grows.
    std::unique_ptr<Folder>& open = folders_[key];
    if (!open) {
        try {
            open = std::make_unique<Folder>(folder);
        } catch (const OutputFailure& failure) {
            // Without this a null entry would stay in the map for a folder that never opened.
            folders_.erase(key);
            Fail(output, failure.what());
        }
    }
    return *open;
}

std::size_t Outputs::Add(const fs::path& file, const std::string& option) {
    Output output;
    output.file = file;
    output.option = option;
    if (file.filename().empty() || file.filename() == "." || file.filename() == "..") Fail(output, "not a file name");
    for (const fs::path& input : inputs_)
        if (SameFile(file, input)) Fail(output, "it is " + Named(input) + ", which this run reads");
    for (const Output& other : outputs_)
        if (SameFile(file, other.file)) Fail(output, "it is also the file of " + other.option);
    if (const std::string why = WhyNotReplaceable(file); !why.empty()) Fail(output, why);
    output.folder = &FolderOf(output);
    if (!allowShared_)
        if (const std::string why = output.folder->WhyShared(); !why.empty()) Fail(output, why);
    // Reached only when every check has passed, so a refused output takes no handle.
    outputs_.push_back(std::move(output));
    return outputs_.size() - 1;
}

void Outputs::Open(std::size_t handle) {
    Output& output = outputs_.at(handle);
    if (output.temporary) return;
    try {
        output.temporary = std::make_unique<TemporaryFile>(*output.folder);
    } catch (const OutputFailure& failure) {
        Fail(output, failure.what());
    }
    PauseIfAsked(output.option);
}

void Outputs::Append(std::size_t handle, const void* data, std::size_t size) {
    // Also checks the handle's range, which the plain index below relies on.
    Open(handle);
    Output& output = outputs_[handle];
    try {
        output.temporary->Write(data, size);
    } catch (const OutputFailure& failure) {
        Fail(output, failure.what());
    }
}

void Outputs::Write(std::size_t handle, const void* data, std::size_t size) { Append(handle, data, size); }

void Outputs::Discard(std::size_t handle) {
    Output& output = outputs_.at(handle);
    if (!output.placed) output.temporary.reset();
}

void Outputs::DiscardAllBut(std::size_t keep) {
    for (std::size_t handle = 0; handle < outputs_.size(); ++handle)
        if (handle != keep) Discard(handle);
}

void Outputs::Commit() {
    // Goes in the order of Add. A failure stops the loop: outputs already placed stay, later ones
    // keep their temporaries.
    for (std::size_t handle = 0; handle < outputs_.size(); ++handle) Commit(handle);
}

void Outputs::Commit(std::size_t handle) {
    Output& output = outputs_.at(handle);
    if (!output.temporary || output.placed) return;
    try {
        output.temporary->PlaceAs(output.file.filename());
    } catch (const OutputFailure& failure) {
        Fail(output, failure.what());
    }
    // Set only once PlaceAs has returned, so after a failure the output can still be discarded.
    output.placed = true;
    output.temporary.reset();
}

}  // namespace fendrake::outputs
