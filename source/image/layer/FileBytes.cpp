#include "FileBytes.h"

#include "ImageLimits.h"
#include "Utf8Codec.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

// The whole file sits in memory while it is decoded; a file far larger than
// the largest picture we accept is refused before it is read. Decoders also
// take the length as an int.
constexpr std::size_t kMaxFileBytes = kMaxPictureFileBytes;
static_assert(kMaxFileBytes <= std::size_t{INT_MAX});

// Paths on this platform are bytes; wide paths are taken as Unicode and
// encoded in UTF-8, but for the escaped bytes of FileName.h. Fails (without
// throwing) on an invalid code point or when memory runs out.
bool WideToUtf8(const WCHAR* wide, std::string& out) noexcept {
    try {
        out.clear();
        for (const WCHAR* p = wide; *p != 0; ++p) {
            auto code = static_cast<std::uint32_t>(*p);
            if constexpr (sizeof(WCHAR) == 2) {
                if (code >= 0xD800 && code < 0xDC00) {
                    const auto low = static_cast<std::uint32_t>(p[1]);
                    if (low < 0xDC00 || low >= 0xE000) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++p;
                }
            }
            // A lone low surrogate from U+DC80 carries a byte of a name that
            // is not valid UTF-8 (see FileName.h): it goes back as that byte.
            if (code >= 0xDC80 && code < 0xDD00) {
                out += char(code - 0xDC00);
                continue;
            }
            if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
            text::AppendUtf8(out, code);
        }
        return true;
    } catch (...) {
        return false;
    }
}

Status StatusFromErrno(int error) noexcept {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return AccessDenied;
    case ENOMEM: return OutOfMemory;
    default: return Win32Error;
    }
}

}  // namespace

FileBytes::~FileBytes() { std::free(data_); }

Status FileBytes::Read(const WCHAR* filename) noexcept {
    std::string path;
    if (!WideToUtf8(filename, path)) return InvalidParameter;
    // Non-blocking, so that a FIFO at the path cannot hang us before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return StatusFromErrno(errno);
    const Status status = ReadOpen(fd);
    ::close(fd);
    return status;
}

Status FileBytes::ReadOpen(int fd) noexcept {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return StatusFromErrno(errno);
    if (S_ISDIR(info.st_mode)) return AccessDenied;
    if (!S_ISREG(info.st_mode)) return InvalidParameter;
    if (info.st_size <= 0) return UnknownImageFormat;
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) return OutOfMemory;
    const auto expected = static_cast<std::size_t>(info.st_size);
    data_ = static_cast<unsigned char*>(std::malloc(expected));
    if (!data_) return OutOfMemory;
    while (size_ < expected) {
        const ssize_t got = ::read(fd, data_ + size_, expected - size_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return StatusFromErrno(errno);
        if (got == 0) break;  // the file shrank since fstat: decode what is there
        size_ += static_cast<std::size_t>(got);
    }
    return Ok;
}

}  // namespace fendrake::image
