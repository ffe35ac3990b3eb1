#include "Zones.h"

#include "MaskRules.h"
#include "InputError.h"
#include "ZoneGeometry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace fendrake::zones {
namespace {

using Json = nlohmann::json;

class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw InputError(file_ + ": " + (field.empty() ? "" : field + ": ") + what);
    }

    void OnlyKnownFields(const Json& object, const std::string& field, std::initializer_list<const char*> known) const {
        for (const auto& [key, value] : object.items()) {
            const bool isKnown = std::any_of(known.begin(), known.end(), [&](const char* name) { return key == name; });
            if (!isKnown) Fail(Join(field, key), "unknown field");
        }
    }

    // A coordinate or a radius: beyond the limit, rounding in the fill could
    // exceed a pixel, so such a number is refused rather than drawn wrong.
    double Number(const Json& value, const std::string& field) const {
        if (!value.is_number()) Fail(field, "must be a number, not " + Describe(value));
        const double number = value.get<double>();
        if (!(std::fabs(number) <= kCoordinateLimit))
            Fail(field, "must be from -" + Whole(kCoordinateLimit) + " to " + Whole(kCoordinateLimit) +
                            " world units, not " + value.dump());
        return number;
    }

    int Integer(const Json& value, const std::string& field, int lowest, int highest) const {
        if (!value.is_number_integer()) Fail(field, "must be a whole number, not " + Describe(value));
        // An unsigned number beyond the signed range would otherwise read as negative.
        const bool inRange = value.is_number_unsigned()
                                 ? value.get<std::uint64_t>() <= std::uint64_t(highest) &&
                                       std::int64_t(value.get<std::uint64_t>()) >= lowest
                                 : value.get<std::int64_t>() >= lowest && value.get<std::int64_t>() <= highest;
        if (!inRange)
            Fail(field,
                 "must be from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not " + value.dump());
        return int(value.get<std::int64_t>());
    }

    static std::string Whole(double number) { return std::to_string(std::int64_t(number)); }

    const Json& Array(const Json& value, const std::string& field, std::size_t size, const char* what) const {
        if (!value.is_array() || value.size() != size) Fail(field, std::string("must be ") + what);
        return value;
    }

    static std::string Join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }

    static std::string Describe(const Json& value) {
        if (value.is_string()) return "a string";
        if (value.is_boolean()) return "true or false";
        if (value.is_null()) return "null";
        if (value.is_array()) return "a list";
        if (value.is_object()) return "an object";
        return "a fractional number";
    }

private:
    std::string file_;
};

Rule ReadRule(const Reader& reader, const Json& value, const std::string& field) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "own-half") return Rule::OwnHalf;
        if (text == "other-half") return Rule::OtherHalf;
        if (text == "both") return Rule::Both;
    }
    reader.Fail(field, "must be \"own-half\", \"other-half\" or \"both\"");
}

Zone ReadZone(const Reader& reader, const Json& value, const std::string& field, std::size_t& vertices) {
    if (!value.is_object()) reader.Fail(field, "must be an object, not " + Reader::Describe(value));
    reader.OnlyKnownFields(value, field, {"rule", "rect", "circle", "polygon", "name", "comment"});
    Zone zone;
    if (!value.contains("rule")) reader.Fail(Reader::Join(field, "rule"), "missing");
    zone.rule = ReadRule(reader, value["rule"], Reader::Join(field, "rule"));
    if (value.contains("name")) {
        if (!value["name"].is_string()) reader.Fail(Reader::Join(field, "name"), "must be a string");
        zone.name = value["name"].get<std::string>();
    }
    const int shapes = int(value.contains("rect")) + int(value.contains("circle")) + int(value.contains("polygon"));
    if (shapes != 1) reader.Fail(field, "needs exactly one shape: \"rect\", \"circle\" or \"polygon\"");

    if (value.contains("rect")) {
        const std::string f = Reader::Join(field, "rect");
        const Json& rect = reader.Array(value["rect"], f, 4, "[x0, y0, x1, y1]");
        double n[4];
        for (std::size_t i = 0; i < 4; ++i) n[i] = reader.Number(rect[i], f + "[" + std::to_string(i) + "]");
        zone.shape = Zone::Shape::Rect;
        zone.points = {{std::min(n[0], n[2]), std::min(n[1], n[3])}, {std::max(n[0], n[2]), std::max(n[1], n[3])}};
    } else if (value.contains("circle")) {
        const std::string f = Reader::Join(field, "circle");
        const Json& circle = reader.Array(value["circle"], f, 3, "[cx, cy, r]");
        zone.shape = Zone::Shape::Circle;
        zone.points = {{reader.Number(circle[0], f + "[0]"), reader.Number(circle[1], f + "[1]")}};
        zone.radius = reader.Number(circle[2], f + "[2]");
        if (zone.radius < 0.0) reader.Fail(f + "[2]", "the radius must not be negative");
    } else {
        const std::string f = Reader::Join(field, "polygon");
        const Json& polygon = value["polygon"];
        if (!polygon.is_array()) reader.Fail(f, "must be a list of [x, y] points");
        if (polygon.size() < 3) reader.Fail(f, "needs at least 3 points, not " + std::to_string(polygon.size()));
        vertices += polygon.size();
        if (vertices > kMaxVertices)
            reader.Fail(f, "brings the points of all polygons to " + std::to_string(vertices) +
                               ", more than the limit of " + std::to_string(kMaxVertices));
        zone.shape = Zone::Shape::Polygon;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const std::string p = f + "[" + std::to_string(i) + "]";
            const Json& point = reader.Array(polygon[i], p, 2, "[x, y]");
            zone.points.push_back({reader.Number(point[0], p + "[0]"), reader.Number(point[1], p + "[1]")});
        }
    }
    return zone;
}

