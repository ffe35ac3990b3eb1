// An edge may run anywhere between the pixel centres the area holds and
// those it does not: the outline's staircase is only one such way. Along the
// outline, unit step by unit step, a chord from lattice point i to lattice
// point j marks the same centres as the steps between them when
// - the steps go in at most two directions, at right angles (the way between
//   is monotone in X and in Y), and
// - each step's inside centre (on its right) lies on the chord's inside or on
//   the chord, and its outside centre strictly outside.
// Then in every column (or row) the steps cross, the chord crosses the centre
// line between the same two centres as the step does, so replacing the steps
// by the chord sweeps over no centre but, at most, inside ones it then passes
// through, which count as inside. That holds for every chord separately, so
// for the polygon of chords too, and for any polygon of whole outlines.
//
// The chord's direction from point i, as a steps of the first direction and
// b of the second, must lie in a cone that each step's two centres narrow:
// the cone is kept as its two bounding rays, so each step costs O(1), and the
// look-ahead from a point ends where the cone becomes empty (the straight
// corridor breaks) or a third direction comes. A run of steps in the first
// direction is taken in one go: the centres of a straight run lie on two lines,
// and a chord that keeps the run's first and last centres on their sides keeps
// all between. The fewest corners through the first point then follow from
// the farthest point each point reaches, level by level in O(n).

#include "FewestCorners.h"

#include "InputError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace fendrake::zones {
namespace {

struct Step {
    int x = 0;
    int y = 0;
    bool operator==(const Step&) const = default;
};

std::int64_t Cross(Step u, std::int64_t px, std::int64_t py) noexcept { return u.x * py - u.y * px; }

// A ray of chord directions a * first + b * second with a, b >= 0.
struct Ray {
    std::int64_t a = 0;
    std::int64_t b = 0;
    bool open = false;  // the ray itself is left out
};

// The sign of the turn from u to v: positive when v lies further towards the second direction.
std::int64_t Turn(const Ray& u, std::int64_t va, std::int64_t vb) noexcept { return u.a * vb - u.b * va; }

// The chord directions still allowed, between two rays of the quarter a, b >= 0.
class Cone {
public:
    // Narrows to the directions d with A * d.a + B * d.b >= 0, or > 0 when strict.
    void Require(std::int64_t A, std::int64_t B, bool strict) noexcept {
        if (A >= 0 && B >= 0) {
            if (strict && A == 0) Lower({1, 0, true});
            if (strict && B == 0) Upper({0, 1, true});
        } else if (A < 0 && B < 0) {
            empty_ = true;
        } else if (B < 0) {
            Upper({-B, A, strict});
        } else {
            Lower({B, -A, strict});
        }
        const std::int64_t turn = Turn(low_, high_.a, high_.b);
        if (turn < 0 || (turn == 0 && (low_.open || high_.open))) empty_ = true;
    }
    bool Empty() const noexcept { return empty_; }
    bool Holds(std::int64_t a, std::int64_t b) const noexcept {
        const std::int64_t fromLow = Turn(low_, a, b), toHigh = Turn(high_, a, b);
        return !empty_ && (fromLow > 0 || (fromLow == 0 && !low_.open)) && (toHigh < 0 || (toHigh == 0 && !high_.open));
    }

private:
    void Lower(Ray r) noexcept {
        const std::int64_t turn = Turn(low_, r.a, r.b);
        if (turn > 0)
            low_ = r;
        else if (turn == 0)
            low_.open = low_.open || r.open;
    }
    void Upper(Ray r) noexcept {
        const std::int64_t turn = Turn(high_, r.a, r.b);
        if (turn < 0)
            high_ = r;
        else if (turn == 0)
            high_.open = high_.open || r.open;
    }

