// The scaled draw: each target pixel takes the source pixel under its centre.

#include "Native.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Gdiplus {
namespace {

bool UsableScale(REAL s) noexcept { return std::isfinite(s) && s > 0.0f; }

// Which source index covers the target pixel whose centre is at `centre`, if
// any: the picture spans [offset·s, (offset + extent)·s) on the target.
struct Span {
    float begin;
    float end;
    double first;  // offset, exactly
    double last;   // offset + extent - 1, exactly
};

Span MakeSpan(INT offset, UINT extent, REAL s) noexcept {
    const double first = offset;
    const double past = first + double(extent);
    return {float(first) * s, float(past) * s, first, past - 1.0};
}

bool Covers(const Span& span, float centre) noexcept { return centre >= span.begin && centre < span.end; }

std::size_t SourceIndex(const Span& span, float centre, REAL s) noexcept {
    const double q = std::floor(centre / s);
    if (!(q > span.first)) return 0;
    if (q >= span.last) return std::size_t(span.last - span.first);
    return std::size_t(q - span.first);
}

}  // namespace

namespace DllExports {

Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) noexcept {
    if (!image || !graphics) return InvalidParameter;
    GpGraphics* context = fendrake::image::AllocObject<GpGraphics>();
    if (!context) return OutOfMemory;
    context->target = image;
    *graphics = context;
    return Ok;
}

Status GdipDeleteGraphics(GpGraphics* graphics) noexcept {
    if (!graphics) return InvalidParameter;
    fendrake::image::FreeObject(graphics);
    return Ok;
}

Status GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) noexcept {
    // Only positive scales are supported: the mapping below assumes no mirroring.
    if (!graphics || (order != MatrixOrderPrepend && order != MatrixOrderAppend)) return InvalidParameter;
    if (!UsableScale(sx) || !UsableScale(sy)) return InvalidParameter;
    const REAL newX = graphics->sx * sx;
    const REAL newY = graphics->sy * sy;
    if (!UsableScale(newX) || !UsableScale(newY)) return ValueOverflow;
    graphics->sx = newX;
    graphics->sy = newY;
    return Ok;
}

Status GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) noexcept {
    if (!graphics || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    return Ok;
}

Status GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode) noexcept {
    if (!graphics || mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return InvalidParameter;
    return Ok;
}

Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) noexcept {
    if (!graphics || !image) return InvalidParameter;
    GpImage* target = graphics->target;
    if (image == target) return ObjectBusy;  // rows would be read after being overwritten
    if (image->width == 0 || image->height == 0) return Ok;

    const REAL sx = graphics->sx;
    const REAL sy = graphics->sy;
    const Span across = MakeSpan(x, image->width, sx);
    const Span down = MakeSpan(y, image->height, sy);

    // The covered target columns form one run, since centres grow with the column.
    std::size_t firstColumn = 0;
    while (firstColumn < target->width && !Covers(across, float(firstColumn) + 0.5f)) ++firstColumn;
    std::size_t endColumn = firstColumn;
    while (endColumn < target->width && Covers(across, float(endColumn) + 0.5f)) ++endColumn;
    const std::size_t columns = endColumn - firstColumn;
    if (columns == 0) return Ok;

    auto* sourceColumn = static_cast<std::uint32_t*>(GdipAlloc(columns * sizeof(std::uint32_t)));
    if (!sourceColumn) return OutOfMemory;
    for (std::size_t i = 0; i < columns; ++i)
        sourceColumn[i] = std::uint32_t(SourceIndex(across, float(firstColumn + i) + 0.5f, sx));

    const std::size_t targetWidth = target->width;
    const std::size_t sourceWidth = image->width;
    std::size_t previousSourceRow = SIZE_MAX;
    ARGB* previousRow = nullptr;
    for (std::size_t row = 0; row < target->height; ++row) {
        const float centre = float(row) + 0.5f;
        if (!Covers(down, centre)) {
            if (previousRow) break;  // past the covered run of rows
            continue;
        }
        const std::size_t sourceRow = SourceIndex(down, centre, sy);
        ARGB* out = target->pixels() + row * targetWidth + firstColumn;
        if (sourceRow == previousSourceRow) {
            std::memcpy(out, previousRow, columns * sizeof(ARGB));
        } else {
            const ARGB* in = image->pixels() + sourceRow * sourceWidth;
            for (std::size_t i = 0; i < columns; ++i) out[i] = in[sourceColumn[i]];
        }
        previousSourceRow = sourceRow;
        previousRow = out;
    }
    GdipFree(sourceColumn);
    return Ok;
}

Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) noexcept {
    if (!graphics || !image) return InvalidParameter;
    if (width <= 0 || height <= 0) return InvalidParameter;
    // The picture at its own pixel size: exactly the plain draw.
    if (UINT(width) == image->width && UINT(height) == image->height) return GdipDrawImageI(graphics, image, x, y);
    if (x != 0 || y != 0 || image->width == 0 || image->height == 0) return NotImplemented;
    // Any other size at the origin is one more scale of the picture.
    const REAL sx = graphics->sx, sy = graphics->sy;
    const Status scaled = GdipScaleWorldTransform(graphics, REAL(width) / REAL(image->width),
                                                  REAL(height) / REAL(image->height), MatrixOrderPrepend);
    const Status status = scaled == Ok ? GdipDrawImageI(graphics, image, 0, 0) : scaled;
    graphics->sx = sx;
    graphics->sy = sy;
    return status;
}

}  // namespace DllExports
}  // namespace Gdiplus
