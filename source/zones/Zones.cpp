/*
 * Turns the JSON text of a zones file into checked zones, writes zones back in one fixed spelling,
 * and answers geometric questions about their shapes. Reading goes from the file's header fields
 * down to one zone at a time, with a single running count of polygon points that holds the limit
 * for the whole file. The editing functions take plain numbers instead of text, but refuse bad
 * ones in the reader's words and before changing the zone. The shape tests rely on how points are
 * stored: a rect's low corner before its high one, a circle's centre alone, a polygon's vertices
 * in outline order.
 */
#include "Zones.h"

#include "Fields.h"
#include "MaskRules.h"
#include "ZoneGeometry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace fendrake::zones {
namespace {

using fields::FieldReader;

// A polygon's point lies 5 deep; the rest is room for comments.
constexpr std::size_t kDepth = 16;

// The match is exact, case included. A value that is no string and a string that names no rule end
// at the same Fail, which must not return, because nothing is returned after it.
Rule ReadRule(const FieldReader& field) {
    if (field.Value().is_string()) {
        const std::string text = field.String();
        for (const Rule rule : {Rule::OwnHalf, Rule::OtherHalf, Rule::Both})
            if (text == RuleName(rule)) return rule;
    }
    field.Fail("expected \"own-half\", \"other-half\" or \"both\", found " + fields::KindOf(field.Value()));
}

// ShapedZone prints its list of known fields in this order. ParseZones spells the same names out
// again for the items of "zones", so a new field has to be added in both places.
constexpr std::initializer_list<const char*> kZoneFields = {"rule", "rect", "circle", "polygon", "name", "comment"};

// The number arrives as text because callers spell it differently: the reader passes the file's
// own value, CheckCoordinates passes Written. The limit goes through an integer because
// std::to_string of a double would add six decimals.
std::string OutsideLimit(const std::string& number) {
    return number + " is outside -" + std::to_string(std::int64_t(kCoordinateLimit)) + " to " +
           std::to_string(std::int64_t(kCoordinateLimit)) + " world units";
}

// Coordinates and radii: beyond the limit, rounding in the fill could pass a
// pixel, so such a number is refused rather than drawn wrong.
std::vector<double> Coordinates(const FieldReader& field, std::size_t count) {
    const std::vector<double> n = field.Numbers(count);
    // Written as a negated <= so that a NaN, which fails every comparison, would be refused too. A
    // number exactly at the limit passes.
    for (std::size_t i = 0; i < count; ++i)
        if (!(std::fabs(n[i]) <= kCoordinateLimit)) field.Item(i).Fail(OutsideLimit(field.Item(i).Value().dump()));
    return n;
}

WorldPoint PointOf(const FieldReader& field) {
    const std::vector<double> n = Coordinates(field, 2);
    return {n[0], n[1]};
}

// `vertices` comes in as the polygon points counted so far and goes out with this zone's added;
// rects and circles leave it alone. The order of the checks decides which complaint a zone with
// several faults gets: unknown fields, then the rule, the name, the number of shapes, and last the
// coordinates.
Zone ReadZone(const FieldReader& r, std::size_t& vertices) {
    r.RequireObject(kZoneFields);
    Zone zone;
    // Kept as JSON text, so a comment may be a value of any type, and ZoneText can parse it again.
    // Dumped JSON is at least one character long, so an empty member means that there was no
    // comment.
    if (r.Has("comment")) zone.comment = r.Field("comment").Value().dump();
    if (!r.Has("rule")) r.Fail("rule", "missing");
    zone.rule = ReadRule(r.Field("rule"));
    if (r.Has("name")) zone.name = r.Field("name").String();
    // No shape (0) and two or three shapes are refused alike. The last branch below depends on
    // this: with neither a rect nor a circle, the zone must have a polygon.
    const int shapes = int(r.Has("rect")) + int(r.Has("circle")) + int(r.Has("polygon"));
    if (shapes != 1) r.Fail("needs exactly one shape: \"rect\", \"circle\" or \"polygon\"");

    if (r.Has("rect")) {
        const std::vector<double> n = Coordinates(r.Field("rect"), 4);
        zone.shape = Zone::Shape::Rect;
        // Any two opposite corners may be given; each axis is sorted on its own. For example [10,
        // 2, 4, 8] becomes (4, 2) and (10, 8). Contains compares against points[0] as the low
        // corner, so unsorted corners would make a rect that holds nothing.
        zone.points = {{std::min(n[0], n[2]), std::min(n[1], n[3])}, {std::max(n[0], n[2]), std::max(n[1], n[3])}};
    } else if (r.Has("circle")) {
        const FieldReader circle = r.Field("circle");
        const std::vector<double> n = Coordinates(circle, 3);
        zone.shape = Zone::Shape::Circle;
        zone.points = {{n[0], n[1]}};
        zone.radius = n[2];
        // A radius of 0 is accepted; such a circle still contains its own centre.
        if (zone.radius < 0.0) circle.Item(2).Fail("the radius must not be negative");
    } else {
        const FieldReader polygon = r.Field("polygon");
        const std::size_t count = polygon.ArrayOf("[x, y] points");
        if (count < 3) polygon.Fail("needs at least 3 points, not " + std::to_string(count));
        // Counted before the points are read, so a polygon that breaks the limit is refused
        // without converting its coordinates. A total of exactly kMaxVertices is still allowed.
        vertices += count;
        if (vertices > kMaxVertices)
            polygon.Fail("brings the points of all polygons to " + std::to_string(vertices) +
                         ", more than the limit of " + std::to_string(kMaxVertices));
        zone.shape = Zone::Shape::Polygon;
        for (std::size_t i = 0; i < count; ++i) zone.points.push_back(PointOf(polygon.Item(i)));
    }
    return zone;
}

// Even-odd count along a ray towards larger X, with the outline itself counted as inside. In the
// square (0,0), (4,0), (4,4), (0,4), the point (2,2) has one crossing to its right, at X = 4, so
// it is inside; (5,2) has none and is outside.
bool PolygonContains(const std::vector<WorldPoint>& points, double x, double y) noexcept {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge from last to first is
    // tested too. With no points, size() - 1 wraps around, but the loop never runs and j is never
    // used.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const WorldPoint a = points[j], b = points[i];
        // Comes before the crossing count because a point on an edge belongs to the polygon
        // whatever its parity, even on an edge that is walked there and back.
        if (geometry::OnSegment(a, b, x, y)) return true;
        // Crosses has to be asked first: it holds only when the two ends differ in Y, which keeps
        // CrossingX from dividing by zero.
        if (geometry::Crosses(a, b, y) && x < geometry::CrossingX(a, b, y)) inside = !inside;
    }
    return inside;
}

}  // namespace