    Ray low_{1, 0, false};
    Ray high_{0, 1, false};
    bool empty_ = false;
};

// How far a chord between lattice points looks ahead, in steps: that search
// walks step by step, and is only the fallback of the lines anywhere.
constexpr std::size_t kLatticeLookAhead = 1024;

// The outline as unit steps from lattice points.
class Steps {
public:
    explicit Steps(const std::vector<PixelCorner>& outline) {
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const PixelCorner from = outline[i], to = outline[(i + 1) % outline.size()];
            const Step step{(to.x > from.x) - (to.x < from.x), (to.y > from.y) - (to.y < from.y)};
            for (PixelCorner at = from; !(at == to); at.x += step.x, at.y += step.y) {
                points_.push_back(at);
                steps_.push_back(step);
            }
        }
        // How many steps from each on go the same way, the walk closing on itself.
        const std::size_t n = steps_.size();
        runLeft_.assign(n, 1);
        // From the end of a run backwards once round: a closed walk turns, so one ends somewhere.
        std::size_t last = 0;
        while (steps_[last] == steps_[(last + 1) % n]) ++last;
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t at = (last + n - m) % n, next = (at + 1) % n;
            runLeft_[at] = m > 0 && steps_[next] == steps_[at] ? runLeft_[next] + 1 : 1;
        }
    }

    std::size_t Count() const noexcept { return steps_.size(); }
    PixelCorner Point(std::size_t k) const noexcept { return points_[k % points_.size()]; }
    Step StepAt(std::size_t k) const noexcept { return steps_[k % steps_.size()]; }
    int RunLeft(std::size_t k) const noexcept { return runLeft_[k % runLeft_.size()]; }

    // How many steps from point i a chord may cover, at least one.
    std::size_t Reach(std::size_t i, bool strict) const noexcept {
        const std::size_t n = Count();
        const Step first = steps_[i];
        std::size_t k = i + std::size_t(runLeft_[i]);
        if (k - i >= n - 1) return n - 1;
        const Step second = steps_[k % n];
        if (second.x == -first.x && second.y == -first.y) return k - i;
        Cone cone;
        const PixelCorner origin = points_[i];
        // The centres of step k, doubled to whole numbers, from the origin.
        const auto require = [&](std::size_t step) {
            const PixelCorner at = Point(step);
            const Step s = steps_[step % n];
            const std::int64_t x = 2 * std::int64_t(at.x - origin.x) + s.x, y = 2 * std::int64_t(at.y - origin.y) + s.y;
            // Right of the way, where the area lies: (-s.y, s.x) with rows down.
            const std::int64_t rx = -s.y, ry = s.x;
            cone.Require(Cross(first, x + rx, y + ry), Cross(second, x + rx, y + ry), strict);
            cone.Require(-Cross(first, x - rx, y - ry), -Cross(second, x - rx, y - ry), true);
        };
        require(i);
        require(k - 1);
        std::int64_t a = std::int64_t(k - i), b = 0;
        for (; k - i < n - 1 && k - i < kLatticeLookAhead; ++k) {
            const Step s = steps_[k % n];
            if (!(s == first) && !(s == second)) break;
            require(k);
            if (s == first)
                ++a;
            else
                ++b;
            if (!cone.Holds(a, b)) break;
        }
        return k - i;
    }

private:
    std::vector<PixelCorner> points_;
    std::vector<Step> steps_;
    std::vector<int> runLeft_;
};

// The lines that keep the centres of a stretch of steps on their sides, as
// t = m * s + q in the frame s along first + second, t along second - first
// of the stretch's two directions, from its first point: a convex polygon of
// (m, q), |m| <= 1, clipped by each centre's half-plane.
class Lines {
public:
    Lines(PixelCorner origin, Step first, Step second) : origin_(origin), first_(first), second_(second) {
        side_ = Cross(first, second.x, second.y) > 0 ? 1.0 : -1.0;
        const double q = 1e9;
        region_.size = 4;
        region_.at[0] = {-1.0, -q};
        region_.at[1] = {1.0, -q};
        region_.at[2] = {1.0, q};
        region_.at[3] = {-1.0, q};
    }

