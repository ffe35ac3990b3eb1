/*
 * Turns the JSON text of a zones file into checked zones and back, and paints zones into a mask
 * picture. ReadZones loads the text, ParseZones checks each field through Reader, which throws at
 * the first fault, and ZonesText writes the same form again. BuildMaskAt then ORs each zone's
 * colour over the background at the pixels whose centres its folded shape holds; BuildMask does so
 * for the whole picture. The geometry tests rely on the layout of Zone::points that ReadZone sets
 * (two ordered corners, a centre, or the vertices in order).
 */
#include "Zones.h"

#include "MaskRules.h"
#include "OutputFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <sstream>
#include <utility>

namespace fendrake::mask_tool {
namespace {

using Json = nlohmann::json;

// Pixels are 0xAARRGGBB. A mark fills its whole channel, so ORing it in gives exactly 255 whatever
// the background held there.
constexpr std::uint32_t kBlueMark = 0x000000FFu;
constexpr std::uint32_t kRedMark = 0x00FF0000u;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Checks JSON values for one file. A check either returns the value in the type wanted or ends in
// Fail, so callers need no error paths of their own.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // An empty field stands for the file as a whole and is left out of the message. Being
    // noreturn, it lets ReadRule end on a failure without a return value.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw ToolError(file_ + ": " + (field.empty() ? "" : field + ": ") + what);
    }

    // A misspelt key is an error here; otherwise an optional field such as "background" would
    // silently keep its default.
    void OnlyKnownFields(const Json& object, const std::string& field, std::initializer_list<const char*> known) const {
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            const bool isKnown = std::any_of(known.begin(), known.end(), [&](const char* name) { return key == name; });
            if (!isKnown) Fail(Join(field, key), "unknown field");
        }
    }

    double Number(const Json& value, const std::string& field) const {
        if (!value.is_number()) Fail(field, "must be a number, not " + Describe(value));
        const double number = value.get<double>();
        if (!std::isfinite(number)) Fail(field, "must be a finite number");
        return number;
    }

    // A number written as 4096.0 is refused too, since the JSON library keeps it as floating
    // point. The value is compared as 64 bits before it is narrowed, so 5000000000 is reported as
    // out of range and not cut down to an int.
    int Integer(const Json& value, const std::string& field, int lowest, int highest) const {
        if (!value.is_number_integer()) Fail(field, "must be a whole number, not " + Describe(value));
        const auto number = value.get<std::int64_t>();
        if (number < lowest || number > highest)
            Fail(field, "must be from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not " +
                            std::to_string(number));
        return int(number);
    }

    // The exact size is what lets callers index the elements without a further check. The
    // reference returned is to the caller's own value, not a copy.
    const Json& Array(const Json& value, const std::string& field, std::size_t size, const char* what) const {
        if (!value.is_array() || value.size() != size) Fail(field, std::string("must be ") + what);
        return value;
    }

    // Join("zones[0]", "rule") gives "zones[0].rule"; at the root, where field is empty, the key
    // stands alone.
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

// Accepts exactly the words that RuleName writes; a value that is no string meets the same message
// as an unknown word.
Rule ReadRule(const Reader& reader, const Json& value, const std::string& field) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "own-half") return Rule::OwnHalf;
        if (text == "other-half") return Rule::OtherHalf;
        if (text == "both") return Rule::Both;
    }
    reader.Fail(field, "must be \"own-half\", \"other-half\" or \"both\"");
}

