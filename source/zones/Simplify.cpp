// The exact way leans on the tracer: BuildMask of the zone alone, traced,
// gives the area's zone with the fewest corners that marks the same pixels,
// checked there by BuildMask's own code. Every result, exact or not, is built
// again beside the zone drawn and compared, so that the counts said are what
// a build shows, and a result that would move a pixel unasked is never given.

#include "Simplify.h"

#include "MaskRules.h"
#include "Stretch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace fendrake::zones {
namespace {

// Pixels built at once when changes are counted: a few megabytes, whatever
// the picture's size.
constexpr std::size_t kPixelsAtOnce = std::size_t(1) << 20;

struct Span {
    double low = 0.0, high = 0.0;
};

// The span a shape covers along one axis, folded onto the quarter's side.
Span Folded(double low, double high) noexcept {
    if (low <= 0.0 && high >= 0.0) return {0.0, std::max(-low, high)};
    return {std::min(std::fabs(low), std::fabs(high)), std::max(std::fabs(low), std::fabs(high))};
}

std::pair<Span, Span> FoldedBox(const Zone& zone) noexcept {
    if (zone.shape == Zone::Shape::Circle) {
        const WorldPoint c = zone.points[0];
        return {Folded(c.x - zone.radius, c.x + zone.radius), Folded(c.y - zone.radius, c.y + zone.radius)};
    }
    Span x{zone.points[0].x, zone.points[0].x}, y{zone.points[0].y, zone.points[0].y};
    for (const WorldPoint& p : zone.points) {
        x = {std::min(x.low, p.x), std::max(x.high, p.x)};
        y = {std::min(y.low, p.y), std::max(y.high, p.y)};
    }
    return {Folded(x.low, x.high), Folded(y.low, y.high)};
}

// The pixels [first, end) of `count` whose centres may lie in the world span,
// with one to spare each way.
std::pair<int, int> PixelSpan(Span span, int extent, int count) noexcept {
    const double perUnit = double(count) / double(extent);
    const double first = std::floor(span.low * perUnit) - 1.0, end = std::ceil(span.high * perUnit) + 1.0;
    return {int(std::clamp(first, 0.0, double(count))), int(std::clamp(end, 0.0, double(count)))};
}

std::string Plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What changes, in a sentence.
std::string WordsOf(const SimplifiedZone& done) {
    std::string corners = done.zone.shape == Zone::Shape::Circle
                              ? "a circle in place of " + Plural(done.cornersBefore, "corner", "corners")
                              : Plural(done.zone.points.size(), "corner", "corners") + " in place of " +
                                    std::to_string(done.cornersBefore);
    if (done.changes.None()) return corners + "; not one pixel changes";
    const PixelChanges& c = done.changes;
    std::vector<std::pair<std::uint64_t, std::string>> parts;
    const auto part = [&](Rule rule, std::uint64_t gained, std::uint64_t lost) {
        if (!(RuleSet(done.zone.rule) & RuleSet(rule))) return;
        const std::uint64_t changed = gained + lost;
        parts.emplace_back(changed, std::to_string(changed) + " " + RuleName(rule) +
                                        (changed == 1 ? " pixel" : " pixels") + " (" + std::to_string(gained) +
                                        " gained, " + std::to_string(lost) + " lost)");
    };
    part(Rule::OwnHalf, c.ownHalfGained, c.ownHalfLost);
    part(Rule::OtherHalf, c.otherHalfGained, c.otherHalfLost);
    std::string text = corners + "; ";
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? " and " : "") + parts[i].second;
    const bool one = parts.size() == 1 && parts[0].first == 1;
    return text + (one ? " changes" : " change");
}