    // Adds the two centres of the step from `at` in direction `step`.
    void Require(PixelCorner at, Step step) {
        const double x = 2.0 * (at.x - origin_.x) + step.x, y = 2.0 * (at.y - origin_.y) + step.y;
        const double rx = -step.y, ry = step.x;
        Keep(x + rx, y + ry, 1.0, 0.0);
        // Outside strictly: kept clear by a margin far above rounding and far below a pixel.
        Keep(x - rx, y - ry, -1.0, kMargin);
    }
    // Keeps the lines that have the lattice point on their inside (sign 1) or outside (sign -1), or on them.
    void Side(LatticePoint p, double sign) { Keep(2.0 * (p.x - origin_.x), 2.0 * (p.y - origin_.y), sign, 0.0); }
    bool Empty() const noexcept { return region_.size < 3; }
    // A line well inside the region: the mean of its corners, as n . X = c in lattice units.
    void Line(double& nx, double& ny, double& c) const noexcept {
        // The region's centroid, which corners repeated by clipping do not move.
        double m = 0.0, q = 0.0, area = 0.0;
        for (std::size_t i = 0; i < region_.size; ++i) {
            const auto& a = region_.at[i];
            const auto& b = region_.at[(i + 1) % region_.size];
            const double cross = a[0] * b[1] - b[0] * a[1];
            area += cross;
            m += (a[0] + b[0]) * cross;
            q += (a[1] + b[1]) * cross;
        }
        if (area != 0.0) {
            m /= 3.0 * area;
            q /= 3.0 * area;
        } else {
            m = q = 0.0;
            for (std::size_t i = 0; i < region_.size; ++i) m += region_.at[i][0], q += region_.at[i][1];
            m /= double(region_.size);
            q /= double(region_.size);
        }
        // t - m s = q with p = 2 (X - origin): 2 (X - origin) . (w - m u) = q.
        const double ux = first_.x + second_.x, uy = first_.y + second_.y;
        const double wx = second_.x - first_.x, wy = second_.y - first_.y;
        nx = wx - m * ux;
        ny = wy - m * uy;
        c = nx * origin_.x + ny * origin_.y + q / 2.0;
    }

private:
    static constexpr double kMargin = 1e-6;
    static constexpr double kSame = 1e-12;

    // Keeps the lines with sign * side * (t - m s - q) >= margin for the centre at doubled offset (x, y).
    void Keep(double x, double y, double sign, double margin) {
        const double s = x * (first_.x + second_.x) + y * (first_.y + second_.y);
        const double t = x * (second_.x - first_.x) + y * (second_.y - first_.y);
        const double k = sign * side_;
        // k * (t - m s - q) - margin >= 0 as A m + B q + C >= 0.
        const double A = -k * s, B = -k, C = k * t - margin;
        Region clipped;
        const auto add = [&](double m, double q) {
            // A region of more corners than a line's preimage takes is
            // rounding's doing; dropping it only ends a stretch sooner.
            // Corners that clipping puts a hair apart are one.
            if (clipped.size > 0 && std::fabs(clipped.at[clipped.size - 1][0] - m) <= kSame &&
                std::fabs(clipped.at[clipped.size - 1][1] - q) <= kSame * (1.0 + std::fabs(q)))
                return true;
            if (clipped.size == clipped.at.size()) {
                clipped.size = 0;
                return false;
            }
            clipped.at[clipped.size++] = {m, q};
            return true;
        };
        for (std::size_t i = 0; i < region_.size; ++i) {
            const auto& p = region_.at[i];
            const auto& n = region_.at[(i + 1) % region_.size];
            const double fp = A * p[0] + B * p[1] + C, fn = A * n[0] + B * n[1] + C;
            if (fp >= 0 && !add(p[0], p[1])) break;
            if ((fp >= 0) != (fn >= 0)) {
                const double r = fp / (fp - fn);
                if (!add(p[0] + r * (n[0] - p[0]), p[1] + r * (n[1] - p[1]))) break;
            }
        }
        region_ = clipped;
    }

    PixelCorner origin_;
    Step first_, second_;
    double side_ = 1.0;
    struct Region {
        std::array<std::array<double, 2>, 32> at{};
        std::size_t size = 0;
    };
    Region region_;
};