// Reads one zone, with field as its path in messages, such as "zones[2]". The rule and exactly one
// shape are required, the name is optional.
Zone ReadZone(const Reader& reader, const Json& value, const std::string& field) {
    if (!value.is_object()) reader.Fail(field, "must be an object, not " + Reader::Describe(value));
    // "comment" is accepted but not stored, so ZonesText cannot write it back.
    reader.OnlyKnownFields(value, field, {"rule", "rect", "circle", "polygon", "name", "comment"});
    Zone zone;
    // Looked up before the value is used: operator[] on a const JSON object requires the key to
    // exist.
    if (!value.contains("rule")) reader.Fail(Reader::Join(field, "rule"), "missing");
    zone.rule = ReadRule(reader, value["rule"], Reader::Join(field, "rule"));
    if (value.contains("name")) {
        if (!value["name"].is_string()) reader.Fail(Reader::Join(field, "name"), "must be a string");
        zone.name = value["name"].get<std::string>();
    }
    // Counts the shapes present, so that none and two are refused alike and the last branch below
    // can only be a polygon.
    const int shapes = int(value.contains("rect")) + int(value.contains("circle")) + int(value.contains("polygon"));
    if (shapes != 1) reader.Fail(field, "needs exactly one shape: \"rect\", \"circle\" or \"polygon\"");

    if (value.contains("rect")) {
        const std::string f = Reader::Join(field, "rect");
        const Json& rect = reader.Array(value["rect"], f, 4, "[x0, y0, x1, y1]");
        double n[4];
        for (std::size_t i = 0; i < 4; ++i) n[i] = reader.Number(rect[i], f + "[" + std::to_string(i) + "]");
        zone.shape = Zone::Shape::Rect;
        // Any two opposite corners may be given: [300, 50, 100, 200] becomes (100, 50) and (300,
        // 200). Zone::Contains needs the lower corner first, or it would find no point inside.
        zone.points = {{std::min(n[0], n[2]), std::min(n[1], n[3])}, {std::max(n[0], n[2]), std::max(n[1], n[3])}};
    } else if (value.contains("circle")) {
        const std::string f = Reader::Join(field, "circle");
        const Json& circle = reader.Array(value["circle"], f, 3, "[cx, cy, r]");
        zone.shape = Zone::Shape::Circle;
        zone.points = {{reader.Number(circle[0], f + "[0]"), reader.Number(circle[1], f + "[1]")}};
        zone.radius = reader.Number(circle[2], f + "[2]");
        // A radius of 0 passes; such a circle holds its centre alone.
        if (zone.radius < 0.0) reader.Fail(f + "[2]", "the radius must not be negative");
    } else {
        const std::string f = Reader::Join(field, "polygon");
        const Json& polygon = value["polygon"];
        if (!polygon.is_array()) reader.Fail(f, "must be a list of [x, y] points");
        if (polygon.size() < 3) reader.Fail(f, "needs at least 3 points, not " + std::to_string(polygon.size()));
        zone.shape = Zone::Shape::Polygon;
        // The vertices keep the order of the file, which defines the edges. The last one joins
        // back to the first by itself, so the first need not be repeated.
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const std::string p = f + "[" + std::to_string(i) + "]";
            const Json& point = reader.Array(polygon[i], p, 2, "[x, y]");
            zone.points.push_back({reader.Number(point[0], p + "[0]"), reader.Number(point[1], p + "[1]")});
        }
    }
    return zone;
}

// Whether p lies on the segment from a to b.
bool OnSegment(WorldPoint a, WorldPoint b, double x, double y) noexcept {
    // The comparisons first: most points are outside the segment's box.
    if (!(x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y)))
        return false;
    // The cross product is zero only when the point is in line with a and b. With the box test
    // passed, that places it on the segment itself.
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    return cross == 0.0;
}

// Even-odd test: a ray towards greater X flips inside at each edge it crosses. Edges are taken
// first, so a point on the outline counts as inside however the ray would fall. The loop begins
// with the closing edge, from the last vertex to the first.
bool PolygonContains(const std::vector<WorldPoint>& points, double x, double y) noexcept {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const WorldPoint a = points[j], b = points[i];
        if (OnSegment(a, b, x, y)) return true;
        // Half-open in Y, so that a vertex on the ray is counted once.
        if ((a.y > y) != (b.y > y)) {
            // The condition above rules out a.y == b.y, so the division is by a nonzero height.
            // For the edge (0, 0) to (4, 8) at y = 2 the crossing is at x = 1: a point at x = 0.5
            // flips, one at x = 3 does not.
            const double crossingX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < crossingX) inside = !inside;
        }
    }
    return inside;
}

