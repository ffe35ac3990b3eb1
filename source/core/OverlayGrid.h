#pragma once
// The debug overlay's grid: one short diagonal stroke for every 30th pixel of
// the working mask across and down, drawn 100 units above the field, row by
// row from the centre of the field outwards.

#include "Geometry.h"
#include "MaskRules.h"

#include <array>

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

// How a view volume shows each block of the grid: not at all, whole, or in
// part. Only strokes of blocks shown in part need clipping; the others come
// out of Clip either as nothing or whole, and the cover says which. Blocks of
// 8 by 8 grid points are judged first; those shown in part are judged again
// in cells of 2 by 2, so that only strokes near the view's border are clipped.
class GridCover {
public:
    enum class View : unsigned char { Hidden, Whole, Partial };

    static constexpr int kBlock = 8;  // grid points a block spans across and down
    static constexpr int kCell = 2;   // grid points a cell spans across and down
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
    void Fill(int firstColumn, int firstRow, int lastColumn, int lastRow, View view) noexcept;

    std::array<View, std::size_t(kCellColumns) * kCellRows> views_{};
};

}  // namespace fendrake