// The lines of steps [i, j) of a stretch in at most two directions at right
// angles; false when the steps go three ways or no line keeps their centres.
bool LinesOf(const Steps& steps, std::size_t i, std::size_t j, std::size_t limit, std::size_t& reach, Lines* out) {
    const Step first = steps.StepAt(i);
    std::size_t k = i + std::size_t(steps.RunLeft(i));
    reach = std::min(k, limit) - i;
    if (k >= limit) {
        if (out != nullptr) {
            // One straight run: the line of its edge, half way between its centres.
            Lines lines(steps.Point(i), first, {-first.y, first.x});
            lines.Require(steps.Point(i), first);
            lines.Require(steps.Point(std::min(j, limit) - 1), steps.StepAt(std::min(j, limit) - 1));
            *out = lines;
        }
        return true;
    }
    const Step second = steps.StepAt(k);
    if (second.x == -first.x && second.y == -first.y) return true;
    Lines lines(steps.Point(i), first, second);
    lines.Require(steps.Point(i), first);
    lines.Require(steps.Point(k - 1), steps.StepAt(k - 1));
    // A run at a time: the lines that keep steps u..k of a run keep those of
    // u and k, so the region only narrows along the run, and the last step
    // it still holds is found by halving.
    const std::size_t end = std::min(limit, j);
    while (k < end) {
        const Step s = steps.StepAt(k);
        if (!(s == first) && !(s == second)) break;
        const std::size_t runEnd = std::min(end, k + std::size_t(steps.RunLeft(k)));
        Lines withFirst = lines;
        withFirst.Require(steps.Point(k), s);
        if (withFirst.Empty()) break;
        const auto holds = [&](std::size_t last) {
            Lines next = withFirst;
            next.Require(steps.Point(last), s);
            return !next.Empty();
        };
        std::size_t low = k, high = runEnd - 1;  // the last step held lies in [low, high]
        while (low < high) {
            const std::size_t middle = low + (high - low + 1) / 2;
            if (holds(middle))
                low = middle;
            else
                high = middle - 1;
        }
        lines = std::move(withFirst);
        lines.Require(steps.Point(low), s);
        reach = low + 1 - i;
        if (low + 1 < runEnd) break;
        k = runEnd;
    }
    if (out != nullptr) *out = lines;
    return true;
}
}  // namespace

std::vector<PixelCorner> FewestCorners(const std::vector<PixelCorner>& outline, CentresOnEdges centres) {
    const Steps steps(outline);
    const std::size_t n = steps.Count();
    if (n < 4) return outline;
    const bool strict = centres == CentresOnEdges::Forbidden;
    std::vector<std::size_t> reach(n);
    for (std::size_t i = 0; i < n; ++i) reach[i] = steps.Reach(i, strict);
    // Breadth first over the points 0..n (n is point 0 again): the points one
    // more chord reaches form one stretch, found from the farthest reach of the last.
    std::vector<std::size_t> from(n + 1, 0);
    std::size_t low = 0, high = 0;
    while (high < n) {
        std::size_t farthest = high, best = low;
        for (std::size_t p = low; p <= high; ++p)
            if (p + reach[p] > farthest) farthest = p + reach[p], best = p;
        farthest = std::min(farthest, n);
        for (std::size_t q = high + 1; q <= farthest; ++q) from[q] = best;
        low = high + 1;
        high = farthest;
    }
    std::vector<PixelCorner> corners;
    for (std::size_t q = from[n]; q != 0; q = from[q]) corners.push_back(steps.Point(q));
    corners.push_back(steps.Point(0));
    std::reverse(corners.begin(), corners.end());
    return corners;
}

