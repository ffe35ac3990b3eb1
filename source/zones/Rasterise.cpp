// The mask made row by row. A pixel is marked exactly when its centre passes
// Zone::FoldedContains, but the work of a row grows with the edges that meet
// it and the runs it marks, not with its pixels times the shape's edges.
//
// Every boundary is found by searching the row's pixel centres with the very
// comparison the point test makes, so no rounding can move a pixel in or out:
// a rect's sides and a polygon's crossings are compared as they are, a
// circle's test is monotone along a row, and the few pixel centres that can
// lie on a polygon's edge are put to the point test itself.

#include "Zones.h"

#include "MaskRules.h"
#include "ZoneGeometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fendrake::zones {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kBlueMark = 0x000000FFu;
constexpr std::uint32_t kRedMark = 0x00FF0000u;

// Pixel centres along one axis, in world units, increasing: centre i is
// (i + 0.5) * extent / count, as the point test's callers compute it.
class Centres {
public:
    Centres(int count, int extent) : perUnit_(double(count) / double(extent)), centres_(std::size_t(count)) {
        for (int i = 0; i < count; ++i) centres_[std::size_t(i)] = (i + 0.5) * extent / count;
    }

    int Count() const noexcept { return int(centres_.size()); }
    double operator[](int i) const noexcept { return centres_[std::size_t(i)]; }

    // The first centre c with c >= v (or c > v), from an estimate put right
    // by the exact comparison; Count() when there is none. The estimate is
    // clamped in floating point, so that any finite v is safe.
    int FirstAtOrAbove(double v) const noexcept {
        int i = Estimate(v);
        while (i > 0 && centres_[std::size_t(i - 1)] >= v) --i;
        while (i < Count() && centres_[std::size_t(i)] < v) ++i;
        return i;
    }
    int FirstAbove(double v) const noexcept {
        int i = Estimate(v);
        while (i > 0 && centres_[std::size_t(i - 1)] > v) --i;
        while (i < Count() && centres_[std::size_t(i)] <= v) ++i;
        return i;
    }

private:
    int Estimate(double v) const noexcept {
        const double index = std::ceil(v * perUnit_ - 0.5);
        return index > 0.0 ? int(std::min(index, double(Count()))) : 0;
    }

    double perUnit_;
    std::vector<double> centres_;
};

// Columns [first, end) of one row.
struct Run {
    int first = 0;
    int end = 0;
};
using Runs = std::vector<Run>;

// The columns whose centre x, or whose mirror -x, lies in [low, high].
void AddClosed(const Centres& xs, double low, double high, Runs& runs) {
    runs.push_back({xs.FirstAtOrAbove(low), xs.FirstAbove(high)});
    runs.push_back({xs.FirstAtOrAbove(-high), xs.FirstAbove(-low)});
}

// The columns where inside(column) holds, given that they form one run (or
// none) and that, if any does, one of the two columns nearest `near` does.
template <typename Inside>
void AddRunAround(int count, int near, Inside inside, Runs& runs) {
    int peak = -1;
    for (int c : {near - 1, near})
        if (c >= 0 && c < count && inside(c)) peak = c;
    if (peak < 0) return;
    int low = 0, high = peak;  // the first inside column is in [low, high]
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (inside(middle))
            high = middle;
        else
            low = middle + 1;
    }
    const int first = low;
    low = peak + 1;
    high = count;  // the first outside column after the peak is in [low, high]
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (inside(middle))
            low = middle + 1;
        else
            high = middle;
    }
    runs.push_back({first, low});
}

// The edges of a polygon that meet each line Y = v, for lines met in order.
class EdgeSweep {
public:
    struct Span {
        int begin = 0;  // the first line met
        int end = 0;    // past the last
        std::size_t edge = 0;
    };

    explicit EdgeSweep(std::vector<Span> spans) : pending_(std::move(spans)) {
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Span& s) { return s.begin >= s.end; }),
                       pending_.end());
        std::sort(pending_.begin(), pending_.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    }

    // The edges meeting line `line`; lines come in increasing order.
    const std::vector<Span>& At(int line) {
        active_.erase(std::remove_if(active_.begin(), active_.end(), [&](const Span& s) { return s.end <= line; }),
                      active_.end());
        while (next_ < pending_.size() && pending_[next_].begin <= line) active_.push_back(pending_[next_++]);
        return active_;
    }

private:
    std::vector<Span> pending_;
    std::size_t next_ = 0;
    std::vector<Span> active_;
};

// One zone's marked columns, row after row.
class ZoneRows {
public:
    ZoneRows(const Zone& zone, const Centres& xs, const Centres& ys)
        : zone_(zone), xs_(xs), ys_(ys), lower_(EdgeSpans(-1.0)), upper_(EdgeSpans(1.0)) {
        // A rect covers the same columns on every line it meets.
        if (zone.shape == Zone::Shape::Rect) AddClosed(xs_, zone.points[0].x, zone.points[1].x, rectColumns_);
    }

