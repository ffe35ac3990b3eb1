#include "Zones.h"

#include "Fields.h"
#include "MaskRules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace fendrake::zones {
namespace {

using fields::FieldReader;

constexpr std::uint32_t kOpaque = 0xFF000000u;

// A polygon's point lies 5 deep; the rest is room for comments.
constexpr std::size_t kDepth = 16;

Rule ReadRule(const FieldReader& field) {
    if (field.Value().is_string()) {
        const std::string text = field.String();
        for (const Rule rule : {Rule::OwnHalf, Rule::OtherHalf, Rule::Both})
            if (text == RuleName(rule)) return rule;
    }
    field.Fail("expected \"own-half\", \"other-half\" or \"both\", found " + fields::KindOf(field.Value()));
}

WorldPoint PointOf(const FieldReader& field) {
    const std::vector<double> n = field.Numbers(2);
    return {n[0], n[1]};
}

Zone ReadZone(const FieldReader& r) {
    r.RequireObject({"rule", "rect", "circle", "polygon", "name", "comment"});
    Zone zone;
    if (!r.Has("rule")) r.Fail("rule", "missing");
    zone.rule = ReadRule(r.Field("rule"));
    if (r.Has("name")) zone.name = r.Field("name").String();
    const int shapes = int(r.Has("rect")) + int(r.Has("circle")) + int(r.Has("polygon"));
    if (shapes != 1) r.Fail("needs exactly one shape: \"rect\", \"circle\" or \"polygon\"");

    if (r.Has("rect")) {
        const std::vector<double> n = r.Field("rect").Numbers(4);
        zone.shape = Zone::Shape::Rect;
        zone.points = {{std::min(n[0], n[2]), std::min(n[1], n[3])}, {std::max(n[0], n[2]), std::max(n[1], n[3])}};
    } else if (r.Has("circle")) {
        const FieldReader circle = r.Field("circle");
        const std::vector<double> n = circle.Numbers(3);
        zone.shape = Zone::Shape::Circle;
        zone.points = {{n[0], n[1]}};
        zone.radius = n[2];
        if (zone.radius < 0.0) circle.Item(2).Fail("the radius must not be negative");
    } else {
        const FieldReader polygon = r.Field("polygon");
        const std::size_t count = polygon.ArrayOf("[x, y] points");
        if (count < 3) polygon.Fail("needs at least 3 points, not " + std::to_string(count));
        zone.shape = Zone::Shape::Polygon;
        for (std::size_t i = 0; i < count; ++i) zone.points.push_back(PointOf(polygon.Item(i)));
    }
    return zone;
}

// Whether p lies on the segment from a to b.
bool OnSegment(WorldPoint a, WorldPoint b, double x, double y) noexcept {
    // The comparisons first: most points are outside the segment's box.
    if (!(x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y)))
        return false;
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    return cross == 0.0;
}

bool PolygonContains(const std::vector<WorldPoint>& points, double x, double y) noexcept {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const WorldPoint a = points[j], b = points[i];
        if (OnSegment(a, b, x, y)) return true;
        // Half-open in Y, so that a vertex on the ray is counted once.
        if ((a.y > y) != (b.y > y)) {
            const double crossingX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < crossingX) inside = !inside;
        }
    }
    return inside;
}

// The corners' bounding box of a rect or polygon; a circle's is not needed.
struct Box {
    double minX = -std::numeric_limits<double>::infinity(), maxX = std::numeric_limits<double>::infinity();
    double minY = -std::numeric_limits<double>::infinity(), maxY = std::numeric_limits<double>::infinity();
};
Box BoxOf(const std::vector<WorldPoint>& points) noexcept {
    Box box{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const WorldPoint& p : points) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// Zone::FoldedContains, with each mirror image of the point tested only when it
// lies in the shape's box, outside which a point is outside the shape: a
// folded shape mostly lies in one quarter, so one test of four remains.
bool FoldedContainsWithin(const Zone& zone, const Box& box, double x, double y) noexcept {
    const auto test = [&](double px, double py) {
        return px >= box.minX && px <= box.maxX && py >= box.minY && py <= box.maxY && zone.Contains(px, py);
    };
    return test(x, y) || test(-x, y) || test(x, -y) || test(-x, -y);
}

// The range of |v| over [low, high].
void FoldRange(double low, double high, double& foldedLow, double& foldedHigh) noexcept {
    foldedHigh = std::max(std::fabs(low), std::fabs(high));
    foldedLow = low <= 0.0 && high >= 0.0 ? 0.0 : std::min(std::fabs(low), std::fabs(high));
}

// Indices of the pixels whose centres, (i + 0.5) * extent / count, may lie in
// [low, high]; one more on each side, as the exact test decides.
void PixelRange(double low, double high, int count, int extent, int& first, int& last) noexcept {
    const double perUnit = double(count) / double(extent);
    first = std::max(0, int(std::floor(low * perUnit - 0.5)) - 1);
    last = std::min(count - 1, int(std::ceil(high * perUnit - 0.5)) + 1);
}

}  // namespace

