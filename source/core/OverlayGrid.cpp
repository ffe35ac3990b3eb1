#include "OverlayGrid.h"

#include <algorithm>

namespace fendrake {

GridCover::View GridCover::Judge(const BoxJudge& judge, int firstColumn, int firstRow, int lastColumn,
                                 int lastRow) noexcept {
    // The box of every stroke end of these grid points.
    const Vec3 low = GridStroke(firstColumn * kGridStep, firstRow * kGridStep).start;
    const Vec3 high = GridStroke(lastColumn * kGridStep, lastRow * kGridStep).end;
    if (judge.ClipsAway(low, high)) return View::Hidden;
    if (judge.Contains(low, high)) return View::Whole;
    return View::Partial;
}

void GridCover::Fill(int firstColumn, int firstRow, int lastColumn, int lastRow, View view) noexcept {
    for (int row = firstRow / kCell; row <= lastRow / kCell; ++row)
        for (int column = firstColumn / kCell; column <= lastColumn / kCell; ++column)
            views_[std::size_t(row) * kCellColumns + std::size_t(column)] = view;
}

GridCover::GridCover(const ViewFrustum& frustum) noexcept {
    static_assert(kBlock % kCell == 0);
    // Every grid stroke has the same direction and length, so one sample
    // stands for all of them.
    const BoxJudge judge(frustum, GridStroke(0, 0));
    for (int firstRow = 0; firstRow < kGridRows; firstRow += kBlock) {
        for (int firstColumn = 0; firstColumn < kGridColumns; firstColumn += kBlock) {
            const int lastColumn = std::min(firstColumn + kBlock, kGridColumns) - 1;
            const int lastRow = std::min(firstRow + kBlock, kGridRows) - 1;
            const View view = Judge(judge, firstColumn, firstRow, lastColumn, lastRow);
            if (view != View::Partial) {
                Fill(firstColumn, firstRow, lastColumn, lastRow, view);
                continue;
            }
            for (int row = firstRow; row <= lastRow; row += kCell) {
                for (int column = firstColumn; column <= lastColumn; column += kCell) {
                    const int cellLastColumn = std::min(column + kCell, kGridColumns) - 1;
                    const int cellLastRow = std::min(row + kCell, kGridRows) - 1;
                    Fill(column, row, cellLastColumn, cellLastRow,
                         Judge(judge, column, row, cellLastColumn, cellLastRow));
                }
            }
        }
    }
}

}  // namespace fendrake