// Distance from p to the segment from a to b, in the units of the points.
double DistanceToSegment(WorldPoint p, WorldPoint a, WorldPoint b) noexcept {
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    double t = length > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Douglas-Peucker on the closed outline: the corner farthest from the first
// splits it into two chains, and each chain keeps its corner farthest from
// its chord while that lies beyond the tolerance. Which corners stay, in order.
std::vector<std::size_t> Peucker(const std::vector<WorldPoint>& points, double tolerance) {
    const std::size_t n = points.size();
    std::vector<bool> keep(n, false);
    const auto at = [&](std::size_t i) { return points[i % n]; };
    std::size_t far = 0;
    double farthest = -1.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double d = std::hypot(points[i].x - points[0].x, points[i].y - points[0].y);
        if (d > farthest) farthest = d, far = i;
    }
    keep[0] = keep[far] = true;
    // Chains [first, last] of indices into the outline walked twice round, without recursion.
    std::vector<std::pair<std::size_t, std::size_t>> chains{{0, far}, {far, n}};
    while (!chains.empty()) {
        const auto [first, last] = chains.back();
        chains.pop_back();
        std::size_t worst = first;
        double distance = -1.0;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = DistanceToSegment(at(i), at(first), at(last));
            if (d > distance) distance = d, worst = i;
        }
        if (worst == first || distance <= tolerance) continue;
        keep[worst % n] = true;
        chains.push_back({first, worst});
        chains.push_back({worst, last});
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(i);
    // An outline cut to a line has no area: the corner farthest from it stays too.
    if (kept.size() < 3) {
        std::size_t worst = 0;
        double distance = -1.0;
        for (std::size_t i = 1; i < n; ++i) {
            const double d = DistanceToSegment(points[i], points[0], points[far]);
            if (i != far && d > distance) distance = d, worst = i;
        }
        kept = {0, std::min(far, worst), std::max(far, worst)};
    }
    return kept;
}

// The area's one zone as the tracer gives it, or the refusal.
std::string TracedZone(const Zone& polygon, int width, int height, Zone& traced) {
    ZoneFile alone;
    alone.width = width;
    alone.height = height;
    alone.zones.push_back(polygon);
    alone.zones.back().rule = Rule::OwnHalf;
    TracedMask trace;
    {
        const MaskPicture picture = BuildMask(alone);
        trace = TraceMask(PackedRows(picture.pixels.data(), width, height));
    }
    const std::string size = std::to_string(width) + " by " + std::to_string(height) + " pixels";
    if (trace.Refused()) return "tracing its pixels at " + size + ": " + trace.refusal;
    if (trace.Zones() == 0) return "this polygon marks no pixel at " + size + ": there is nothing to keep";
    if (trace.Zones() > 1)
        return "this polygon marks " + std::to_string(trace.Zones()) + " separate areas at " + size +
               "; Simplify keeps one zone, so draw one polygon for each";
    traced = ParseZones(trace.text, "the trace").zones.front();
    if (traced.shape == Zone::Shape::Rect) {
        const WorldPoint low = traced.points[0], high = traced.points[1];
        traced.shape = Zone::Shape::Polygon;
        traced.points = {low, {high.x, low.y}, high, {low.x, high.y}};
    }
    return {};
}

// The zone mirrored across the axes that the polygon drawn lies wholly on the
// negative side of, so that it stays where it was drawn.
Zone Mirrored(Zone zone, const Zone& drawn) {
    bool left = true, above = true;
    for (const WorldPoint& p : drawn.points) left = left && p.x <= 0.0, above = above && p.y <= 0.0;
    for (WorldPoint& p : zone.points) {
        if (left) p.x = -p.x;
        if (above) p.y = -p.y;
    }
    return zone;
}

}  // namespace

