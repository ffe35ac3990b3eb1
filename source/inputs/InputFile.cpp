#include "InputFile.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace fendrake::inputs {
namespace {

// What ReadRest reads at a time once the file runs past its size at opening:
// only a file growing while it is read gets there.
constexpr std::size_t kGrowthStep = std::size_t{64} << 10;

}  // namespace

#if defined(_WIN32)

namespace {

// Windows only: a folder cannot be opened as a file at all, and says only
// "access denied"; its attributes tell it from a file this user may not read.
Refusal RefusalOfOpen(const std::filesystem::path& file, DWORD error) noexcept {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Refusal::Folder;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME: return Refusal::Missing;
    case ERROR_ACCESS_DENIED: return Refusal::NoPermission;
    default: return Refusal::NotOpened;
    }
}

}  // namespace

InputFile::InputFile(const std::filesystem::path& file, std::uintmax_t limit) noexcept
    : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) {
        error_ = int(GetLastError());
        refusal_ = RefusalOfOpen(file, DWORD(error_));
        return;
    }
    // Windows only: the kind is learnt from the open handle. Opening a pipe or
    // a device does not wait for a writer, so nothing is read from one.
    switch (GetFileType(handle_)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: refusal_ = Refusal::CharacterDevice; return;
    case FILE_TYPE_PIPE: refusal_ = Refusal::Fifo; return;
    default:
        error_ = int(GetLastError());
        refusal_ = error_ == NO_ERROR ? Refusal::OtherKind : Refusal::NotExamined;
        return;
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handle_, &length) || length.QuadPart < 0) {
        error_ = int(GetLastError());
        refusal_ = Refusal::NotExamined;
        return;
    }
    size_ = std::uintmax_t(length.QuadPart);
    if (size_ > limit) refusal_ = Refusal::TooLarge;
}

InputFile::~InputFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

std::optional<std::size_t> InputFile::Fill(unsigned char* into, std::size_t wanted) noexcept {
    constexpr std::size_t kMostInOneRead = std::size_t{1} << 30;  // ReadFile counts in a DWORD
    std::size_t filled = 0;
    while (filled < wanted) {
        const DWORD chunk = DWORD(std::min(wanted - filled, kMostInOneRead));
        DWORD got = 0;
        if (!ReadFile(handle_, into + filled, chunk, &got, nullptr)) {
            error_ = int(GetLastError());
            return std::nullopt;
        }
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

#else

Refusal RefusalOfOpenError(int error) noexcept {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Refusal::Missing;
    case EACCES:
    case EPERM: return Refusal::NoPermission;
    case EISDIR: return Refusal::Folder;
    // Linux only: a socket cannot be opened at all (ENXIO), so fstat never
    // sees one; it is refused with the system's reason.
    default: return Refusal::NotOpened;
    }
}

namespace {

Refusal RefusalOfKind(mode_t mode) noexcept {
    if (S_ISREG(mode)) return Refusal::None;
    if (S_ISDIR(mode)) return Refusal::Folder;
    if (S_ISFIFO(mode)) return Refusal::Fifo;
    if (S_ISCHR(mode)) return Refusal::CharacterDevice;
    if (S_ISBLK(mode)) return Refusal::BlockDevice;
    if (S_ISSOCK(mode)) return Refusal::Socket;
    return Refusal::OtherKind;
}

}  // namespace

// Non-blocking: opening a FIFO for reading otherwise waits for a writer, which
// may never come. A regular file reads the same either way.
InputFile::InputFile(const std::filesystem::path& file, std::uintmax_t limit) noexcept
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) {
        error_ = errno;
        refusal_ = RefusalOfOpenError(error_);
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error_ = errno;
        refusal_ = Refusal::NotExamined;
        return;
    }
    refusal_ = RefusalOfKind(info.st_mode);
    if (refusal_ != Refusal::None) return;
    size_ = info.st_size > 0 ? std::uintmax_t(info.st_size) : 0;
    if (size_ > limit) refusal_ = Refusal::TooLarge;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> InputFile::Fill(unsigned char* into, std::size_t wanted) noexcept {
    std::size_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = ::read(fd_, into + filled, wanted - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = errno;
            return std::nullopt;
        }
        if (got == 0) break;
        filled += std::size_t(got);
    }
    return filled;
}

#endif

std::optional<std::size_t> InputFile::ReadPieces(unsigned char* into, std::size_t piece,
                                                 const std::function<bool(const unsigned char*, std::size_t)>& take) {
    const std::size_t size = std::size_t(size_);
    std::unique_ptr<unsigned char[]> own;
    if (into == nullptr && size > 0) {
        own.reset(new (std::nothrow) unsigned char[std::min(size, piece)]);
        if (own == nullptr) return std::nullopt;
    }
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t wanted = std::min(size - filled, piece);
        unsigned char* at = into != nullptr ? into + filled : own.get();
        const std::optional<std::size_t> got = Fill(at, wanted);
        if (!got) return std::nullopt;
        if (*got > 0 && take && !take(at, *got)) return std::nullopt;
        filled += *got;
        if (*got < wanted) break;  // the file shrank since it was opened: taken as it is now
    }
    return filled;
}

InputFile::Rest InputFile::ReadRest(std::string& bytes, std::uintmax_t limit) {
    // One byte past the limit tells a file that holds more from one that ends there.
    const std::uintmax_t most =
        std::min<std::uintmax_t>(limit, std::uintmax_t(std::numeric_limits<std::size_t>::max()) - 1) + 1;
    // The file as it was opened first, and the byte after it, in one read
    // when it has not changed; then whatever it has grown by.
    std::uintmax_t expected = size_ + 1;
    while (bytes.size() < most) {
        const std::uintmax_t step = bytes.size() < expected ? expected - bytes.size() : kGrowthStep;
        const std::size_t wanted = std::size_t(std::min(step, most - bytes.size()));
        const std::size_t before = bytes.size();
        bytes.resize(before + wanted);
        const std::optional<std::size_t> got = Fill(reinterpret_cast<unsigned char*>(bytes.data() + before), wanted);
        bytes.resize(before + (got ? *got : 0));
        if (!got) return Rest::Failed;
        if (*got < wanted) return Rest::Whole;
        expected = 0;
    }
    bytes.resize(std::size_t(most - 1));
    return Rest::Cut;
}

}  // namespace fendrake::inputs
