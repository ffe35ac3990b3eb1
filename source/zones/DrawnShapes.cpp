// A pixel is marked when its centre lies in the shape, edges included, so an
// area is a rect's when it fills its bounding box, and a circle's when one
// circle holds every centre of it and no other. Along a row a circle holds
// one run of centres, and the centre of a row farthest from the circle's
// centre, or nearest it outside, is at an end of the run: so the two ends of
// each row, the pixels just beyond them, and the rows just above and below
// decide a circle, and its centre is sought where the widest range of radii
// holds those in and keeps those out.

#include "DrawnShapes.h"

#include "MaskRules.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace fendrake::zones {
namespace {

// A pixel centre along one axis in world units, computed as the mask's rows and columns compute it.
double CentreOf(int i, int extent, int count) { return (i + 0.5) * extent / count; }

// The roundest value of `exact`, in whole world units, tenths or hundredths, that `fits`; else `exact`.
double Roundest(double exact, const std::function<bool(double)>& fits) {
    for (const double grid : {1.0, 10.0, 100.0}) {
        const double rounded = std::round(exact * grid) / grid;
        if (fits(rounded)) return rounded;
    }
    return exact;
}

std::optional<Zone> Checked(Zone zone, const TracedArea& area) {
    const PixelCorner low{area.low.x - 1, area.low.y - 1}, high{area.high.x + 1, area.high.y + 1};
    if (!MarksExactly(zone, area.width, area.height, low, high, area.rows)) return std::nullopt;
    return zone;
}

std::optional<Zone> RectOf(const TracedArea& area) {
    const int across = area.high.x - area.low.x, down = area.high.y - area.low.y;
    if (area.pixels != std::uint64_t(across) * std::uint64_t(down)) return std::nullopt;
    // A side lies between the last centre in and the first out, where either exists.
    const auto side = [](int lattice, int extent, int count) {
        const double in = lattice < count ? CentreOf(lattice, extent, count) : std::numeric_limits<double>::infinity();
        const double out = lattice > 0 ? CentreOf(lattice - 1, extent, count) : 0.0;
        return std::pair{out, in};
    };
    const auto low = [&](int lattice, int extent, int count) {
        // Named copies, not a structured binding: clang 14 (emscripten's) lets no lambda capture one.
        const std::pair<double, double> sides = side(lattice, extent, count);
        const double out = sides.first, in = sides.second;
        const bool first = lattice == 0;
        return Roundest(double(lattice) * extent / count,
                        [&](double v) { return v <= in && (first ? v >= 0.0 : v > out); });
    };
    const auto high = [&](int lattice, int extent, int count) {
        const std::pair<double, double> sides = side(lattice, extent, count);
        const double in = sides.first, out = sides.second;
        return Roundest(double(lattice) * extent / count, [&](double v) { return v >= in && v < out; });
    };
    Zone zone;
    zone.shape = Zone::Shape::Rect;
    zone.rule = Rule::OwnHalf;
    zone.points = {{low(area.low.x, kMaskWidth, area.width), low(area.low.y, kMaskHeight, area.height)},
                   {high(area.high.x, kMaskWidth, area.width), high(area.high.y, kMaskHeight, area.height)}};
    return Checked(std::move(zone), area);
}

// The centres that decide a circle: those that must be in, and those that must stay out.
struct Deciders {
    std::vector<WorldPoint> in;
    std::vector<WorldPoint> out;
    // Rows just above and below the area: every pixel of them is out, the nearest decides.
    std::vector<double> rowsOut;
    int width = 0;

