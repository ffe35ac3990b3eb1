#pragma once
// A picture file read whole into memory, and decoded from there: the bytes
// decoded are the bytes read, so a caller can tell from them alone whether the
// picture it holds is still the file's.

#include "GdiPlus.h"
#include "ImageLimits.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

namespace fendrake::image {

// The pieces a file is read in: large enough that handing each on costs
// nothing beside its read, small enough to stay in the cache until it is.
inline constexpr std::size_t kReadPiece = std::size_t{1} << 20;

class FileInMemory {
public:
    FileInMemory() noexcept = default;
    FileInMemory(const FileInMemory&) = delete;
    FileInMemory& operator=(const FileInMemory&) = delete;
    ~FileInMemory();

    using PieceTaker = std::function<void(const unsigned char* data, std::size_t size)>;

    // Reads a regular file of at most kMaxPictureFileBytes whole; false, and
    // no bytes, when it cannot (missing, a folder, a device, too large, no
    // memory). Never blocks on a FIFO. Memory kept by Idle is read into when
    // it is large enough. Each piece of kReadPiece bytes (the last shorter)
    // is handed to `eachPiece`, when given, as soon as it is read; only what
    // it throws leaves the read.
    bool Read(const std::filesystem::path& file, const PieceTaker& eachPiece = {});
    // Drops the bytes and keeps their memory for the next Read: a reader that
    // reads files of the same size again and again then writes into pages
    // already mapped. Where the platform allows, the system may take the
    // pages back meanwhile when it runs short of memory.
    void Idle() noexcept;

    const unsigned char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // The picture the bytes hold, decoded as GDI+ decodes a stream over them:
    // null when the wrapper object cannot be allocated; without a picture
    // (width 0) when the bytes do not decode. It reads from these bytes, so
    // it must be released before them.
    std::unique_ptr<Gdiplus::Bitmap> Decode() noexcept;

private:
    void Clear() noexcept;
    // Room for `bytes` at data_, its old contents lost.
    bool Reserve(std::size_t bytes) noexcept;

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
#if defined(_WIN32)
    // GDI+ reads the stream as it needs, for as long as the picture lives.
    void* memory_ = nullptr;  // HGLOBAL
    IStream* stream_ = nullptr;
#else
    std::size_t mappedBytes_ = 0;
#endif
};

// Reads a file that FileInMemory::Read would read in pieces of `chunk` bytes
// (the last one shorter), handing each to `take`, which returns whether to go
// on. True when the whole file was read and taken; false when it cannot be
// read or `take` stopped. Holds no more than one piece in memory.
bool ReadInChunks(const std::filesystem::path& file, std::size_t chunk,
                  const std::function<bool(const unsigned char* data, std::size_t size)>& take);

}  // namespace fendrake::image
