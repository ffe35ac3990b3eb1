/*
 * Scales a picture onto a raster by nearest pixel and answers the same mapping for a single index.
 * StretchSource and Stretch share MakeSpan, Covers and SourceIndex, so a lookup agrees with the
 * pixels written. Stretch works out the source columns once, then goes down the rows and clears
 * whatever the picture leaves uncovered. StretchedRaster owns its pixels and fills them on
 * construction.
 */
#include "Stretch.h"

#include "MaskRules.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace fendrake {
namespace {

// Where the picture lies along one raster axis: it covers centres in
// [0, extent * s).
struct Span {
    float end;
    // A double holds every int exactly; a float does so only up to 2^24.
    double last;  // extent - 1, exactly
};

Span MakeSpan(int extent, float s) noexcept { return {float(double(extent)) * s, double(extent) - 1.0}; }

bool Covers(const Span& span, float centre) noexcept { return centre >= 0.0f && centre < span.end; }

std::size_t SourceIndex(const Span& span, float centre, float s) noexcept {
    // With raster 4096 and picture 1024, s is 4: column 5 has centre 5.5, and 5.5 / 4 = 1.375
    // floors to picture column 1.
    const double q = std::floor(centre / s);
    if (!(q > 0.0)) return 0;
    // Rounding in the division can reach the extent itself, so the index is held at the last
    // pixel.
    if (q >= span.last) return std::size_t(span.last);
    return std::size_t(q);
}

void ClearRows(const MutablePixelRows& raster, std::size_t from, std::size_t columns) noexcept {
    for (std::size_t row = from; row < std::size_t(raster.height); ++row)
        std::memset(RowOf(raster, row), 0, columns * sizeof(std::uint32_t));
}

}  // namespace

int StretchSource(int index, int rasterExtent, int pictureExtent) noexcept {
    if (rasterExtent <= 0 || pictureExtent <= 0 || index < 0 || index >= rasterExtent) return -1;
    const float s = StretchFactor(rasterExtent, pictureExtent);
    const Span span = MakeSpan(pictureExtent, s);
    const float centre = float(index) + 0.5f;
    if (!Covers(span, centre)) return -1;
    return int(SourceIndex(span, centre, s));
}

bool Stretch(const PixelRows& picture, const MutablePixelRows& raster) noexcept {
    if (raster.width <= 0 || raster.height <= 0) return false;
    const std::size_t width = std::size_t(raster.width);
    if (picture.width <= 0 || picture.height <= 0) {
        ClearRows(raster, 0, width);
        return false;
    }
    const float sx = StretchFactor(raster.width, picture.width);
    const float sy = StretchFactor(raster.height, picture.height);
    const Span across = MakeSpan(picture.width, sx);
    const Span down = MakeSpan(picture.height, sy);

    // The covered raster columns form one run from 0, since centres grow with the column.
    std::size_t columns = 0;
    while (columns < width && Covers(across, float(columns) + 0.5f)) ++columns;

    // Allocation must not throw out of this noexcept function; a null result clears the raster
    // instead.
    const std::unique_ptr<std::uint32_t[]> sourceColumn(new (std::nothrow) std::uint32_t[columns + 1]);
    if (!sourceColumn) {
        ClearRows(raster, 0, width);
        return false;
    }
    for (std::size_t i = 0; i < columns; ++i) sourceColumn[i] = std::uint32_t(SourceIndex(across, float(i) + 0.5f, sx));

    // Rows that take the same picture row are copies of the row before.
    std::size_t previousSourceRow = SIZE_MAX;
    // Points into the raster at the row just written, so copying it brings its cleared tail along.
    const std::uint32_t* previousRow = nullptr;
    std::size_t row = 0;
    for (; row < std::size_t(raster.height); ++row) {
        const float centre = float(row) + 0.5f;
        // Centres grow with the row, so no later row is covered either; ClearRows below takes over
        // from this one.
        if (!Covers(down, centre)) break;
        const std::size_t sourceRow = SourceIndex(down, centre, sy);
        std::uint32_t* out = RowOf(raster, row);
        if (sourceRow == previousSourceRow) {
            std::memcpy(out, previousRow, width * sizeof(std::uint32_t));
        } else {
            const std::uint32_t* in = RowOf(picture, sourceRow);
            // At one picture pixel to one raster pixel, each column is its own source.
            if (picture.width == raster.width)
                std::memcpy(out, in, width * sizeof(std::uint32_t));
            else
                for (std::size_t i = 0; i < columns; ++i) out[i] = in[sourceColumn[i]];
            // Clears the columns past the picture's right edge, which the raster's old content
            // would otherwise show through.
            std::memset(out + columns, 0, (width - columns) * sizeof(std::uint32_t));
        }
        previousSourceRow = sourceRow;
        previousRow = out;
    }
    ClearRows(raster, row, width);
    return true;
}

StretchedRaster::StretchedRaster(const PixelRows& picture)
    : pixels_(std::size_t(kMaskWidth) * std::size_t(kMaskHeight)) {
    // Rows can be used here because pixels_ is already allocated and zeroed. If Stretch returns
    // false, the raster is all 0.
    const PixelRows rows = Rows();
    Stretch(picture, {pixels_.data(), rows.width, rows.height, rows.stride});
}

PixelRows StretchedRaster::Rows() const noexcept { return PackedRows(pixels_.data(), kMaskWidth, kMaskHeight); }

}  // namespace fendrake
