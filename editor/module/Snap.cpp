/*
 * Finds where a pointer's point should land and how large a shape being drawn is. Snap tries zone
 * corners, then zone edges, then the field's lines and the grid, each stage running only if the
 * ones before met nothing. Corners and edges are fed as candidates to Consider, which keeps the
 * nearest in one Met. Snap reads the zones and their boxes from the editor's current document, and
 * box i has to belong to zone i. Measure shares none of this and works from the coordinates it is
 * given.
 */
#include "Snap.h"

#include "BuildRules.h"
#include "Editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace fendrake::editor {
namespace {

using namespace fendrake::zones;

// The nearest candidate so far. `kind` is filled in by Snap once a stage has ended, and Consider
// carries it over unchanged.
struct Met {
    double x = 0, y = 0, distance = 0;
    std::string what;
    bool found = false;
    const char* kind = "";  // corner, edge, line, grid, or none
};
void Consider(Met& best, double x, double y, double px, double py, double reach, const std::string& what) {
    const double d = std::hypot(x - px, y - py);
    // A point exactly at `reach` counts. Between two equally near candidates the first one stays,
    // so the earlier zone gives the name.
    if (d <= reach && (!best.found || d < best.distance)) best = {x, y, d, what, true, best.kind};
}
// The corners a zone offers: a rect's four, a circle's centre and its four extreme points, a polygon's.
template <typename Visit>
void CornersOf(const Zone& zone, Visit visit) {
    const auto& p = zone.points;
    switch (zone.shape) {
    case Zone::Shape::Rect:
        // A rect stores two opposite corners; the other two come from mixing their coordinates.
        visit(p[0].x, p[0].y), visit(p[1].x, p[0].y), visit(p[1].x, p[1].y), visit(p[0].x, p[1].y);
        return;
    case Zone::Shape::Circle:
        visit(p[0].x, p[0].y);
        visit(p[0].x + zone.radius, p[0].y), visit(p[0].x - zone.radius, p[0].y);
        visit(p[0].x, p[0].y + zone.radius), visit(p[0].x, p[0].y - zone.radius);
        return;
    case Zone::Shape::Polygon:
        for (const WorldPoint& q : p) visit(q.x, q.y);
        return;
    }
}
// Gives a rect's or polygon's sides as pairs of points. A circle gives none here, as Snap works
// out its nearest rim point itself.
template <typename Visit>
void EdgesOf(const Zone& zone, Visit visit) {
    const auto& p = zone.points;
    if (zone.shape == Zone::Shape::Rect) {
        const WorldPoint a = p[0], b{p[1].x, p[0].y}, c = p[1], d{p[0].x, p[1].y};
        visit(a, b), visit(b, c), visit(c, d), visit(d, a);
    } else if (zone.shape == Zone::Shape::Polygon) {
        // Starting `j` at the last point makes the closing side come first: three points give 2-0,
        // 0-1, 1-2. With no points the loop does not run, so the wrapped `j` is not used.
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) visit(p[j], p[i]);
    }
}

}  // namespace

Snapped Snap(double x, double y, double reach, double grid, int skip) {
    Document& document = TheEditor().document;
    const std::vector<Box>& boxes = document.Boxes();
    const std::vector<Zone>& zones = document.file.zones;
    Met best;
    // A cheap first sieve on the zone's box widened by `reach`; Consider then measures the real
    // distance. A negative `skip` leaves no zone out.
    const auto near = [&](std::size_t i) {
        const Box& b = boxes[i];
        return int(i) != skip && x >= b.x0 - reach && x <= b.x1 + reach && y >= b.y0 - reach && y <= b.y1 + reach;
    };
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (!near(i)) continue;
        const std::string what = "corner of " + ZoneLabel(zones[i], i);
        CornersOf(zones[i], [&](double cx, double cy) { Consider(best, cx, cy, x, y, reach, what); });
    }
    if (best.found) best.kind = "corner";
    // A corner within reach wins even over a nearer edge: with a reach of 10, a corner 9 away
    // beats an edge 1 away.
    if (!best.found) {
        for (std::size_t i = 0; i < zones.size(); ++i) {
            if (!near(i)) continue;
            const Zone& zone = zones[i];
            const std::string what = "edge of " + ZoneLabel(zone, i);
            if (zone.shape == Zone::Shape::Circle) {
                const double d = std::hypot(x - zone.points[0].x, y - zone.points[0].y);
                // The pointer is pushed along its ray from the centre onto the rim: centre (0, 0),
                // radius 10 and pointer (3, 4) give d = 5 and the point (6, 8). At the centre
                // itself there is no direction, and dividing by d would fail.
                if (d > 0)
                    Consider(best, zone.points[0].x + (x - zone.points[0].x) * zone.radius / d,
                             zone.points[0].y + (y - zone.points[0].y) * zone.radius / d, x, y, reach, what);
            }
            EdgesOf(zone, [&](WorldPoint a, WorldPoint b) {
                const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
                // The pointer's projection on the side, held between its ends. For (0, 0) to (10,
                // 0) and pointer (4, 3), t = 40 / 100 = 0.4, which gives (4, 0) at distance 3. A
                // side of no length gives its first point.
                const double t = length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
                Consider(best, a.x + t * dx, a.y + t * dy, x, y, reach, what);
            });
        }
        if (best.found) best.kind = "edge";
    }
    // With a grid of 50, 130 becomes round(2.6) * 50 = 150. A grid of 0 or less leaves the value
    // as it is.
    const auto onGrid = [&](double v) { return grid > 0 ? std::round(v / grid) * grid : v; };
    if (!best.found) {
        // The lines of the field: each coordinate on its nearest within reach, or on the grid.
        const auto line = [&](double v, const std::vector<std::pair<double, std::string>>& lines, std::string& what) {
            // The grid value is only the starting point, so a line within reach replaces it.
            // `nearest` shrinks with each match, leaving the closest line.
            double at = onGrid(v), nearest = reach;
            for (const auto& [place, name] : lines)
                if (std::fabs(v - place) <= nearest) at = place, nearest = std::fabs(v - place), what = name;
            return at;
        };
        std::string whatX, whatY;
        best.x = line(x,
                      {{0.0, "the axis X = 0"},
                       {-double(kMaskWidth), "the field's side"},
                       {double(kMaskWidth), "the field's side"}},
                      whatX);
        best.y = line(y,
                      {{0.0, "the axis Y = 0 (halfway line)"},
                       {-double(kMaskHeight), "the blue goal end"},
                       {double(kMaskHeight), "the orange goal end"}},
                      whatY);
        best.what = whatX.empty() && whatY.empty() ? (grid > 0 ? "the grid" : "")
                    : whatX.empty()                ? whatY
                    : whatY.empty()                ? whatX
                                                   : whatX + " and " + whatY;
        // One coordinate on a line is enough for "line", even when the other fell on the grid.
        best.kind = whatX.empty() && whatY.empty() ? (grid > 0 ? "grid" : "") : "line";
    }
    return {best.x, best.y, best.what, best.kind};
}

