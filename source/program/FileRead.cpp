#include "FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace fendrake::program {
namespace {

FileReadError TooLarge(std::uintmax_t bytes, std::uintmax_t limit, bool atLeast) {
    return FileReadError(TooLargeReason(bytes, limit, atLeast));
}

// Appends what `read` gives until it gives nothing, keeping to the limit.
template <typename ReadSome>
void ReadUpTo(FileContent& content, std::uintmax_t limit, ReadMode mode, ReadSome read) {
    char buffer[65536];
    for (;;) {
        const std::size_t wanted =
            mode == ReadMode::Head ? std::size_t(std::min<std::uintmax_t>(sizeof buffer, limit - content.bytes.size()))
                                   : sizeof buffer;
        if (wanted == 0) return;
        const std::size_t got = read(buffer, wanted);
        if (got == 0) return;
        content.bytes.append(buffer, got);
        // The file may grow while it is read.
        if (mode == ReadMode::Whole && content.bytes.size() > limit) throw TooLarge(limit, limit, true);
    }
}

}  // namespace

FileContent ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit, ReadMode mode) {
    FileContent content;
#if defined(_WIN32)
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::directory) throw FileReadError("it is a folder");
    if (status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::not_found && !error)
        throw FileReadError("it is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FileReadError("no such file or no permission");
    content.size = std::filesystem::file_size(file, error);
    if (error) content.size = 0;
    if (mode == ReadMode::Whole && content.size > limit) throw TooLarge(content.size, limit, false);
    ReadUpTo(content, limit, mode, [&](char* buffer, std::size_t wanted) {
        in.read(buffer, std::streamsize(wanted));
        if (in.bad()) throw FileReadError("it cannot be read");
        return std::size_t(in.gcount());
    });
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileReadError("no such file or no permission");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileReadError(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw FileReadError("it is a folder");
    if (!S_ISREG(info.st_mode)) {
        const char* kind = S_ISFIFO(info.st_mode)   ? "a FIFO"
                           : S_ISCHR(info.st_mode)  ? "a character device"
                           : S_ISBLK(info.st_mode)  ? "a block device"
                           : S_ISSOCK(info.st_mode) ? "a socket"
                                                    : "something else";
        throw FileReadError(std::string("it is not a regular file but ") + kind);
    }
    content.size = std::uintmax_t(info.st_size);
    if (mode == ReadMode::Whole && content.size > limit) throw TooLarge(content.size, limit, false);
    ReadUpTo(content, limit, mode, [&](char* buffer, std::size_t wanted) {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, wanted);
            if (n >= 0) return std::size_t(n);
            if (errno != EINTR) throw FileReadError("it cannot be read");
        }
    });
#endif
    return content;
}

}  // namespace fendrake::program
