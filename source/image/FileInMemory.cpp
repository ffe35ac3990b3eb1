#include "FileInMemory.h"

#include "InputFile.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>

#if defined(_WIN32)
#  include <objbase.h>
#else
#  include <sys/mman.h>
#endif

namespace fendrake::image {

FileInMemory::~FileInMemory() { Clear(); }

#if defined(_WIN32)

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

bool FileInMemory::Reserve(std::size_t bytes) noexcept {
    // Memory of exactly this size is written over, its pages already the
    // process's: a changed mask of the same size and format costs no fresh
    // pages, and a stream over it has the file's length without a reallocation.
    if (stream_ != nullptr) stream_->Release();
    stream_ = nullptr;
    if (bytes != 0 && data_ != nullptr && GlobalSize(memory_) == bytes) return true;
    Clear();
    if (bytes == 0) return true;
    // A stream over global memory reads it in place: the bytes are not copied again.
    memory_ = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory_ == nullptr) return false;
    data_ = static_cast<unsigned char*>(GlobalLock(memory_));
    return data_ != nullptr;
}

// The memory is kept whole: global memory cannot be offered back to the
// system and kept at once. A full-size mask's is 60 MB beside the raster's 80.
void FileInMemory::Idle() noexcept {
    if (stream_ != nullptr) stream_->Release();
    stream_ = nullptr;
    size_ = 0;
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

void FileInMemory::Clear() noexcept {
    if (mappedBytes_ != 0)
        ::munmap(data_, mappedBytes_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mappedBytes_ = 0;
}

bool FileInMemory::Reserve(std::size_t bytes) noexcept {
    // A mapping already large enough is written over: its pages are mapped
    // already, where a new one's would each be cleared by the system first.
    if (bytes <= mappedBytes_) return true;
    Clear();
    if (bytes >= kHugePage) {
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* region = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) return false;
#  ifdef MADV_HUGEPAGE
        ::madvise(region, length, MADV_HUGEPAGE);  // a hint: failure is harmless
#  endif
        data_ = static_cast<unsigned char*>(region);
        mappedBytes_ = length;
    } else if (bytes > 0) {
        data_ = static_cast<unsigned char*>(std::malloc(bytes));
        if (data_ == nullptr) return false;
    }
    return true;
}

void FileInMemory::Idle() noexcept {
    size_ = 0;
    if (mappedBytes_ == 0) {
        Clear();
        return;
    }
#  ifdef MADV_FREE
    // The system may take the pages back when it is short of memory; until
    // then the next read finds them mapped. A read writes every byte it keeps.
    ::madvise(data_, mappedBytes_, MADV_FREE);
#  endif
}

std::unique_ptr<Gdiplus::Bitmap> FileInMemory::Decode() noexcept {
    return std::unique_ptr<Gdiplus::Bitmap>(new Gdiplus::Bitmap(data_, size_));
}

#endif

bool FileInMemory::Read(const std::filesystem::path& file, const PieceTaker& eachPiece) {
    size_ = 0;
    inputs::InputFile in(file, kMaxPictureFileBytes);
    const std::size_t size = std::size_t(in.Size());
    if (!in.Opened() || !Reserve(size)) {
        Clear();
        return false;
    }
    const std::optional<std::size_t> filled =
        in.ReadPieces(data_, kReadPiece, [&](const unsigned char* piece, std::size_t bytes) {
            if (eachPiece) eachPiece(piece, bytes);
            return true;
        });
    if (!filled) {
        Clear();
        return false;
    }
    size_ = *filled;
    return true;
}

bool ReadInChunks(const std::filesystem::path& file, std::size_t chunk,
                  const std::function<bool(const unsigned char* data, std::size_t size)>& take) {
    inputs::InputFile in(file, kMaxPictureFileBytes);
    if (!in.Opened()) return false;
    return in.ReadPieces(nullptr, chunk, take).has_value();
}

}  // namespace fendrake::image