Measured Measure(const std::string& shape, const std::vector<double>& k) {
    const std::size_t count = k.size();
    Measured out;
    if (shape == "circle" && count == 3) {
        out.width = 2 * k[2];
        out.height = 2 * k[2];
        out.radius = k[2];
        out.area = std::numbers::pi * k[2] * k[2];
        return out;
    }
    // Fewer than two points have no box, so the fields stay unset.
    if (count < 4) return out;
    double x0 = k[0], x1 = k[0], y0 = k[1], y1 = k[1];
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        x0 = std::min(x0, k[i]), x1 = std::max(x1, k[i]);
        y0 = std::min(y0, k[i + 1]), y1 = std::max(y1, k[i + 1]);
    }
    out.width = x1 - x0;
    out.height = y1 - y0;
    if (shape == "rect") {
        out.area = (x1 - x0) * (y1 - y0);
        return out;
    }
    // Whether two edges that share no corner meet; a long polygon is not looked at, for speed.
    const std::size_t n = count / 2;
    bool crosses = false;
    // Which side of the line a to b the point c lies on: 1, -1, or 0 when on it. For a (0, 0), b
    // (1, 0), c (0, 1) it is 1.
    const auto side = [&](std::size_t a, std::size_t b, std::size_t c) {
        const double v = (k[2 * b] - k[2 * a]) * (k[2 * c + 1] - k[2 * a + 1]) -
                         (k[2 * b + 1] - k[2 * a + 1]) * (k[2 * c] - k[2 * a]);
        return (v > 0) - (v < 0);
    };
    constexpr std::size_t kLongestLookedAt = 2000;
    // The pairs grow with the square of `n`: 2000 points make about two million.
    if (n <= kLongestLookedAt) {
        // An edge walked there and back (a traced zone's bridge to a hole) adds
        // nothing under the even-odd rule, so what it passes over is no crossing.
        using Edge = std::array<double, 4>;
        const auto edge = [&](std::size_t a, std::size_t b) {
            return Edge{k[2 * a], k[2 * a + 1], k[2 * b], k[2 * b + 1]};
        };
        std::set<Edge> edges;
        for (std::size_t i = 0; i < n; ++i) edges.insert(edge(i, (i + 1) % n));
        std::vector<bool> bridge(n);
        // Edge i is a bridge if its exact reverse is also walked. The coordinates are compared for
        // equality, so both ways must use identical numbers.
        for (std::size_t i = 0; i < n; ++i) bridge[i] = edges.count(edge((i + 1) % n, i)) > 0;
        for (std::size_t i = 0; i < n && !crosses; ++i)
            for (std::size_t j = i + 2; j < n && !crosses; ++j) {
                const std::size_t i2 = (i + 1) % n, j2 = (j + 1) % n;
                // The closing edge and edge 0 share point 0, so they are neighbours although their
                // indexes are far apart.
                if (j2 == i || bridge[i] || bridge[j]) continue;
                // Each edge must have the other's ends strictly on opposite sides, so mere
                // touching is no crossing. In (0, 0), (2, 2), (2, 0), (0, 2), edges 0 and 2 cross.
                crosses = side(i, i2, j) * side(i, i2, j2) < 0 && side(j, j2, i) * side(j, j2, i2) < 0;
            }
    }
    out.crosses = crosses;
    // The area inside by the even-odd rule is the shoelace's only when no edges cross.
    if (!crosses) {
        double twice = 0;
        // The sum's sign depends on the direction walked, hence the absolute value. The square (0,
        // 0), (2, 0), (2, 2), (0, 2) sums to 8, an area of 4.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) twice += k[2 * j] * k[2 * i + 1] - k[2 * i] * k[2 * j + 1];
        out.area = std::fabs(twice) / 2;
    }
    return out;
}

}  // namespace fendrake::editor