namespace {

// The fewest stretches of all, nearly. The steps a stretch from a later
// point must keep are fewer, so the farthest it reaches never comes sooner:
// jumping each time as far as a stretch reaches is then the fewest from a
// start, and needs the reach of the points jumped to only. Some fewest cover
// begins within the first stretch of any other, so the starts there are
// tried; where that stretch is long (a long straight edge), only its turning
// points, and at most kStartsTried starts, so that the work stays linear.
constexpr std::size_t kStartsTried = 64;
std::vector<std::size_t> FewestStretches(const Steps& steps) {
    const std::size_t n = steps.Count();
    std::vector<std::size_t> reach(n, 0);  // 0 until found
    const auto reachOf = [&](std::size_t p) {
        std::size_t& r = reach[p % n];
        if (r == 0) LinesOf(steps, p % n, p % n + n - 1, p % n + n - 1, r, nullptr);
        return r;
    };
    const auto from = [&](std::size_t start) {
        std::vector<std::size_t> ends{start};
        while (ends.back() < start + n) ends.push_back(std::min(ends.back() + reachOf(ends.back()), start + n));
        return ends;
    };
    std::vector<std::size_t> best = from(0);
    const std::size_t last = std::min(best[1], n - 1);
    std::size_t tried = 0;
    for (std::size_t start = 1; start <= last && best.size() > 2 && tried < kStartsTried; ++start) {
        if (last > kStartsTried && steps.StepAt(start) == steps.StepAt(start - 1)) continue;
        ++tried;
        std::vector<std::size_t> ends = from(start);
        if (ends.size() < best.size()) best = std::move(ends);
    }
    return best;
}

// Where the polygon may cross the outline: each step's gate, from its inside
// centre to its outside centre, must be crossed once by a line that keeps the
// one in and the other out; between two gates lies a convex cell of the
// corridor (a square, or a triangle where the outline turns).
struct Gate {
    LatticePoint in;
    LatticePoint out;
};
Gate GateOf(const Steps& steps, std::size_t k) {
    const PixelCorner at = steps.Point(k);
    const Step s = steps.StepAt(k);
    const double x = at.x + 0.5 * s.x, y = at.y + 0.5 * s.y;
    return {{x - 0.5 * s.y, y + 0.5 * s.x}, {x + 0.5 * s.y, y - 0.5 * s.x}};
}

// A line n . X = c, with the side that keeps the area.
struct OrientedLine {
    std::array<double, 3> line{};
    double inside = 1.0;
    double At(LatticePoint p) const noexcept {
        const double norm = std::hypot(line[0], line[1]);
        return inside * (line[0] * p.x + line[1] * p.y - line[2]) / norm;
    }
};

// Far below a pixel and far above rounding, as the lines' own margin.
constexpr double kOnLine = 1e-9;
constexpr double kClear = 1e-7;

// Whether the line keeps each gate of steps [from, to) on its sides.
bool Covers(const Steps& steps, const OrientedLine& line, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        const Gate gate = GateOf(steps, k);
        if (line.At(gate.in) < -kOnLine || line.At(gate.out) > -kClear) return false;
    }
    return true;
}

// The cell between gate k - 1 and gate k, where the outline's lattice point k lies.
struct Cell {
    std::vector<LatticePoint> corners;
    std::array<LatticePoint, 2> outside;  // centres the polygon must not touch
};
Cell CellBefore(const Steps& steps, std::size_t k) {
    const Gate a = GateOf(steps, k + steps.Count() - 1), b = GateOf(steps, k);
    Cell cell{{a.in, a.out}, {a.out, b.out}};
    const auto same = [](LatticePoint p, LatticePoint q) { return p.x == q.x && p.y == q.y; };
    if (!same(b.out, a.out)) cell.corners.push_back(b.out);
    if (!same(b.in, a.in)) cell.corners.push_back(b.in);
    return cell;
}

// Whether the point lies in the cell, or on its sides but on no outside centre.
bool InCell(const Cell& cell, LatticePoint p) {
    const std::vector<LatticePoint>& c = cell.corners;
    double sign = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const LatticePoint a = c[i], b = c[(i + 1) % c.size()];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (std::fabs(cross) <= kOnLine) continue;
        if (sign == 0.0) sign = cross;
        if ((cross > 0) != (sign > 0)) return false;
    }
    for (const LatticePoint& out : cell.outside)
        if (std::hypot(out.x - p.x, out.y - p.y) <= kClear) return false;
    return true;
}

