#pragma once
// Our image layer's one call beyond GDI+ (not on Windows): decoding a picture
// file's bytes held in memory, by the very code GdipCreateBitmapFromFile runs
// once it has read the file. The plug-in's mask load decodes the bytes it has
// read this way (through Bitmap's constructor from memory, as a stream is in
// GDI+), and so do the fuzzing targets.

#include "GdiPlusLayer.h"

#include <cstddef>

namespace fendrake::image {

// As GdipCreateBitmapFromFile, for the bytes of a file: Ok with a new picture
// in *bitmap (released by GdipDisposeImage), or why there is none. When the
// bytes outlive the picture, as those of a stream do in GDI+, the picture may
// read its pixels from them later.
Gdiplus::Status CreateBitmapFromMemory(const unsigned char* data, std::size_t size, Gdiplus::GpBitmap** bitmap,
                                       bool bytesOutlive = false) noexcept;

}  // namespace fendrake::image