// Edges belong to the shape in all three cases. The final return is reached only if `shape` holds
// a value outside the enumeration.
bool Zone::Contains(double x, double y) const noexcept {
    switch (shape) {
    case Shape::Rect: return x >= points[0].x && x <= points[1].x && y >= points[0].y && y <= points[1].y;
    case Shape::Circle: {
        const double dx = x - points[0].x, dy = y - points[0].y;
        // Comparing squares avoids a square root and its rounding. With the centre at (0,0) and
        // radius 5, the point (3,4) gives 25 <= 25 and is inside.
        return dx * dx + dy * dy <= radius * radius;
    }
    case Shape::Polygon: return PolygonContains(points, x, y);
    }
    return false;
}

// Tests the point together with its mirror images across both axes, so a part of a zone at
// negative coordinates also covers the matching positive ones. A rect from (-10,-10) to (-5,-5)
// contains the folded point (7,7) by way of (-7,-7).
bool Zone::FoldedContains(double x, double y) const noexcept {
    return Contains(x, y) || Contains(-x, y) || Contains(x, -y) || Contains(-x, -y);
}

// Touching zero does not count: a circle centred at X = 3 with radius 3 reaches exactly 0. For
// rects and polygons the points are enough, since no edge goes beyond its own ends.
bool Zone::ReachesNegative() const noexcept {
    if (shape == Shape::Circle) return points[0].x - radius < 0.0 || points[0].y - radius < 0.0;
    return std::any_of(points.begin(), points.end(), [](const WorldPoint& p) { return p.x < 0.0 || p.y < 0.0; });
}