// The part of the line within the cell, as its two ends; false when it misses the cell.
bool Clip(const Cell& cell, const OrientedLine& line, LatticePoint& a, LatticePoint& b) {
    const std::vector<LatticePoint>& c = cell.corners;
    std::vector<LatticePoint> ends;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const LatticePoint p = c[i], q = c[(i + 1) % c.size()];
        const double fp = line.At(p), fq = line.At(q);
        if (fp == 0.0) ends.push_back(p);
        if ((fp < 0.0 && fq > 0.0) || (fp > 0.0 && fq < 0.0)) {
            const double r = fp / (fp - fq);
            ends.push_back({p.x + r * (q.x - p.x), p.y + r * (q.y - p.y)});
        }
    }
    if (ends.empty()) return false;
    a = ends.front();
    b = ends.back();
    return true;
}

// How many cells either side of a junction its corner may move to.
constexpr std::size_t kCornerCells = 12;

}  // namespace

FreeLines::FreeLines(const std::vector<PixelCorner>& outline) {
    const Steps steps(outline);
    const std::size_t n = steps.Count();
    const std::vector<std::size_t> ends = FewestStretches(steps);
    const std::size_t m = ends.size() - 1;
    // Each stretch's line, with indices past n so that cells before a junction stay positive.
    std::vector<OrientedLine> lines(m);
    const auto begin = [&](std::size_t t) { return ends[t % m] + n + (t >= m ? n : 0); };
    for (std::size_t t = 0; t < m; ++t) {
        Lines found({0, 0}, {1, 0}, {0, 1});
        std::size_t ignored = 0;
        LinesOf(steps, ends[t], ends[t + 1], ends[t] + n - 1, ignored, &found);
        found.Line(lines[t].line[0], lines[t].line[1], lines[t].line[2]);
        const Gate gate = GateOf(steps, ends[t]);
        const OrientedLine probe{lines[t].line, 1.0};
        lines[t].inside = probe.At(gate.out) < 0.0 ? 1.0 : -1.0;
    }
    // Whether two lines meet in a cell near junction t (where stretch t
    // begins) that leaves each line only gates it keeps.
    const auto meets = [&](std::size_t t, const OrientedLine& before, const OrientedLine& after) {
        const auto& a = before.line;
        const auto& b = after.line;
        const double det = a[0] * b[1] - a[1] * b[0];
        if (det == 0.0) return false;
        const LatticePoint meet{(a[2] * b[1] - a[1] * b[2]) / det, (a[0] * b[2] - a[2] * b[0]) / det};
        if (!std::isfinite(meet.x) || !std::isfinite(meet.y)) return false;
        const std::size_t e = begin(t);
        for (std::size_t c = e - kCornerCells; c <= e + kCornerCells; ++c) {
            if (!InCell(CellBefore(steps, c), meet)) continue;
            if (c > e ? Covers(steps, before, e, c) : Covers(steps, after, c, e)) return true;
        }
        return false;
    };
    std::vector<bool> good(m, false);
    const auto judge = [&](std::size_t t) { good[t] = meets(t, lines[(t + m - 1) % m], lines[t]); };
    for (std::size_t t = 0; t < m; ++t) judge(t);
    // A stretch's line chosen again, its neighbours' lines held, so that it
    // crosses them inside cells near the junctions kept.
    const auto rechoose = [&](std::size_t t, bool keepBefore, bool keepAfter) {
        const OrientedLine& before = lines[(t + m - 1) % m];
        const OrientedLine& after = lines[(t + 1) % m];
        const std::size_t e = begin(t), f = begin(t + 1);
        const std::size_t spreadBefore = keepBefore ? kCornerCells : 0, spreadAfter = keepAfter ? kCornerCells : 0;
        for (std::size_t c = e - spreadBefore; c <= e + spreadBefore; ++c) {
            LatticePoint w0{}, w1{};
            if (keepBefore && ((c > e && !Covers(steps, before, e, c)) || !Clip(CellBefore(steps, c), before, w0, w1)))
                continue;
            for (std::size_t d = f - spreadAfter; d <= f + spreadAfter; ++d) {
                LatticePoint v0{}, v1{};
                if (keepAfter && ((d < f && !Covers(steps, after, d, f)) || !Clip(CellBefore(steps, d), after, v0, v1)))
                    continue;
                const std::size_t from = std::min(c, e), to = std::max(d, f);
                if (to - from >= n) continue;
                Lines region({0, 0}, {1, 0}, {0, 1});
                std::size_t reach = 0;
                LinesOf(steps, from, to, from + n - 1, reach, &region);
                if (reach < to - from) continue;
                // Each held line crossed between the ends of its part in the cell, whichever way round.
                for (const double first : {1.0, -1.0})
                    for (const double second : {1.0, -1.0}) {
                        Lines through = region;
                        if (keepBefore) through.Side(w0, first), through.Side(w1, -first);
                        if (keepAfter) through.Side(v0, second), through.Side(v1, -second);
                        if (through.Empty()) continue;
                        OrientedLine line;
                        through.Line(line.line[0], line.line[1], line.line[2]);
                        const OrientedLine probe{line.line, 1.0};
                        line.inside = probe.At(GateOf(steps, from).out) < 0.0 ? 1.0 : -1.0;
                        if (!Covers(steps, line, from, to)) continue;
                        if ((keepBefore && !meets(t, before, line)) || (keepAfter && !meets(t + 1, line, after)))
                            continue;
                        lines[t] = line;
                        return true;
                    }
            }
        }
        return false;
    };
    if (m >= 4) {
        for (std::size_t t = 0; t < m; ++t) {
            if (good[t]) continue;
            const std::size_t previous = (t + m - 1) % m;
            if (rechoose(t, true, good[(t + 1) % m]) || rechoose(previous, good[previous], true)) {
                judge(previous);
                judge(t);
                judge((t + 1) % m);
            }
        }
    }
    for (std::size_t t = 0; t < m; ++t) {
        lines_.push_back(lines[t].line);
        junctions_.push_back(steps.Point(ends[t]));
    }
    split_.assign(m, false);
    for (std::size_t t = 0; t < m; ++t) {
        LatticePoint meet;
        // A corner outside the cells may still be exact (one poking between
        // outside centres at a turn): the check judges it, unless it is far.
        split_[t] = !Meet(t, meet) ||
                    (!good[t] && std::hypot(meet.x - junctions_[t].x, meet.y - junctions_[t].y) > kNearJunction);
    }
}

