#include "Outputs.h"

#include "Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace fendrake::outputs {
namespace fs = std::filesystem;
namespace {

constexpr int kTemporaryAttempts = 16;

std::string Named(const fs::path& file) { return text::Utf8Of(file); }

std::string SystemReason(int error) { return error != 0 ? std::strerror(error) : "the system gave no reason"; }

// Whether two paths name one file: the same path once made absolute and
// resolved, or the same file on disk under two names.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const fs::path fullA = fs::absolute(a, error).lexically_normal();
    const fs::path fullB = fs::absolute(b, error).lexically_normal();
    if (fullA == fullB) return true;
    const fs::path realA = fs::weakly_canonical(a, error);
    const bool resolvedA = !error;
    const fs::path realB = fs::weakly_canonical(b, error);
    if (resolvedA && !error && realA == realB) return true;
    return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error) && !error;
}

// Why a file already there may not be replaced, or empty when it may.
std::string WhyNotReplaceable(const fs::path& file) {
    std::error_code error;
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

// Makes an empty file of a new short name in `folder`; its name, or an error.
fs::path MakeTemporaryIn(const fs::path& folder, int& reason) {
    std::random_device random;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".fdk%08x.tmp", unsigned(random()));
        const fs::path candidate = folder / name;
#if defined(_WIN32)
        const int descriptor =
            _wopen(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (descriptor >= 0) {
#if defined(_WIN32)
            _close(descriptor);
#else
            close(descriptor);
#endif
            return candidate;
        }
        reason = errno;
        if (reason != EEXIST) break;
    }
    return {};
}

}  // namespace

Outputs::~Outputs() {
    for (const Output& output : outputs_) {
        if (output.temporary.empty() || output.placed) continue;
        std::error_code ignored;
        fs::remove(output.temporary, ignored);
    }
}

void Outputs::Fail(const Output& output, const std::string& reason) const {
    throw InputError(output.option + ": cannot write " + Named(output.file) + ": " + reason);
}

void Outputs::Input(const fs::path& file) { inputs_.push_back(file); }

std::size_t Outputs::Add(const fs::path& file, const std::string& option) {
    const Output output{file, option, {}, false};
    if (file.filename().empty() || file.filename() == "." || file.filename() == "..") Fail(output, "not a file name");
    for (const fs::path& input : inputs_)
        if (SameFile(file, input)) Fail(output, "it is " + Named(input) + ", which this run reads");
    for (const Output& other : outputs_)
        if (SameFile(file, other.file)) Fail(output, "it is also the file of " + other.option);
    if (const std::string why = WhyNotReplaceable(file); !why.empty()) Fail(output, why);
    outputs_.push_back(output);
    return outputs_.size() - 1;
}

const fs::path& Outputs::Temporary(std::size_t handle) {
    Output& output = outputs_.at(handle);
    if (!output.temporary.empty()) return output.temporary;
    const fs::path folder = output.file.has_parent_path() ? output.file.parent_path() : fs::path(".");
    int reason = 0;
    output.temporary = MakeTemporaryIn(folder, reason);
    if (output.temporary.empty()) {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            Fail(output, "no folder " + Named(folder) + " (" + SystemReason(reason) + ")");
        Fail(output, SystemReason(reason));
    }
    return output.temporary;
}

void Outputs::Write(std::size_t handle, const void* data, std::size_t size) {
    const fs::path& temporary = Temporary(handle);
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) Fail(outputs_[handle], SystemReason(errno));
}

void Outputs::Commit() {
    for (std::size_t handle = 0; handle < outputs_.size(); ++handle) Commit(handle);
}

void Outputs::Commit(std::size_t handle) {
    Output& output = outputs_.at(handle);
    if (output.temporary.empty() || output.placed) return;
    std::error_code error;
    // The file replaced keeps its permissions; a new one gets the usual ones.
    const fs::file_status old = fs::status(output.file, error);
    if (!error && fs::is_regular_file(old)) fs::permissions(output.temporary, old.permissions(), error);
    error.clear();
    fs::rename(output.temporary, output.file, error);
#if defined(_WIN32)
    // Some runtimes will not rename over an existing file.
    if (error && fs::exists(output.file)) {
        std::error_code removed;
        fs::remove(output.file, removed);
        if (!removed) {
            error.clear();
            fs::rename(output.temporary, output.file, error);
        }
    }
#endif
    if (error) Fail(output, error.message());
    output.placed = true;
}

}  // namespace fendrake::outputs