// Axis 0 looks at X, any other value at Y. The answer is true when the shape lies on both sides of
// zero along that axis and its two sides are not found to mirror each other.
bool Zone::FoldingChangesShape(int axis) const {
    const auto along = [axis](const WorldPoint& p) { return axis == 0 ? p.x : p.y; };
    if (shape == Shape::Circle) {
        const double centre = along(points[0]);
        // A circle centred on zero is symmetric, and one that reaches zero at most by touching has
        // no second side. Centre 2 with radius 5 gives true, centre 5 with radius 5 gives false.
        return centre != 0.0 && std::fabs(centre) < radius;
    }
    double low = along(points[0]), high = low;
    for (const WorldPoint& p : points) {
        low = std::min(low, along(p));
        high = std::max(high, along(p));
    }
    if (!(low < 0.0 && high > 0.0)) return false;
    // Beyond the field nothing is marked: a rect past both of its edges is
    // its own mirror image where it matters.
    const double edge = axis == 0 ? kMaskWidth : kMaskHeight;
    // Both ends are clipped to the field before they are compared. With an edge of 4096, a rect
    // from -9000 to 6000 becomes -4096 to 4096 and counts as symmetric, while one from -100 to 50
    // does not.
    if (shape == Shape::Rect) return std::max(low, -edge) != -std::min(high, edge);
    // A polygon is its own mirror image when its vertices are.
    const auto mirrored = [axis](WorldPoint p) {
        (axis == 0 ? p.x : p.y) = -(axis == 0 ? p.x : p.y);
        return p;
    };
    // Mirroring turns a coordinate of 0 into -0.0. The comparisons here and in the final test
    // treat the two as equal, so a vertex on the axis matches its own mirror image.
    const auto before = [](const WorldPoint& a, const WorldPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    std::vector<WorldPoint> own = points, mirror;
    for (const WorldPoint& p : points) mirror.push_back(mirrored(p));
    std::sort(own.begin(), own.end(), before);
    std::sort(mirror.begin(), mirror.end(), before);
    return !std::equal(own.begin(), own.end(), mirror.begin(),
                       [](const WorldPoint& a, const WorldPoint& b) { return a.x == b.x && a.y == b.y; });
}

std::string ZonesFileUnreadable(const std::string& name, const std::string& reason) {
    return "cannot read zones file " + name + ": " + reason;
}

// Fields left out have defaults: no "size" means the full mask size, no "background" keeps what
// ZoneFile starts with, and no "zones" gives an empty list. The length is checked before parsing,
// so an oversized text is refused without being parsed.
ZoneFile ParseZones(const std::string& text, const std::string& name) {
    if (text.size() > kZonesFileBytes)
        throw InputError("cannot read zones file " + name + ": it is " + std::to_string(text.size()) +
                         " bytes, more than the limit of " + std::to_string(kZonesFileBytes >> 20) + " MiB (" +
                         std::to_string(kZonesFileBytes) + " bytes)");
    const fields::Json root = fields::Parse(text, name, kDepth,
                                            {{"", {"size", "background", "zones", "comment"}},
                                             {"zones[]", {"rule", "rect", "circle", "polygon", "name", "comment"}}});
    const FieldReader r(name, root);
    r.RequireObject({"size", "background", "zones", "comment"});

    ZoneFile zones;
    zones.width = kMaskWidth;
    zones.height = kMaskHeight;
    if (r.Has("comment")) zones.comment = r.Field("comment").Value().dump();
    if (r.Has("size")) {
        const FieldReader size = r.Field("size");
        // Called for its check alone, and the result is dropped; each item is then read again as a
        // whole number with its own upper bound.
        size.Numbers(2);
        zones.width = int(size.Item(0).Whole(1, kMaskWidth));
        zones.height = int(size.Item(1).Whole(1, kMaskHeight));
    }
    if (r.Has("background")) {
        const FieldReader colour = r.Field("background");
        colour.Numbers(3);
        for (std::size_t i = 0; i < 3; ++i) zones.background[i] = int(colour.Item(i).Whole(0, 255));
        // A red or blue byte at kMarked is what marks a pixel, so the background may go no higher
        // than 254 in those two. Green carries no mark and may be 255.
        if (zones.background[0] == int(kMarked))
            colour.Item(0).Fail("red 255 would mark every pixel outside the zones");
        if (zones.background[2] == int(kMarked))
            colour.Item(2).Fail("blue 255 would mark every pixel outside the zones");
    }
    if (r.Has("zones")) {
        const FieldReader list = r.Field("zones");
        const std::size_t count = list.ArrayOf("zones");
        if (count > kMaxZones) list.Fail(TooManyZones(count));
        // One total for the whole list, because the limit applies to all polygons together: after
        // polygons of 3 and 5 points it stands at 8.
        std::size_t vertices = 0;
        for (std::size_t i = 0; i < count; ++i) zones.zones.push_back(ReadZone(list.Item(i), vertices));
    }
    return zones;
}

namespace {

using Ordered = nlohmann::ordered_json;

// JSON with a space after every comma and colon and numbers by NumberText:
// one spelling of a zones file, whichever program writes it.
void AppendSpaced(std::string& out, const Ordered& value) {
    switch (value.type()) {
    case Ordered::value_t::array:
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i != 0) out += ", ";
            AppendSpaced(out, value[i]);
        }
        out += ']';
        break;
    case Ordered::value_t::object: {
        out += '{';
        bool first = true;
        // An ordered_json object iterates in insertion order, so the keys of a comment are written
        // back in the order in which they were parsed.
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Ordered(key).dump();
            out += ": ";
            AppendSpaced(out, item);
        }
        out += '}';
        break;
    }
    // Only floating-point values need NumberText; integers, strings, booleans and null are written
    // by the library's own dump.
    case Ordered::value_t::number_float: out += NumberText(value.get<double>()); break;
    default: out += value.dump(); break;
    }
}

