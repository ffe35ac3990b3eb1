#include "FileInMemory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#  include <objbase.h>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/mman.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace fendrake::image {

FileInMemory::~FileInMemory() { Clear(); }

#if defined(_WIN32)

namespace {

// Closes a file handle whatever leaves the read.
struct FileHandle {
    HANDLE handle;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

}  // namespace

void FileInMemory::Clear() noexcept {
    if (stream_ != nullptr) stream_->Release();
    stream_ = nullptr;
    if (memory_ != nullptr) {
        GlobalUnlock(memory_);
        GlobalFree(memory_);
    }
    memory_ = nullptr;
    data_ = nullptr;
    size_ = 0;
}

bool FileInMemory::Read(const std::filesystem::path& file) noexcept {
    Clear();
    // Others may go on writing, renaming or removing the file while it is read,
    // as a painting program saving over it would.
    const FileHandle in{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (in.handle == INVALID_HANDLE_VALUE || GetFileType(in.handle) != FILE_TYPE_DISK) return false;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(in.handle, &length) || length.QuadPart < 0 ||
        std::uint64_t(length.QuadPart) > kMaxPictureFileBytes)
        return false;
    const auto expected = std::size_t(length.QuadPart);
    if (expected == 0) return true;
    // A stream over global memory reads it in place: the bytes are not copied again.
    memory_ = GlobalAlloc(GMEM_MOVEABLE, expected);
    if (memory_ == nullptr) return false;
    data_ = static_cast<unsigned char*>(GlobalLock(memory_));
    if (data_ == nullptr) {
        Clear();
        return false;
    }
    while (size_ < expected) {
        const DWORD chunk = DWORD(expected - size_ < (DWORD{1} << 30) ? expected - size_ : (DWORD{1} << 30));
        DWORD got = 0;
        if (!ReadFile(in.handle, data_ + size_, chunk, &got, nullptr)) {
            Clear();
            return false;
        }
        if (got == 0) break;  // the file shrank since its size was read: decode what is there
        size_ += got;
    }
    return true;
}

bool ReadInChunks(const std::filesystem::path& file, std::size_t chunk,
                  const std::function<bool(const unsigned char* data, std::size_t size)>& take) {
    const FileHandle in{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (in.handle == INVALID_HANDLE_VALUE || GetFileType(in.handle) != FILE_TYPE_DISK) return false;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(in.handle, &length) || length.QuadPart < 0 ||
        std::uint64_t(length.QuadPart) > kMaxPictureFileBytes)
        return false;
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[chunk]);
    if (piece == nullptr) return false;
    std::uint64_t left = std::uint64_t(length.QuadPart);
    while (left > 0) {
        const DWORD wanted = DWORD(left < chunk ? left : chunk);
        DWORD got = 0;
        // A file that shrank since its size was read is taken as it is now.
        if (!ReadFile(in.handle, piece.get(), wanted, &got, nullptr)) return false;
        if (got == 0) break;
        if (!take(piece.get(), got)) return false;
        left -= got;
    }
    return true;
}

std::unique_ptr<Gdiplus::Bitmap> FileInMemory::Decode() noexcept {
    if (stream_ != nullptr) stream_->Release();
    stream_ = nullptr;
    // Without bytes, an empty stream of its own: a picture that does not decode.
    if (CreateStreamOnHGlobal(memory_, FALSE, &stream_) != S_OK) stream_ = nullptr;
    if (stream_ != nullptr) {
        // The memory may be larger than what was read; the stream is what was read.
        ULARGE_INTEGER length{};
        length.QuadPart = size_;
        stream_->SetSize(length);
    }
    // With no stream at all, an empty name, which decodes nothing either.
    return std::unique_ptr<Gdiplus::Bitmap>(stream_ != nullptr ? new Gdiplus::Bitmap(stream_, FALSE)
                                                               : new Gdiplus::Bitmap(L"", FALSE));
}

#else

namespace {

// Files of at least this size get a mapping of their own, advised for huge
// pages: the first touch of a mask's 60 MB then costs a few dozen faults
// instead of thousands.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void FileInMemory::Clear() noexcept {
    if (mappedBytes_ != 0)
        ::munmap(data_, mappedBytes_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mappedBytes_ = 0;
}

bool FileInMemory::Read(const std::filesystem::path& file) noexcept {
    Clear();
    // Non-blocking, so that a FIFO at the path cannot hang the caller before it is refused.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        std::uintmax_t(info.st_size) > kMaxPictureFileBytes) {
        ::close(fd);
        return false;
    }
    const auto expected = std::size_t(info.st_size);
    if (expected >= kHugePage) {
        const std::size_t length = (expected + kHugePage - 1) / kHugePage * kHugePage;
        void* region = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region != MAP_FAILED) {
#  ifdef MADV_HUGEPAGE
            ::madvise(region, length, MADV_HUGEPAGE);  // a hint: failure is harmless
#  endif
            data_ = static_cast<unsigned char*>(region);
            mappedBytes_ = length;
        }
    } else if (expected > 0) {
        data_ = static_cast<unsigned char*>(std::malloc(expected));
    }
    if (data_ == nullptr && expected > 0) {
        ::close(fd);
        return false;
    }
    while (size_ < expected) {
        const ssize_t got = ::read(fd, data_ + size_, expected - size_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            Clear();
            return false;
        }
        if (got == 0) break;  // the file shrank since fstat: decode what is there
        size_ += std::size_t(got);
    }
    ::close(fd);
    return true;
}

bool ReadInChunks(const std::filesystem::path& file, std::size_t chunk,
                  const std::function<bool(const unsigned char* data, std::size_t size)>& take) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        std::uintmax_t(info.st_size) > kMaxPictureFileBytes)
        return false;
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[chunk]);
    if (piece == nullptr) return false;
    std::size_t left = std::size_t(info.st_size);
    while (left > 0) {
        // A whole piece, however the system splits the reads.
        const std::size_t wanted = left < chunk ? left : chunk;
        std::size_t filled = 0;
        while (filled < wanted) {
            const ssize_t got = ::read(fd, piece.get() + filled, wanted - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) break;  // the file shrank since fstat: taken as it is now
            filled += std::size_t(got);
        }
        if (filled == 0) break;
        if (!take(piece.get(), filled)) return false;
        if (filled < wanted) break;
        left -= filled;
    }
    return true;
}

std::unique_ptr<Gdiplus::Bitmap> FileInMemory::Decode() noexcept {
    return std::unique_ptr<Gdiplus::Bitmap>(new Gdiplus::Bitmap(data_, size_));
}

#endif

}  // namespace fendrake::image