bool Zone::Contains(double x, double y) const noexcept {
    switch (shape) {
    case Shape::Rect: return x >= points[0].x && x <= points[1].x && y >= points[0].y && y <= points[1].y;
    case Shape::Circle: {
        const double dx = x - points[0].x, dy = y - points[0].y;
        return dx * dx + dy * dy <= radius * radius;
    }
    case Shape::Polygon: return PolygonContains(points, x, y);
    }
    return false;
}

bool Zone::FoldedContains(double x, double y) const noexcept {
    return Contains(x, y) || Contains(-x, y) || Contains(x, -y) || Contains(-x, -y);
}

bool Zone::ReachesNegative() const noexcept {
    if (shape == Shape::Circle) return points[0].x - radius < 0.0 || points[0].y - radius < 0.0;
    return std::any_of(points.begin(), points.end(), [](const WorldPoint& p) { return p.x < 0.0 || p.y < 0.0; });
}

bool Zone::FoldChangesOutline() const noexcept {
    if (shape == Shape::Circle) {
        const WorldPoint c = points[0];
        return (c.x - radius < 0.0 && c.x + radius > 0.0 && c.x != 0.0) ||
               (c.y - radius < 0.0 && c.y + radius > 0.0 && c.y != 0.0);
    }
    const Box box = BoxOf(points);
    // A shape is its own mirror when its corners are: the mirrored vertices,
    // sorted, are the vertices, sorted.
    const auto mirrorsItself = [&](bool acrossX) {
        if (shape == Shape::Rect) return acrossX ? box.minX == -box.maxX : box.minY == -box.maxY;
        std::vector<std::pair<double, double>> here, mirrored;
        for (const WorldPoint& p : points) {
            here.emplace_back(p.x, p.y);
            mirrored.emplace_back(acrossX ? -p.x : p.x, acrossX ? p.y : -p.y);
        }
        std::sort(here.begin(), here.end());
        std::sort(mirrored.begin(), mirrored.end());
        return here == mirrored;
    };
    return (box.minX < 0.0 && box.maxX > 0.0 && !mirrorsItself(true)) ||
           (box.minY < 0.0 && box.maxY > 0.0 && !mirrorsItself(false));
}

ZoneFile ParseZones(const std::string& text, const std::string& name) {
    const fields::Json root = fields::Parse(text, name, kDepth);
    const FieldReader r(name, root);
    r.RequireObject({"size", "background", "zones", "comment"});

    ZoneFile zones;
    zones.width = kMaskWidth;
    zones.height = kMaskHeight;
    if (r.Has("size")) {
        const FieldReader size = r.Field("size");
        size.Numbers(2);
        zones.width = int(size.Item(0).Whole(1, kMaskWidth));
        zones.height = int(size.Item(1).Whole(1, kMaskHeight));
    }
    if (r.Has("background")) {
        const FieldReader colour = r.Field("background");
        colour.Numbers(3);
        for (std::size_t i = 0; i < 3; ++i) zones.background[i] = int(colour.Item(i).Whole(0, 255));
        if (zones.background[0] == int(kMarked))
            colour.Item(0).Fail("red 255 would mark every pixel outside the zones");
        if (zones.background[2] == int(kMarked))
            colour.Item(2).Fail("blue 255 would mark every pixel outside the zones");
    }
    if (r.Has("zones")) {
        const FieldReader list = r.Field("zones");
        const std::size_t count = list.ArrayOf("zones");
        for (std::size_t i = 0; i < count; ++i) zones.zones.push_back(ReadZone(list.Item(i)));
    }
    return zones;
}