void AppendNumbers(std::string& out, std::initializer_list<double> values) {
    out += '[';
    bool first = true;
    for (const double value : values) {
        if (!first) out += ", ";
        first = false;
        out += NumberText(value);
    }
    out += ']';
}

}  // namespace

// The field order is fixed as comment, name, rule, shape, whatever order the zone was read in. An
// own-half rect from (0,0) to (10,20) becomes {"rule": "own-half", "rect": [0, 0, 10, 20]}.
std::string ZoneText(const Zone& zone) {
    std::string out = "{";
    if (!zone.comment.empty()) {
        out += "\"comment\": ";
        // The member must hold valid JSON text, as ReadZone stores it; a bare sentence without
        // quotes would make the parse throw.
        AppendSpaced(out, Ordered::parse(zone.comment));
        out += ", ";
    }
    // Going through the JSON library quotes the name and escapes quotes, backslashes and control
    // characters inside it.
    if (!zone.name.empty()) out += "\"name\": " + Ordered(zone.name).dump() + ", ";
    out += "\"rule\": \"";
    out += RuleName(zone.rule);
    out += "\", ";
    switch (zone.shape) {
    case Zone::Shape::Rect:
        out += "\"rect\": ";
        AppendNumbers(out, {zone.points[0].x, zone.points[0].y, zone.points[1].x, zone.points[1].y});
        break;
    case Zone::Shape::Circle:
        out += "\"circle\": ";
        AppendNumbers(out, {zone.points[0].x, zone.points[0].y, zone.radius});
        break;
    case Zone::Shape::Polygon:
        out += "\"polygon\": [";
        for (std::size_t i = 0; i < zone.points.size(); ++i) {
            if (i != 0) out += ", ";
            AppendNumbers(out, {zone.points[i].x, zone.points[i].y});
        }
        out += ']';
        break;
    }
    return out + "}";
}

