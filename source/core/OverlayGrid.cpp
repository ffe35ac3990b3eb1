#include "OverlayGrid.h"

#include <algorithm>

namespace fendrake {

GridVisibility::GridVisibility(const ViewFrustum& frustum) noexcept {
    // Every grid stroke has the same direction and length, so one sample
    // stands for all of them.
    const Segment sample = GridStroke(0, 0);
    for (int blockRow = 0; blockRow < kBlockRows; ++blockRow) {
        for (int blockColumn = 0; blockColumn < kBlockColumns; ++blockColumn) {
            const int firstColumn = blockColumn * kBlock;
            const int firstRow = blockRow * kBlock;
            const int lastColumn = std::min(firstColumn + kBlock, kGridColumns) - 1;
            const int lastRow = std::min(firstRow + kBlock, kGridRows) - 1;
            // The box of every stroke end in the block.
            const Vec3 low = GridStroke(firstColumn * kGridStep, firstRow * kGridStep).start;
            const Vec3 high = GridStroke(lastColumn * kGridStep, lastRow * kGridStep).end;
            shown_[std::size_t(blockRow) * kBlockColumns + std::size_t(blockColumn)] =
                !ClipsAwayBox(frustum, low, high, sample);
        }
    }
}

}  // namespace fendrake
