#pragma once
// The native objects behind the layer's handles.

#include "GdiPlusLayer.h"
#include "PixelMemory.h"

#include <new>

struct Gdiplus::GpImage {
    UINT width = 0;
    UINT height = 0;
    fendrake::image::PixelMemory memory;  // width * height pixels, row 0 at the top, no padding
    bool locked = false;                  // LockBits handed out the pixels
    // A BMP of plain rows decoded from bytes that outlive the picture has no
    // pixels of its own until they are asked for: a lock with a buffer of the
    // caller's writes them there, straight from these bytes.
    const unsigned char* deferred = nullptr;
    std::size_t deferredSize = 0;

    ARGB* pixels() const noexcept { return memory.pixels; }
};

namespace fendrake::image {

// A native object in GdipAlloc'd memory, or null when memory runs out.
template <class T>
T* AllocObject() noexcept {
    void* memory = Gdiplus::GdipAlloc(sizeof(T));
    return memory ? new (memory) T{} : nullptr;
}

template <class T>
void FreeObject(T* object) noexcept {
    if (object) {
        object->~T();
        Gdiplus::GdipFree(object);
    }
}

}  // namespace fendrake::image