// Size and background are always written, so a file that left them out gets its defaults spelled
// out. The comma goes before each zone after the first, which leaves none behind the last one, and
// an empty list closes at once as [].
std::string ZonesText(const ZoneFile& zones) {
    // One zone a line: a file of many zones stays easy to read and to compare.
    std::string text = "{\n";
    if (!zones.comment.empty()) {
        text += "  \"comment\": ";
        AppendSpaced(text, Ordered::parse(zones.comment));
        text += ",\n";
    }
    text += "  \"size\": [" + std::to_string(zones.width) + ", " + std::to_string(zones.height) +
            "],\n  \"background\": [" + std::to_string(zones.background[0]) + ", " +
            std::to_string(zones.background[1]) + ", " + std::to_string(zones.background[2]) + "],\n  \"zones\": [";
    for (std::size_t i = 0; i < zones.zones.size(); ++i)
        text += (i == 0 ? "\n    " : ",\n    ") + ZoneText(zones.zones[i]);
    return text + (zones.zones.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Here the zone itself is the root of the text, so `index` serves only to make messages name the
// zone as they would in the full file. `verticesElsewhere` must leave out this zone's own points,
// or they would be counted twice; the caller's number is not changed.
Zone ParseZone(const std::string& text, std::size_t index, const std::string& name, std::size_t verticesElsewhere) {
    const fields::Json root =
        fields::Parse(text, name, kDepth, {{"", std::vector<std::string>(kZoneFields.begin(), kZoneFields.end())}});
    std::size_t vertices = verticesElsewhere;
    return ReadZone(FieldReader(name, root, "zones[" + std::to_string(index) + "]"), vertices);
}

std::string TooManyZones(std::size_t count) {
    return std::to_string(count) + " zones are more than the limit of " + std::to_string(kMaxZones);
}

namespace {

// A number as it reads back from a file: one that is not finite is written
// as null, and a whole one without a fraction.
std::string Written(double value) { return std::isfinite(value) ? NumberText(value) : "null"; }

// Fails at `where` as the reader's Numbers does: every item a finite number
// first, then each within the coordinate limit.
void CheckCoordinates(const std::string& where, const double* n, std::size_t count) {
    // Two passes, so that a number that is not finite is reported ahead of one out of range: for
    // {1e300, NaN} the message names item 1, not item 0.
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(n[i]))
            throw InputError(where + "[" + std::to_string(i) + "]: expected a number, found null");
    for (std::size_t i = 0; i < count; ++i)
        if (!(std::fabs(n[i]) <= kCoordinateLimit))
            throw InputError(where + "[" + std::to_string(i) + "]: " + OutsideLimit(Written(n[i])));
}

}  // namespace

// A zone that is not a polygon, or a k past its last point, is left alone without an error. The
// check comes before the assignment, so a refused point leaves the old one in place.
void SetPolygonPoint(Zone& zone, std::size_t k, WorldPoint at, std::size_t index, const std::string& name) {
    if (zone.shape != Zone::Shape::Polygon || k >= zone.points.size()) return;
    const double n[2] = {at.x, at.y};
    CheckCoordinates(name + ": zones[" + std::to_string(index) + "].polygon[" + std::to_string(k) + "]", n, 2);
    zone.points[k] = at;
}

// Counts what ReadZone adds up against kMaxVertices: polygon points only, not the corners of a
// rect or the centre of a circle.
std::size_t VerticesOf(const ZoneFile& zones) noexcept {
    std::size_t count = 0;
    for (const Zone& zone : zones.zones)
        if (zone.shape == Zone::Shape::Polygon) count += zone.points.size();
    return count;
}

// Either the whole zone moves or none of it: each moved point is checked before the loop at the
// end changes the first one, so a throw leaves the zone as it was.
void MoveZone(Zone& zone, double dx, double dy, std::size_t index, const std::string& name) {
    // Checked field by field as the reader would read the moved zone back, so
    // that a sum that is not finite is refused in the reader's words too.
    const std::string at = name + ": zones[" + std::to_string(index) + "].";
    const auto moved = [&](std::size_t i) { return std::array{zone.points[i].x + dx, zone.points[i].y + dy}; };
    switch (zone.shape) {
    case Zone::Shape::Rect: {
        // Both corners get the same offset, so the low one stays low and no new sorting is needed.
        const auto low = moved(0), high = moved(1);
        const double n[4] = {low[0], low[1], high[0], high[1]};
        CheckCoordinates(at + "rect", n, 4);
        break;
    }
    case Zone::Shape::Circle: {
        const auto centre = moved(0);
        // The radius does not change, but it goes along so that the numbers checked are those of
        // the "circle" field, in the same places.
        const double n[3] = {centre[0], centre[1], zone.radius};
        CheckCoordinates(at + "circle", n, 3);
        break;
    }
    case Zone::Shape::Polygon:
        for (std::size_t i = 0; i < zone.points.size(); ++i) {
            // A sum that is NaN or infinite fails the test below as well, and CheckCoordinates
            // then reports it as null rather than as out of range.
            const auto n = moved(i);
            // The point's name is made only for the one refused.
            if (!(std::fabs(n[0]) <= kCoordinateLimit && std::fabs(n[1]) <= kCoordinateLimit))
                CheckCoordinates(at + "polygon[" + std::to_string(i) + "]", n.data(), 2);
        }
        break;
    }
    for (WorldPoint& p : zone.points) {
        p.x += dx;
        p.y += dy;
    }
}

// Compares as ReadRule does, for a rule given as plain text. Wrapping the text in a JSON value
// lets KindOf describe it just as it would a string read from a file.
Rule RuleNamed(const std::string& text, std::size_t index, const std::string& name) {
    for (const Rule rule : {Rule::OwnHalf, Rule::OtherHalf, Rule::Both})
        if (text == RuleName(rule)) return rule;
    throw InputError(name + ": zones[" + std::to_string(index) +
                     "].rule: expected \"own-half\", \"other-half\" or \"both\", found " +
                     fields::KindOf(fields::Json(text)));
}

std::pair<int, int> CheckedSize(double width, double height, const std::string& name) {
    const double n[2] = {width, height};
    const int highest[2] = {kMaskWidth, kMaskHeight};
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(n[i]))
            throw InputError(name + ": size[" + std::to_string(i) + "]: expected a number, found null");
    for (int i = 0; i < 2; ++i) {
        const std::string where = name + ": size[" + std::to_string(i) + "]: ";
        if (n[i] != std::floor(n[i])) throw InputError(where + "expected a whole number, found " + Written(n[i]));
        if (n[i] < 1.0 || n[i] > double(highest[i]))
            throw InputError(where + Written(n[i]) + " is outside 1 to " + std::to_string(highest[i]));
    }
    // The casts lose nothing: both values are whole by now and lie between 1 and the mask's own
    // size.
    return {int(width), int(height)};
}