// The corners' bounding box of a rect or polygon; a circle's is not needed.
struct Box {
    // The infinite defaults let every point through to the exact test, which is how BuildMaskAt
    // uses a Box for a circle.
    double minX = -std::numeric_limits<double>::infinity(), maxX = std::numeric_limits<double>::infinity();
    double minY = -std::numeric_limits<double>::infinity(), maxY = std::numeric_limits<double>::infinity();
};
// Needs at least one point, as the first one starts all four limits.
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
    // A range across zero folds down to 0: [-100, 300] gives [0, 300], while [-300, -100] gives
    // [100, 300].
    foldedLow = low <= 0.0 && high >= 0.0 ? 0.0 : std::min(std::fabs(low), std::fabs(high));
}

// Indices of the pixels whose centres, (i + 0.5) * extent / count, may lie in
// [low, high]; one more on each side, as the exact test decides.
void PixelRange(double low, double high, int count, int extent, int& first, int& last) noexcept {
    // With 2048 pixels over 4096 units, [100, 200] gives floor(49.5) - 1 = 48 and ceil(99.5) + 1 =
    // 101; the centres inside are those of pixels 50 to 99. A range beyond the picture leaves
    // first above last, which the caller takes as empty.
    const double perUnit = double(count) / double(extent);
    first = std::max(0, int(std::floor(low * perUnit - 0.5)) - 1);
    last = std::min(count - 1, int(std::ceil(high * perUnit - 0.5)) + 1);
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

// Edges belong to the shape in all three cases. The point is taken as given, without folding.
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

// Tests the four mirror images of the point instead of folding the shape, which gives the same
// answer and leaves the shape's points untouched.
bool Zone::FoldedContains(double x, double y) const noexcept {
    return Contains(x, y) || Contains(-x, y) || Contains(x, -y) || Contains(-x, -y);
}

// Strict, so a shape that only touches an axis does not count: a circle at X = 50 with radius 50
// reaches 0 and not beyond, with radius 60 it reaches -10.
bool Zone::ReachesNegative() const noexcept {
    if (shape == Shape::Circle) return points[0].x - radius < 0.0 || points[0].y - radius < 0.0;
    return std::any_of(points.begin(), points.end(), [](const WorldPoint& p) { return p.x < 0.0 || p.y < 0.0; });
}

// True when the shape has parts on both sides of an axis and the two sides differ, so that folding
// lays one over the other. A circle at X = 100 with radius 200 spans -100 to 300 and changes;
// centred on X = 0 it is its own mirror. A shape wholly on one side is merely moved.
bool Zone::FoldChangesOutline() const noexcept {
    if (shape == Shape::Circle) {
        const WorldPoint c = points[0];
        return (c.x - radius < 0.0 && c.x + radius > 0.0 && c.x != 0.0) ||
               (c.y - radius < 0.0 && c.y + radius > 0.0 && c.y != 0.0);
    }
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const WorldPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // A shape is its own mirror when its corners are: the mirrored vertices,
    // sorted, are the vertices, sorted.
    const auto mirrorsItself = [&](bool acrossX) {
        // A rect stores only two opposite corners, so comparing its points would miss the
        // symmetry; its limits are compared instead.
        if (shape == Shape::Rect) return acrossX ? minX == -maxX : minY == -maxY;
        std::vector<std::pair<double, double>> here, mirrored;
        for (const WorldPoint& p : points) {
            here.emplace_back(p.x, p.y);
            mirrored.emplace_back(acrossX ? -p.x : p.x, acrossX ? p.y : -p.y);
        }
        std::sort(here.begin(), here.end());
        std::sort(mirrored.begin(), mirrored.end());
        return here == mirrored;
    };
    return (minX < 0.0 && maxX > 0.0 && !mirrorsItself(true)) || (minY < 0.0 && maxY > 0.0 && !mirrorsItself(false));
}

// Takes text already in memory; name serves only to begin the messages. Absent fields keep their
// defaults, and an absent "zones" gives an empty list.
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
        // Every pixel starts from the background and marks are only ever added, so a marking value
        // here would reach the whole picture. Green carries no mark and may be 255.
        if (zones.background[0] == int(kMarked))
            reader.Fail("background[0]", "red 255 would mark every pixel outside the zones");
        if (zones.background[2] == int(kMarked))
            reader.Fail("background[2]", "blue 255 would mark every pixel outside the zones");
    }
    if (root.contains("zones")) {
        const Json& list = root["zones"];
        if (!list.is_array()) reader.Fail("zones", "must be a list of zones");
        for (std::size_t i = 0; i < list.size(); ++i)
            zones.zones.push_back(ReadZone(reader, list[i], "zones[" + std::to_string(i) + "]"));
    }
    return zones;
}