PixelChanges ChangedPixels(const Zone& before, const Zone& after, int width, int height) {
    PixelChanges changes;
    if (width <= 0 || height <= 0) return changes;
    const auto [bx, by] = FoldedBox(before);
    const auto [ax, ay] = FoldedBox(after);
    const auto [c0, c1] = PixelSpan({std::min(bx.low, ax.low), std::max(bx.high, ax.high)}, kMaskWidth, width);
    const auto [r0, r1] = PixelSpan({std::min(by.low, ay.low), std::max(by.high, ay.high)}, kMaskHeight, height);
    if (c0 >= c1 || r0 >= r1) return changes;
    std::vector<int> columns(std::size_t(c1 - c0));
    std::iota(columns.begin(), columns.end(), c0);
    ZoneFile was, now;
    was.width = now.width = width;
    was.height = now.height = height;
    was.zones = {before};
    now.zones = {after};
    const int rowsAtOnce = int(std::max<std::size_t>(1, kPixelsAtOnce / columns.size()));
    for (int r = r0; r < r1; r += rowsAtOnce) {
        std::vector<int> rows(std::size_t(std::min(rowsAtOnce, r1 - r)));
        std::iota(rows.begin(), rows.end(), r);
        const MaskPicture old = BuildMaskAt(was, columns, rows), made = BuildMaskAt(now, columns, rows);
        for (std::size_t i = 0; i < old.pixels.size(); ++i) {
            const RuleSet a = RulesOf(old.pixels[i]), b = RulesOf(made.pixels[i]);
            if (a == b) continue;
            const auto count = [&](Rule rule, std::uint64_t& gained, std::uint64_t& lost) {
                const RuleSet bit = RuleSet(rule);
                if ((b & bit) && !(a & bit)) ++gained;
                if ((a & bit) && !(b & bit)) ++lost;
            };
            count(Rule::OwnHalf, changes.ownHalfGained, changes.ownHalfLost);
            count(Rule::OtherHalf, changes.otherHalfGained, changes.otherHalfLost);
        }
    }
    return changes;
}

SimplifiedZone Simplified(const Zone& polygon, int width, int height, double tolerancePixels) {
    SimplifiedZone done;
    if (polygon.shape != Zone::Shape::Polygon) {
        done.refusal = "only a polygon is simplified: a rect or a circle has no corners to spare";
        return done;
    }
    if (!(tolerancePixels >= 0.0 && std::isfinite(tolerancePixels))) {
        done.refusal = "the tolerance is a number of pixels, 0 or more" +
                       (std::isfinite(tolerancePixels) ? ", not " + NumberText(tolerancePixels) : std::string());
        return done;
    }
    if (width <= 0 || height <= 0) {
        done.refusal = "the picture has no pixels";
        return done;
    }
    done.cornersBefore = polygon.points.size();
    if (tolerancePixels == 0.0) {
        Zone traced;
        done.refusal = TracedZone(polygon, width, height, traced);
        if (done.Refused()) return done;
        if (traced.shape == Zone::Shape::Polygon && traced.points.size() >= done.cornersBefore) {
            done.refusal = "no fewer corners mark the same pixels: it keeps its " + std::to_string(done.cornersBefore);
            return done;
        }
        traced.rule = polygon.rule;
        traced.name = polygon.name;
        traced.comment = polygon.comment;
        // Mirrored back where it was drawn when that marks the same pixels;
        // else where the tracer put it, in the quarter X >= 0, Y >= 0.
        for (Zone zone : {Mirrored(traced, polygon), traced}) {
            done.changes = ChangedPixels(polygon, zone, width, height);
            if (done.changes.None()) {
                done.zone = std::move(zone);
                done.words = WordsOf(done);
                return done;
            }
        }
        done.refusal = "the traced zone would change " +
                       std::to_string(done.changes.OwnHalf() + done.changes.OtherHalf()) +
                       " pixels; the polygon is kept as it is";
        return done;
    }
    // Corners are weighed in picture pixels, which need not be square in world units.
    std::vector<WorldPoint> pixels;
    pixels.reserve(polygon.points.size());
    for (const WorldPoint& p : polygon.points)
        pixels.push_back({p.x * double(width) / kMaskWidth, p.y * double(height) / kMaskHeight});
    const std::vector<std::size_t> kept =
        polygon.points.size() > 3 ? Peucker(pixels, tolerancePixels) : std::vector<std::size_t>(polygon.points.size());
    if (kept.size() >= done.cornersBefore) {
        done.refusal = "no fewer corners keep its outline within " + NumberText(tolerancePixels) +
                       (tolerancePixels == 1.0 ? " pixel" : " pixels") + ": it keeps its " +
                       std::to_string(done.cornersBefore);
        return done;
    }
    done.zone = polygon;
    done.zone.points.clear();
    for (const std::size_t i : kept) done.zone.points.push_back(polygon.points[i]);
    done.changes = ChangedPixels(polygon, done.zone, width, height);
    done.words = WordsOf(done);
    return done;
}

}  // namespace fendrake::zones