bool PolygonContains(const std::vector<WorldPoint>& points, double x, double y) noexcept {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const WorldPoint a = points[j], b = points[i];
        if (geometry::OnSegment(a, b, x, y)) return true;
        if (geometry::Crosses(a, b, y) && x < geometry::CrossingX(a, b, y)) inside = !inside;
    }
    return inside;
}

}  // namespace

const char* RuleName(Rule rule) noexcept {
    switch (rule) {
    case Rule::OwnHalf: return "own-half";
    case Rule::OtherHalf: return "other-half";
    case Rule::Both: return "both";
    }
    return "?";
}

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

bool Zone::FoldingChangesShape(int axis) const {
    const auto along = [axis](const WorldPoint& p) { return axis == 0 ? p.x : p.y; };
    if (shape == Shape::Circle) {
        const double centre = along(points[0]);
        return centre != 0.0 && std::fabs(centre) < radius;
    }
    double low = along(points[0]), high = low;
    for (const WorldPoint& p : points) {
        low = std::min(low, along(p));
        high = std::max(high, along(p));
    }
    if (!(low < 0.0 && high > 0.0)) return false;
    if (shape == Shape::Rect) return low != -high;
    // A polygon is its own mirror image when its vertices are.
    const auto mirrored = [axis](WorldPoint p) {
        (axis == 0 ? p.x : p.y) = -(axis == 0 ? p.x : p.y);
        return p;
    };
    const auto before = [](const WorldPoint& a, const WorldPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    std::vector<WorldPoint> own = points, mirror;
    for (const WorldPoint& p : points) mirror.push_back(mirrored(p));
    std::sort(own.begin(), own.end(), before);
    std::sort(mirror.begin(), mirror.end(), before);
    return !std::equal(own.begin(), own.end(), mirror.begin(),
                       [](const WorldPoint& a, const WorldPoint& b) { return a.x == b.x && a.y == b.y; });
}

ZoneFile ParseZones(const std::string& text, const std::string& name) {
    const Reader reader(name);
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // nlohmann's messages begin with its own tag; the rest is for people.
        if (const auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
            what = what.substr(end + 2);
        reader.Fail("", "not valid JSON: " + what);
    }
    if (!root.is_object()) reader.Fail("", "must hold a JSON object, not " + Reader::Describe(root));
    reader.OnlyKnownFields(root, "", {"size", "background", "zones", "comment"});

    ZoneFile zones;
    zones.width = kMaskWidth;
    zones.height = kMaskHeight;
    if (root.contains("size")) {
        const Json& size = reader.Array(root["size"], "size", 2, "[width, height]");
        zones.width = reader.Integer(size[0], "size[0]", 1, kMaskWidth);
        zones.height = reader.Integer(size[1], "size[1]", 1, kMaskHeight);
    }
    if (root.contains("background")) {
        const Json& colour = reader.Array(root["background"], "background", 3, "[red, green, blue]");
        for (std::size_t i = 0; i < 3; ++i)
            zones.background[i] = reader.Integer(colour[i], "background[" + std::to_string(i) + "]", 0, 255);
        if (zones.background[0] == int(kMarked))
            reader.Fail("background[0]", "red 255 would mark every pixel outside the zones");
        if (zones.background[2] == int(kMarked))
            reader.Fail("background[2]", "blue 255 would mark every pixel outside the zones");
    }
    if (root.contains("zones")) {
        const Json& list = root["zones"];
        if (!list.is_array()) reader.Fail("zones", "must be a list of zones");
        if (list.size() > kMaxZones)
            reader.Fail("zones",
                        std::to_string(list.size()) + " zones are more than the limit of " + std::to_string(kMaxZones));
        std::size_t vertices = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            zones.zones.push_back(ReadZone(reader, list[i], "zones[" + std::to_string(i) + "]", vertices));
    }
    return zones;
}

}  // namespace fendrake::zones
