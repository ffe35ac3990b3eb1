#include "DecodeInMemory.h"

#include "Decode.h"
#include "Native.h"

namespace fendrake::image {

DecodedPicture DecodeInMemory(const unsigned char* data, std::size_t size) noexcept {
    DecodedPicture picture;
    Gdiplus::GpImage image;
    // Decoded whole: the caller's bytes need not outlive the picture.
    picture.status = Decode(data, size, image, false);
    if (picture.status != Gdiplus::Ok) return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.reset(image.memory.pixels);
    return picture;
}

}  // namespace fendrake::image