bool FreeLines::Meet(std::size_t t, LatticePoint& meet) const noexcept {
    const auto& a = lines_[(t + lines_.size() - 1) % lines_.size()];
    const auto& b = lines_[t];
    const double det = a[0] * b[1] - a[1] * b[0];
    if (det == 0.0) return false;
    meet = {(a[2] * b[1] - a[1] * b[2]) / det, (a[0] * b[2] - a[2] * b[0]) / det};
    return std::isfinite(meet.x) && std::isfinite(meet.y);
}

double FreeLines::Nearest(double x, double y, std::size_t& junction) const noexcept {
    double best = std::numeric_limits<double>::infinity();
    junction = split_.size();
    for (std::size_t t = 0; t < split_.size(); ++t) {
        if (split_[t]) continue;
        LatticePoint meet;
        Meet(t, meet);
        const PixelCorner at = junctions_[t];
        // What a junction changes lies between its corner and the junction itself.
        const double distance = std::min(std::hypot(meet.x - x, meet.y - y), std::hypot(at.x - x, at.y - y));
        if (distance < best) best = distance, junction = t;
    }
    return best;
}

std::vector<LatticePoint> FreeLines::Corners() const {
    std::vector<LatticePoint> corners;
    const std::size_t m = lines_.size();
    for (std::size_t t = 0; t < m; ++t) {
        LatticePoint meet;
        if (!split_[t] && Meet(t, meet)) {
            corners.push_back(meet);
            continue;
        }
        const PixelCorner at = junctions_[t];
        for (const auto* line : {&lines_[(t + m - 1) % m], &lines_[t]}) {
            const auto& l = *line;
            const double off = (l[0] * at.x + l[1] * at.y - l[2]) / (l[0] * l[0] + l[1] * l[1]);
            corners.push_back({at.x - off * l[0], at.y - off * l[1]});
        }
    }
    return corners;
}

