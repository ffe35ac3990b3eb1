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

void GridCover::Cover(const BoxJudge& judge, int firstColumn, int firstRow, int span) noexcept {
    if (firstColumn >= kGridColumns || firstRow >= kGridRows) return;
    const int lastColumn = std::min(firstColumn + span, kGridColumns) - 1;
    const int lastRow = std::min(firstRow + span, kGridRows) - 1;
    const View view = Judge(judge, firstColumn, firstRow, lastColumn, lastRow);
    if (view != View::Partial || span == kCell) {
        Fill(firstColumn, firstRow, lastColumn, lastRow, view);
        return;
    }
    const int half = span / 2;
    Cover(judge, firstColumn, firstRow, half);
    Cover(judge, firstColumn + half, firstRow, half);
    Cover(judge, firstColumn, firstRow + half, half);
    Cover(judge, firstColumn + half, firstRow + half, half);
}

GridCover::GridCover(const ViewFrustum& frustum) noexcept {
    // Every grid stroke has the same direction and length, so one sample
    // stands for all of them.
    const BoxJudge judge(frustum, GridStroke(0, 0));
    // Squares halve down to cells, so the first one spans a power of two cells.
    int span = kCell;
    while (span < std::max(kGridColumns, kGridRows)) span *= 2;
    Cover(judge, 0, 0, span);
}

}  // namespace fendrake
