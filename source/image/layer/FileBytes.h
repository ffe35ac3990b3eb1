#pragma once
// Reading a picture file whole into memory, by a GDI+ wide file name.

#include "GdiPlusLayer.h"

#include <cstddef>

namespace fendrake::image {

class FileBytes {
public:
    FileBytes() noexcept = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // Ok with the file's bytes, or the status GDI+ gives for why there are none.
    Gdiplus::Status Read(const Gdiplus::WCHAR* filename) noexcept;

    const unsigned char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace fendrake::image