    // Appends the runs of row `row` (rows come in increasing order); runs may overlap.
    void Add(int row, Runs& runs) {
        const double y = ys_[row];
        AddLine(y, upper_.At(row), runs);
        AddLine(-y, lower_.At(row), runs);
    }

private:
    // Each polygon edge with the rows whose line Y = sign * y it meets.
    EdgeSweep EdgeSpans(double sign) const {
        std::vector<EdgeSweep::Span> spans;
        if (zone_.shape != Zone::Shape::Polygon) return EdgeSweep(std::move(spans));
        const std::vector<WorldPoint>& points = zone_.points;
        spans.reserve(points.size());
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const double low = std::min(points[i].y, points[j].y), high = std::max(points[i].y, points[j].y);
            // sign * y in [low, high], with y running over the row centres.
            const int begin = sign > 0 ? ys_.FirstAtOrAbove(low) : ys_.FirstAtOrAbove(-high);
            const int end = sign > 0 ? ys_.FirstAbove(high) : ys_.FirstAbove(-low);
            spans.push_back({begin, end, i});
        }
        return EdgeSweep(std::move(spans));
    }

    void AddLine(double y, const std::vector<EdgeSweep::Span>& edges, Runs& runs) {
        const int count = xs_.Count();
        switch (zone_.shape) {
        case Zone::Shape::Rect: {
            const double low = zone_.points[0].y, high = zone_.points[1].y;
            if (y >= low && y <= high) runs.insert(runs.end(), rectColumns_.begin(), rectColumns_.end());
            return;
        }
        case Zone::Shape::Circle: {
            const double centre = zone_.points[0].x;
            AddRunAround(
                count, xs_.FirstAtOrAbove(centre), [&](int c) { return zone_.Contains(xs_[c], y); }, runs);
            AddRunAround(
                count, xs_.FirstAtOrAbove(-centre), [&](int c) { return zone_.Contains(-xs_[c], y); }, runs);
            return;
        }
        case Zone::Shape::Polygon: AddPolygonLine(y, edges, runs); return;
        }
    }

    void AddPolygonLine(double y, const std::vector<EdgeSweep::Span>& edges, Runs& runs) {
        const std::vector<WorldPoint>& points = zone_.points;
        const int count = xs_.Count();
        crossings_.clear();
        for (const EdgeSweep::Span& span : edges) {
            const WorldPoint a = points[span.edge == 0 ? points.size() - 1 : span.edge - 1], b = points[span.edge];
            if (a.y == y && b.y == y) {
                AddClosed(xs_, std::min(a.x, b.x), std::max(a.x, b.x), runs);
            } else {
                const double meets = geometry::CrossingX(a, b, y);
                if (geometry::Crosses(a, b, y)) crossings_.push_back(meets);
                // Only a centre within rounding of where the edge meets the
                // line can lie on it: those around the meeting point are tested.
                for (const double sign : {1.0, -1.0}) {
                    const int near = xs_.FirstAtOrAbove(sign * meets);
                    for (int c = std::max(0, near - 2); c <= std::min(count - 1, near + 1); ++c)
                        if (geometry::OnSegment(a, b, sign * xs_[c], y)) runs.push_back({c, c + 1});
                }
            }
        }
        // Even-odd: x is inside when an odd number of crossings lie beyond it,
        // that is for x in [c0, c1), [c2, c3), ... of the sorted crossings.
        std::sort(crossings_.begin(), crossings_.end());
        for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
            const double from = crossings_[k], to = crossings_[k + 1];
            runs.push_back({xs_.FirstAtOrAbove(from), xs_.FirstAtOrAbove(to)});
            runs.push_back({xs_.FirstAbove(-to), xs_.FirstAbove(-from)});  // -x in [from, to)
        }
    }

    const Zone& zone_;
    const Centres& xs_;
    const Centres& ys_;
    EdgeSweep lower_;  // lines Y = -y
    EdgeSweep upper_;  // lines Y = +y
    std::vector<double> crossings_;
    Runs rectColumns_;
};

}  // namespace

MaskPicture BuildMask(const ZoneFile& zones) {
    MaskPicture picture{zones.width, zones.height, {}};
    const std::uint32_t background = kOpaque | (std::uint32_t(zones.background[0]) << 16) |
                                     (std::uint32_t(zones.background[1]) << 8) | std::uint32_t(zones.background[2]);
    const std::size_t width = std::size_t(zones.width);
    picture.pixels.assign(width * std::size_t(zones.height), background);

    const Centres xs(zones.width, kMaskWidth);
    const Centres ys(zones.height, kMaskHeight);
    picture.zoneMarks.assign(zones.zones.size(), false);
    std::vector<ZoneRows> rows;
    rows.reserve(zones.zones.size());
    for (const Zone& zone : zones.zones) rows.emplace_back(zone, xs, ys);

    // How many zones of each channel cover a column, as changes at run ends,
    // so that overlapping runs and zones cost nothing more.
    std::vector<int> blue(width + 1), red(width + 1);
    Runs runs;
    for (int r = 0; r < zones.height; ++r) {
        std::fill(blue.begin(), blue.end(), 0);
        std::fill(red.begin(), red.end(), 0);
        bool marked = false;
        for (std::size_t z = 0; z < rows.size(); ++z) {
            runs.clear();
            rows[z].Add(r, runs);
            const Rule rule = zones.zones[z].rule;
            for (const Run& run : runs) {
                if (run.first >= run.end) continue;
                marked = true;
                picture.zoneMarks[z] = true;
                if (rule != Rule::OtherHalf) ++blue[std::size_t(run.first)], --blue[std::size_t(run.end)];
                if (rule != Rule::OwnHalf) ++red[std::size_t(run.first)], --red[std::size_t(run.end)];
            }
        }
        if (!marked) continue;
        std::uint32_t* row = picture.pixels.data() + std::size_t(r) * width;
        int blueDepth = 0, redDepth = 0;
        for (std::size_t c = 0; c < width; ++c) {
            blueDepth += blue[c];
            redDepth += red[c];
            row[c] |= (blueDepth > 0 ? kBlueMark : 0u) | (redDepth > 0 ? kRedMark : 0u);
        }
    }
    return picture;
}

}  // namespace fendrake::zones
