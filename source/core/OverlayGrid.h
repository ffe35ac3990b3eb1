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

// Which blocks of the grid a view volume may show. A block that it cannot
// show holds only strokes that clip to nothing, so they need no clipping.
class GridVisibility {
public:
    static constexpr int kBlock = 8;  // grid points a block spans across and down
    static constexpr int kBlockColumns = (kGridColumns + kBlock - 1) / kBlock;
    static constexpr int kBlockRows = (kGridRows + kBlock - 1) / kBlock;

    explicit GridVisibility(const ViewFrustum& frustum) noexcept;

    // Whether the stroke of grid point (column, row) may show; false only
    // where Clip is sure to find nothing of it.
    bool MayShow(int column, int row) const noexcept {
        return shown_[std::size_t(row / kBlock) * kBlockColumns + std::size_t(column / kBlock)];
    }

private:
    std::array<bool, std::size_t(kBlockColumns) * kBlockRows> shown_{};
};

}  // namespace fendrake