std::vector<LatticePoint> BridgedFreeLoops(const std::vector<std::vector<LatticePoint>>& loops) {
    std::vector<LatticePoint> points;
    const LatticePoint anchor = loops.front().front();
    points.push_back(anchor);
    for (std::size_t l = 1; l < loops.size(); ++l) {
        points.insert(points.end(), loops[l].begin(), loops[l].end());
        points.push_back(loops[l].front());
        points.push_back(anchor);
    }
    points.insert(points.end(), loops.front().begin() + 1, loops.front().end());
    return points;
}

std::vector<PixelCorner> BridgedLoops(const std::vector<std::vector<PixelCorner>>& loops) {
    std::vector<PixelCorner> points;
    const auto add = [&](PixelCorner p) {
        if (points.empty() || !(points.back() == p)) points.push_back(p);
    };
    const PixelCorner anchor = loops.front().front();
    add(anchor);
    for (std::size_t l = 1; l < loops.size(); ++l) {
        const PixelCorner start = loops[l].front();
        // A segment between lattice points meets a pixel centre exactly when,
        // reduced by their common divisor, both its runs are odd.
        const int dx = std::abs(start.x - anchor.x), dy = std::abs(start.y - anchor.y);
        const int divisor = std::max(1, std::gcd(dx, dy));
        const bool straight = (dx / divisor) % 2 == 0 || (dy / divisor) % 2 == 0;
        const PixelCorner bend{start.x, anchor.y};
        if (!straight) add(bend);
        for (const PixelCorner& p : loops[l]) add(p);
        add(start);
        if (!straight) add(bend);
        add(anchor);
    }
    for (const PixelCorner& p : loops.front()) add(p);
    if (points.size() > 1 && points.back() == points.front()) points.pop_back();
    // A polygon needs three points; a loop flattened onto one segment is that segment walked there and back.
    if (points.size() == 2) points.push_back(points.front());
    return points;
}

bool MarksExactly(const Zone& zone, int width, int height, PixelCorner low, PixelCorner high, const AreaRow& area,
                  std::vector<PixelCorner>* wrong) {
    const std::size_t most = wrong == nullptr ? 0 : std::max<std::size_t>(1, wrong->capacity());
    if (wrong != nullptr) wrong->clear();
    ZoneFile file;
    file.width = width;
    file.height = height;
    file.background[0] = file.background[1] = file.background[2] = 0;
    try {
        // As the written text reads back, not as the numbers stand in memory.
        file.zones.push_back(ParseZone(ZoneText(zone), 0, "traced", 0));
    } catch (const InputError&) {
        return false;
    }
    const int x0 = std::max(0, low.x), x1 = std::min(width, high.x);
    const int y0 = std::max(0, low.y), y1 = std::min(height, high.y);
    if (x0 >= x1 || y0 >= y1) return false;
    std::vector<int> columns(std::size_t(x1 - x0));
    std::iota(columns.begin(), columns.end(), x0);
    // Rows in bands, so that the check of a large zone holds a small picture.
    constexpr std::size_t kBandPixels = 1 << 20;
    const int band = int(std::max<std::size_t>(1, kBandPixels / columns.size()));
    std::vector<char> want;
    for (int y = y0; y < y1; y += band) {
        std::vector<int> rows(std::size_t(std::min(band, y1 - y)));
        std::iota(rows.begin(), rows.end(), y);
        const MaskPicture built = BuildMaskAt(file, columns, rows);
        for (std::size_t j = 0; j < rows.size(); ++j) {
            area(rows[j], x0, x1, want);
            const std::uint32_t* row = built.pixels.data() + j * columns.size();
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (((row[i] & 0xFFFFFFu) != 0) != (want[i] != 0)) {
                    if (wrong == nullptr) return false;
                    wrong->push_back({x0 + int(i), rows[j]});
                    if (wrong->size() >= most) return false;
                }
        }
    }
    return wrong == nullptr || wrong->empty();
}

}  // namespace fendrake::zones
