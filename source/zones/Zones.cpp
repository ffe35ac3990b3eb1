#include "Zones.h"

#include "Fields.h"
#include "MaskRules.h"

#include <algorithm>
#include <cmath>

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
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (cross != 0.0) return false;
    return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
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

MaskPicture BuildMask(const ZoneFile& zones) {
    MaskPicture picture{zones.width, zones.height, {}};
    const std::uint32_t background = kOpaque | (std::uint32_t(zones.background[0]) << 16) |
                                     (std::uint32_t(zones.background[1]) << 8) | std::uint32_t(zones.background[2]);
    picture.pixels.assign(std::size_t(zones.width) * std::size_t(zones.height), background);

    for (const Zone& zone : zones.zones) {
        const std::uint32_t mark = MarkOf(zone.rule);
        double low[2], high[2];
        if (zone.shape == Zone::Shape::Circle) {
            FoldRange(zone.points[0].x - zone.radius, zone.points[0].x + zone.radius, low[0], high[0]);
            FoldRange(zone.points[0].y - zone.radius, zone.points[0].y + zone.radius, low[1], high[1]);
        } else {
            double minX = zone.points[0].x, maxX = minX, minY = zone.points[0].y, maxY = minY;
            for (const WorldPoint& p : zone.points) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            FoldRange(minX, maxX, low[0], high[0]);
            FoldRange(minY, maxY, low[1], high[1]);
        }
        int firstColumn, lastColumn, firstRow, lastRow;
        PixelRange(low[0], high[0], zones.width, kMaskWidth, firstColumn, lastColumn);
        PixelRange(low[1], high[1], zones.height, kMaskHeight, firstRow, lastRow);
        for (int r = firstRow; r <= lastRow; ++r) {
            const double y = (r + 0.5) * kMaskHeight / zones.height;
            std::uint32_t* row = picture.pixels.data() + std::size_t(r) * std::size_t(zones.width);
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const double x = (c + 0.5) * kMaskWidth / zones.width;
                if (zone.FoldedContains(x, y)) row[c] |= mark;
            }
        }
    }
    return picture;
}

}  // namespace fendrake::zones