// The name is taken through u8string so that messages hold UTF-8 on each platform, whatever the
// path's native encoding.
ZoneFile ReadZones(const std::filesystem::path& file) {
    const std::u8string shown = file.u8string();
    const std::string name(shown.begin(), shown.end());
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw ToolError(name + ": " + (std::filesystem::exists(file, error) ? "not a file" : "no such file"));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) throw ToolError(name + ": cannot be read");
    return ParseZones(text.str(), name);
}

// Builds the outer object by hand and lets the JSON library write each value. The ordered type
// keeps the keys as inserted: name, rule, shape. An empty name is left out.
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
        // The separator goes before each zone, so no comma follows the last one, which JSON would
        // not allow.
        text += (i == 0 ? "\n    " : ",\n    ") + out.dump();
    }
    return text + (zones.zones.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Builds only the chosen columns and rows of the full picture. Both lists hold full-size pixel
// indices in ascending order, as the binary search below needs. Centres are computed from the full
// size, so a pixel here equals the same pixel of BuildMask, and zonePixels counts only the chosen
// ones.
MaskPicture BuildMaskAt(const ZoneFile& zones, const std::vector<int>& columns, const std::vector<int>& rows) {
    const int width = int(columns.size()), height = int(rows.size());
    MaskPicture picture{width, height, {}, std::vector<std::uint64_t>(zones.zones.size(), 0)};
    // A background of [0, 40, 0] gives 0xFF002800; an own-half zone then makes it 0xFF0028FF, with
    // green kept.
    const std::uint32_t background = kOpaque | (std::uint32_t(zones.background[0]) << 16) |
                                     (std::uint32_t(zones.background[1]) << 8) | std::uint32_t(zones.background[2]);
    picture.pixels.assign(std::size_t(width) * std::size_t(height), background);

    // The positions in an ascending list of the indices from first to last.
    const auto within = [](const std::vector<int>& list, int first, int last) {
        const auto begin = std::lower_bound(list.begin(), list.end(), first);
        // Searching from begin on keeps the pair in order: when last is below first, both
        // positions are equal and the loops do nothing.
        const auto end = std::upper_bound(begin, list.end(), last);
        return std::pair<int, int>{int(begin - list.begin()), int(end - list.begin())};
    };
    for (std::size_t z = 0; z < zones.zones.size(); ++z) {
        const Zone& zone = zones.zones[z];
        const std::uint32_t mark = zone.rule == Rule::OwnHalf     ? kBlueMark
                                   : zone.rule == Rule::OtherHalf ? kRedMark
                                                                  : kBlueMark | kRedMark;
        // Index 0 is X, index 1 is Y, both folded to be at least 0 like the pixel centres they are
        // compared with.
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
            // At half size, with kMaskHeight 5120 and 2560 rows, row 10 has its centre at 10.5 * 2
            // = 21.
            const double y = (r + 0.5) * kMaskHeight / zones.height;
            std::uint32_t* row = picture.pixels.data() + std::size_t(j) * std::size_t(width);
            for (int i = columnBegin; i < columnEnd; ++i) {
                const int c = columns[std::size_t(i)];
                const double x = (c + 0.5) * kMaskWidth / zones.width;
                if (FoldedContainsWithin(zone, box, x, y)) {
                    // Zones that overlap add up, so their order does not change the picture. The
                    // count includes pixels an earlier zone had already marked.
                    row[i] |= mark;
                    ++marked;
                }
            }
        }
        picture.zonePixels[z] = marked;
    }
    return picture;
}

// Lists every index from 0 to size - 1, so that whole pictures and samples share one path.
MaskPicture BuildMask(const ZoneFile& zones) {
    std::vector<int> columns(std::size_t(zones.width)), rows(std::size_t(zones.height));
    std::iota(columns.begin(), columns.end(), 0);
    std::iota(rows.begin(), rows.end(), 0);
    return BuildMaskAt(zones, columns, rows);
}

}  // namespace fendrake::mask_tool