std::string ZonesText(const ZoneFile& zones) {
    using Ordered = nlohmann::ordered_json;
    // One zone a line: a file of many zones stays easy to read and to compare.
    std::string text = "{\n  \"size\": " + Ordered{zones.width, zones.height}.dump() + ",\n  \"background\": " +
                       Ordered{zones.background[0], zones.background[1], zones.background[2]}.dump() +
                       ",\n  \"zones\": [";
    for (std::size_t i = 0; i < zones.zones.size(); ++i) {
        const Zone& zone = zones.zones[i];
        Ordered out;
        if (!zone.name.empty()) out["name"] = zone.name;
        out["rule"] = RuleName(zone.rule);
        switch (zone.shape) {
        case Zone::Shape::Rect:
            out["rect"] = {zone.points[0].x, zone.points[0].y, zone.points[1].x, zone.points[1].y};
            break;
        case Zone::Shape::Circle: out["circle"] = {zone.points[0].x, zone.points[0].y, zone.radius}; break;
        case Zone::Shape::Polygon:
            out["polygon"] = Ordered::array();
            for (const WorldPoint& p : zone.points) out["polygon"].push_back({p.x, p.y});
            break;
        }
        text += (i == 0 ? "\n    " : ",\n    ") + out.dump();
    }
    return text + (zones.zones.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

MaskPicture BuildMaskAt(const ZoneFile& zones, const std::vector<int>& columns, const std::vector<int>& rows) {
    const int width = int(columns.size()), height = int(rows.size());
    MaskPicture picture{width, height, {}, std::vector<std::uint64_t>(zones.zones.size(), 0)};
    const std::uint32_t background = kOpaque | (std::uint32_t(zones.background[0]) << 16) |
                                     (std::uint32_t(zones.background[1]) << 8) | std::uint32_t(zones.background[2]);
    picture.pixels.assign(std::size_t(width) * std::size_t(height), background);

    // The positions in an ascending list of the indices from first to last.
    const auto within = [](const std::vector<int>& list, int first, int last) {
        const auto begin = std::lower_bound(list.begin(), list.end(), first);
        const auto end = std::upper_bound(begin, list.end(), last);
        return std::pair<int, int>{int(begin - list.begin()), int(end - list.begin())};
    };
    for (std::size_t z = 0; z < zones.zones.size(); ++z) {
        const Zone& zone = zones.zones[z];
        const std::uint32_t mark = MarkOf(zone.rule);
        double low[2], high[2];
        Box box;
        if (zone.shape == Zone::Shape::Circle) {
            FoldRange(zone.points[0].x - zone.radius, zone.points[0].x + zone.radius, low[0], high[0]);
            FoldRange(zone.points[0].y - zone.radius, zone.points[0].y + zone.radius, low[1], high[1]);
        } else {
            box = BoxOf(zone.points);
            FoldRange(box.minX, box.maxX, low[0], high[0]);
            FoldRange(box.minY, box.maxY, low[1], high[1]);
        }
        int firstColumn, lastColumn, firstRow, lastRow;
        PixelRange(low[0], high[0], zones.width, kMaskWidth, firstColumn, lastColumn);
        PixelRange(low[1], high[1], zones.height, kMaskHeight, firstRow, lastRow);
        const auto [columnBegin, columnEnd] = within(columns, firstColumn, lastColumn);
        const auto [rowBegin, rowEnd] = within(rows, firstRow, lastRow);
        std::uint64_t marked = 0;
        for (int j = rowBegin; j < rowEnd; ++j) {
            const int r = rows[std::size_t(j)];
            const double y = (r + 0.5) * kMaskHeight / zones.height;
            std::uint32_t* row = picture.pixels.data() + std::size_t(j) * std::size_t(width);
            for (int i = columnBegin; i < columnEnd; ++i) {
                const int c = columns[std::size_t(i)];
                const double x = (c + 0.5) * kMaskWidth / zones.width;
                if (FoldedContainsWithin(zone, box, x, y)) {
                    row[i] |= mark;
                    ++marked;
                }
            }
        }
        picture.zonePixels[z] = marked;
    }
    return picture;
}

MaskPicture BuildMask(const ZoneFile& zones) {
    std::vector<int> columns(std::size_t(zones.width)), rows(std::size_t(zones.height));
    std::iota(columns.begin(), columns.end(), 0);
    std::iota(rows.begin(), rows.end(), 0);
    return BuildMaskAt(zones, columns, rows);
}

}  // namespace fendrake::zones
