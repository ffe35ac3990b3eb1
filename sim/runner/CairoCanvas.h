#pragma once
// A cairo image surface's pixels as a canvas for the pictures' annotations:
// cairo keeps each pixel of its ARGB32 and RGB24 formats as one native-endian
// 32-bit word 0xAARRGGBB. Flush the surface before painting and mark it dirty
// after.

#include "PictureText.h"

#include <cairo.h>

#include <bit>

namespace sim {

inline fendrake::annotation::PixelCanvas CanvasOfSurface(cairo_surface_t* surface) noexcept {
    constexpr bool kLittle = std::endian::native == std::endian::little;
    fendrake::annotation::PixelCanvas canvas;
    canvas.pixels = cairo_image_surface_get_data(surface);
    canvas.width = cairo_image_surface_get_width(surface);
    canvas.height = cairo_image_surface_get_height(surface);
    canvas.stride = cairo_image_surface_get_stride(surface);
    canvas.bytesPerPixel = 4;
    canvas.red = kLittle ? 2 : 1;
    canvas.green = kLittle ? 1 : 2;
    canvas.blue = kLittle ? 0 : 3;
    canvas.alpha = kLittle ? 3 : 0;
    return canvas;
}

}  // namespace sim