// Builds a zone from a flat list of numbers, with neither name nor comment. `shape` is the field
// name as a file would spell it, and `verticesElsewhere` counts the polygon points of the other
// zones only.
Zone ShapedZone(Rule rule, const std::string& shape, const std::vector<double>& coords, std::size_t index,
                const std::string& name, std::size_t verticesElsewhere) {
    const std::string at = name + ": zones[" + std::to_string(index) + "]";
    const std::size_t count = coords.size();
    Zone zone;
    zone.rule = rule;
    if (shape == "rect" || shape == "circle") {
        const std::size_t wanted = shape == "rect" ? 4 : 3;
        const std::string where = at + "." + shape;
        if (count != wanted)
            throw InputError(where + ": expected an array of " + std::to_string(wanted) +
                             " numbers, found an array of " + std::to_string(count));
        // The count has to be settled before this, since the code below reads n[2] and n[3]
        // without looking at the length.
        CheckCoordinates(where, coords.data(), count);
        const std::vector<double>& n = coords;
        if (shape == "rect") {
            zone.shape = Zone::Shape::Rect;
            zone.points = {{std::min(n[0], n[2]), std::min(n[1], n[3])}, {std::max(n[0], n[2]), std::max(n[1], n[3])}};
        } else {
            zone.shape = Zone::Shape::Circle;
            zone.points = {{n[0], n[1]}};
            zone.radius = n[2];
            if (zone.radius < 0.0) throw InputError(where + "[2]: the radius must not be negative");
        }
        return zone;
    }
    if (shape == "polygon") {
        const std::size_t points = count / 2;
        if (points < 3) throw InputError(at + ".polygon: needs at least 3 points, not " + std::to_string(points));
        const std::size_t vertices = verticesElsewhere + points;
        if (vertices > kMaxVertices)
            throw InputError(at + ".polygon: brings the points of all polygons to " + std::to_string(vertices) +
                             ", more than the limit of " + std::to_string(kMaxVertices));
        zone.shape = Zone::Shape::Polygon;
        // Point i takes the numbers at 2i and 2i + 1, so point 2 is made of coords[4] and
        // coords[5].
        for (std::size_t i = 0; i < points; ++i) {
            CheckCoordinates(at + ".polygon[" + std::to_string(i) + "]", coords.data() + 2 * i, 2);
            zone.points.push_back({coords[2 * i], coords[2 * i + 1]});
        }
        return zone;
    }
    // Another field of a zone in the shape's place, as the reader meets it.
    if (shape == "comment") throw InputError(at + ": needs exactly one shape: \"rect\", \"circle\" or \"polygon\"");
    if (shape == "name") throw InputError(at + ".name: expected a string, found an array");
    if (shape == "rule")
        throw InputError(at + ".rule: expected \"own-half\", \"other-half\" or \"both\", found an array");
    // Reached only by a word that is no zone field at all. The list in the message reads: rule,
    // rect, circle, polygon, name, comment.
    std::string list;
    for (const char* field : kZoneFields) list += std::string(list.empty() ? "" : ", ") + field;
    throw InputError(name + ": " + shape + ": unknown field (known fields: " + list + ")");
}

}  // namespace fendrake::zones