    // The squared distances from (x, y) to the farthest centre in and the nearest out.
    std::pair<double, double> Reach(double x, double y) const noexcept {
        double far = 0.0, near = std::numeric_limits<double>::infinity();
        for (const WorldPoint& p : in) far = std::max(far, (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y));
        for (const WorldPoint& p : out) near = std::min(near, (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y));
        const int column = std::clamp(int(std::floor(x * width / kMaskWidth)), 0, width - 1);
        for (const double rowY : rowsOut)
            for (int c = std::max(0, column - 1); c <= std::min(width - 1, column + 1); ++c) {
                const double cx = CentreOf(c, kMaskWidth, width);
                near = std::min(near, (cx - x) * (cx - x) + (rowY - y) * (rowY - y));
            }
        return {far, near};
    }
    // How wide the range of radii is that keeps them apart, about (x, y); negative when none does.
    double Gap(double x, double y) const noexcept {
        const auto [far, near] = Reach(x, y);
        return std::sqrt(near) - std::sqrt(far);
    }
};

std::optional<Zone> CircleOf(const TracedArea& area) {
    if (area.high.x - area.low.x < kCircleAcross || area.high.y - area.low.y < kCircleAcross) return std::nullopt;
    Deciders deciders;
    deciders.width = area.width;
    double sumX = 0.0, sumY = 0.0;
    std::vector<char> row;
    for (int r = area.low.y; r < area.high.y; ++r) {
        area.rows(r, area.low.x, area.high.x, row);
        const auto first = std::find(row.begin(), row.end(), 1);
        const auto end = std::find(first, row.end(), 0);
        if (first == row.end() || std::find(end, row.end(), 1) != row.end()) return std::nullopt;  // not one run
        const int a = area.low.x + int(first - row.begin()), b = area.low.x + int(end - row.begin());
        const double y = CentreOf(r, kMaskHeight, area.height);
        deciders.in.push_back({CentreOf(a, kMaskWidth, area.width), y});
        deciders.in.push_back({CentreOf(b - 1, kMaskWidth, area.width), y});
        if (a > 0) deciders.out.push_back({CentreOf(a - 1, kMaskWidth, area.width), y});
        if (b < area.width) deciders.out.push_back({CentreOf(b, kMaskWidth, area.width), y});
        const double pixels = b - a;
        sumX += pixels * (CentreOf(a, kMaskWidth, area.width) + CentreOf(b - 1, kMaskWidth, area.width)) / 2.0;
        sumY += pixels * y;
    }
    for (const int r : {area.low.y - 1, area.high.y})
        if (r >= 0 && r < area.height) deciders.rowsOut.push_back(CentreOf(r, kMaskHeight, area.height));
    // From the area's centroid, the centre moves while the range of radii widens.
    double x = sumX / double(area.pixels), y = sumY / double(area.pixels);
    double gap = deciders.Gap(x, y);
    const double pixel = double(kMaskWidth) / area.width;
    for (double step = pixel / 2.0; step > pixel / 1024.0; step /= 2.0) {
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [dx, dy] : {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
                const double g = deciders.Gap(x + dx * step, y + dy * step);
                if (g > gap) x += dx * step, y += dy * step, gap = g, moved = true;
            }
        }
    }
    if (gap <= 0.0) return std::nullopt;
    // Rounded only where the rounded circle still holds the area's centres
    // and keeps the others out with room to spare, a tenth of the range.
    const auto holds = [&](double cx, double cy, double radius) {
        const auto [far, near] = deciders.Reach(cx, cy);
        const double margin = gap / 10.0;
        return std::sqrt(far) + margin <= radius && radius + margin <= std::sqrt(near);
    };
    const auto [far, near] = deciders.Reach(x, y);
    double radius = (std::sqrt(far) + std::sqrt(near)) / 2.0;
    x = Roundest(x, [&](double v) { return holds(v, y, radius); });
    y = Roundest(y, [&](double v) { return holds(x, v, radius); });
    radius = Roundest(radius, [&](double v) { return holds(x, y, v); });
    if (x - radius < 0.0 || y - radius < 0.0) return std::nullopt;  // the fold would add to it
    Zone zone;
    zone.shape = Zone::Shape::Circle;
    zone.rule = Rule::OwnHalf;
    zone.points = {{x, y}};
    zone.radius = radius;
    return Checked(std::move(zone), area);
}

}  // namespace

std::optional<Zone> DrawnShapeOf(const TracedArea& area) {
    if (std::optional<Zone> rect = RectOf(area)) return rect;
    return CircleOf(area);
}

}  // namespace fendrake::zones
