#pragma once
// The fewest polygon corners for the pixel outlines of a traced area, and the
// check that a polygon so made marks exactly the area's pixels.
//
// Conventions: a corner is a point of the pixel-edge lattice, column x lies
// between pixels x - 1 and x, rows run down. An outline is a closed walk along
// pixel edges with the area on its right, given by its turning points; pixel
// (c, r) is marked when its centre (c + 0.5, r + 0.5) lies inside the polygon
// or on its edge, under the even-odd rule.

#include "Zones.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace fendrake::zones {

struct PixelCorner {
    int x = 0;
    int y = 0;
    bool operator==(const PixelCorner&) const = default;
};

// How far an edge may lean on the pixel centres the area holds.
enum class CentresOnEdges {
    Allowed,    // an edge may pass through centres of the area, which then count as inside: the fewest corners
    Forbidden,  // every centre keeps a distance from every edge, for sizes whose world units round
};

// The fewest corners of the pixel-edge lattice along `outline` (its turning
// points, in walk order) such that the polygon through them marks the same
// pixel centres as the outline: the first turning point is always kept, so
// that bridges can meet it. Takes time in proportion to the outline's length
// times the length of its straight stretches.
std::vector<PixelCorner> FewestCorners(const std::vector<PixelCorner>& outline, CentresOnEdges centres);

struct LatticePoint {
    double x = 0.0;
    double y = 0.0;
};

// Corners anywhere, not only on the lattice: the outline cut into the fewest
// stretches of steps whose centres a straight line keeps on their sides, each
// stretch's line one well inside those that do, and a corner where two lines
// meet. A line whose corners with its neighbours fall outside the corridor
// between the inside and outside centres near their junctions is chosen again
// with theirs held, so that it crosses each within that corridor. Where lines
// still meet far from where the stretches do, or where the check finds that
// their corner moves a pixel, the junction is split: a corner on each line,
// nearest the junction. Each line is exact over its stretch; the corners
// between them are not all proven, so the polygon must be checked.
inline constexpr double kNearJunction = 8.0;  // pixels
class FreeLines {
public:
    explicit FreeLines(const std::vector<PixelCorner>& outline);
    // The corners, the first at the outline's first turning point.
    std::vector<LatticePoint> Corners() const;
    // The distance from the point to the nearest junction not yet split, and
    // which it is; infinity when all are split.
    double Nearest(double x, double y, std::size_t& junction) const noexcept;
    void Split(std::size_t junction) noexcept { split_[junction] = true; }

private:
    bool Meet(std::size_t t, LatticePoint& meet) const noexcept;

    std::vector<std::array<double, 3>> lines_;  // n . X = c of each stretch
    std::vector<PixelCorner> junctions_;        // where stretch t begins
    std::vector<bool> split_;
};

// As BridgedLoops, with straight bridges between the loops' first corners.
std::vector<LatticePoint> BridgedFreeLoops(const std::vector<std::vector<LatticePoint>>& loops);

// One polygon of several loops, the first the area's outer outline: each
// further loop is joined to the first loop's first corner by a bridge walked
// there and back, straight where the straight way passes through no pixel
// centre, else across the first corner's row of pixel edges and along the
// loop's column. A point equal to the one before it is left out.
std::vector<PixelCorner> BridgedLoops(const std::vector<std::vector<PixelCorner>>& loops);

// Which columns of row `row` in [first, end) belong to the area, as 0 or 1 in `out`.
using AreaRow = std::function<void(int row, int first, int end, std::vector<char>& out)>;

// Whether `zone`, written as a zones file writes it and read back, marks in
// a picture of width by height exactly the pixels of the box [x0, x1) by
// [y0, y1) that `area` gives, when no corner lies outside that box.
// `wrong`, when given, is filled with the first pixels found otherwise, up to
// its capacity or one, so that a caller can mend several at a time.
bool MarksExactly(const Zone& zone, int width, int height, PixelCorner low, PixelCorner high, const AreaRow& area,
                  std::vector<PixelCorner>* wrong = nullptr);

}  // namespace fendrake::zones
