#pragma once
// The debug overlay's grid: one short diagonal stroke for every 30th pixel of
// the working mask across and down, drawn 100 units above the field, row by
// row from the centre of the field outwards.

#include "Geometry.h"
#include "MaskRules.h"

#include <array>
#include <cstdint>

namespace fendrake {

inline constexpr int kGridStep = 30;
inline constexpr float kStrokeHeight = 100.0f;
inline constexpr int kGridColumns = (kMaskWidth + kGridStep - 1) / kGridStep;  // x = 0, 30, ..., 4080
inline constexpr int kGridRows = (kMaskHeight + kGridStep - 1) / kGridStep;    // y = 0, 30, ..., 5100

// The stroke of the grid point at mask pixel (x, y): from (x, y) to
// (x + 30, y + 30), at stroke height.
inline Segment GridStroke(int x, int y) noexcept {
    return {{float(x), float(y), kStrokeHeight}, {float(x + kGridStep), float(y + kGridStep), kStrokeHeight}};
}

// The colour a grid point's stroke is drawn in, from the pixel under the point
// (0xAARRGGBB): its red, green and blue on a scale of 0 to 255, and opaque
// whatever the pixel's own alpha, so that a mark shows even where the picture
// is transparent.
struct StrokeColour {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

inline StrokeColour StrokeColourOf(std::uint32_t argb) noexcept {
    return {float((argb >> 16) & 0xFFu), float((argb >> 8) & 0xFFu), float(argb & 0xFFu), 255.0f};
}

// How a view volume shows each part of the grid: not at all, whole, or in
// part. Only strokes of parts shown in part need clipping; the others come
// out of Clip either as nothing or whole, and the cover says which. The whole
// grid is judged first, then each square shown in part again in quarters,
// down to cells of 2 by 2 grid points: only strokes near the view's border
// are clipped, and only squares near it are judged.
class GridCover {
public:
    enum class View : unsigned char { Hidden, Whole, Partial };

    static constexpr int kCell = 2;  // grid points a cell spans across and down
    static constexpr int kCellColumns = (kGridColumns + kCell - 1) / kCell;
    static constexpr int kCellRows = (kGridRows + kCell - 1) / kCell;

    explicit GridCover(const ViewFrustum& frustum) noexcept;

    // How the volume shows the stroke of grid point (column, row): Hidden only
    // where Clip is sure to find nothing of it, Whole only where Clip is sure
    // to keep it unchanged.
    View ViewOf(int column, int row) const noexcept {
        return views_[std::size_t(row / kCell) * kCellColumns + std::size_t(column / kCell)];
    }

private:
    // Judges the grid points [firstColumn, lastColumn] x [firstRow, lastRow] together.
    static View Judge(const BoxJudge& judge, int firstColumn, int firstRow, int lastColumn, int lastRow) noexcept;
    // Covers the square of `span` grid points from (firstColumn, firstRow), as far as the grid reaches.
    void Cover(const BoxJudge& judge, int firstColumn, int firstRow, int span) noexcept;
    void Fill(int firstColumn, int firstRow, int lastColumn, int lastRow, View view) noexcept;

    std::array<View, std::size_t(kCellColumns) * kCellRows> views_{};
};

}  // namespace fendrake
