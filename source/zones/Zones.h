#pragma once
// Zones described in world units, and the mask picture made from them.
//
// A zones file is a JSON object:
//   "size": [W, H]            the picture's size, at most [4096, 5120] (the default)
//   "background": [r, g, b]   the colour of unmarked pixels; blue and red must not be 255
//   "zones": [ { "rule": "own-half" | "other-half" | "both",
//                "rect": [x0, y0, x1, y1] | "circle": [cx, cy, r] | "polygon": [[x, y], ...],
//                "name": "..." } ]
//   "comment": "..."          anywhere an object is, for the reader only
//
// Every quarter of the field shares the mask, so a shape is folded onto the
// quarter (|X|, |Y|): a zone drawn at X = -1000 applies at X = +1000 too.
// Picture pixel (c, r) of a W by H picture is marked when the world point at
// the centre of the area it covers, ((c + 0.5) * 4096 / W, (r + 0.5) * 5120 / H),
// lies inside a folded shape; a point on the edge is inside. Polygons follow
// the even-odd rule. An own-half zone sets blue to 255, an other-half zone red,
// a "both" zone both; overlapping zones add up.

#include "MaskRules.h"
#include "Numbers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fendrake::zones {

struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
};

struct Zone {
    enum class Shape { Rect, Circle, Polygon };
    std::string name;     // empty when the file gives none
    std::string comment;  // the zone's "comment" as JSON text, kept for the file written back; empty when none
    Rule rule = Rule::Both;
    Shape shape = Shape::Rect;
    std::vector<WorldPoint> points;  // rect: lowest and highest corner; circle: centre; polygon: vertices
    double radius = 0.0;             // circle only

    // Whether the world point lies inside the shape itself, edges included.
    bool Contains(double x, double y) const noexcept;
    // Whether the point (x, y >= 0) of the shared quarter lies inside the folded shape.
    bool FoldedContains(double x, double y) const noexcept;
    // Whether any of the shape lies at X < 0 or Y < 0, where folding moves it.
    bool ReachesNegative() const noexcept;
    // Whether the shape lies across X = 0 (axis 0) or Y = 0 (axis 1) without
    // being its own mirror image there, so that folding changes its outline: a
    // diagonal strip across X = 0 becomes an X.
    bool FoldingChangesShape(int axis) const;
};

// What one zones file may hold, so that a mask is made in bounded time and
// memory, and no number is beyond what the fill computes exactly.
inline constexpr std::size_t kZonesFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxZones = 1000;
inline constexpr std::size_t kMaxVertices = 100'000;     // of all polygons together
inline constexpr double kCoordinateLimit = 1'000'000.0;  // world units, for every coordinate and radius

// The sample mask's field colour: green 40, no blue, no red.
inline constexpr int kDefaultBackground[3] = {0, 40, 0};

struct ZoneFile {
    int width = 0;
    int height = 0;
    int background[3] = {kDefaultBackground[0], kDefaultBackground[1], kDefaultBackground[2]};  // red, green, blue
    std::vector<Zone> zones;
    std::string comment;  // the file's own "comment" as JSON text; empty when none
};

// The message of a zones file that cannot be read, for the reason given.
std::string ZonesFileUnreadable(const std::string& name, const std::string& reason);

// Reads and checks the text of a zones file; `name` stands for the file in
// messages. Throws InputError with one line naming the file and the field at
// fault; a text over kZonesFileBytes is refused as the file would be, also
// where no file read comes first (the editor). Takes time in proportion to
// the text's size.
ZoneFile ParseZones(const std::string& text, const std::string& name);

// A number as every zones file is written with it, and as messages show it.
using fields::NumberText;

// The zones file's text for these zones: what ParseZones reads back to the
// same zones, values and comments, one zone a line. Every program that writes
// a zones file writes it through this, so the same zones give the same bytes.
std::string ZonesText(const ZoneFile& zones);

// One zone object's text as it would stand at zones[index] of a file whose
// other polygons hold `verticesElsewhere` points: read by the very rules of
// ParseZones, and refused with the message that ParseZones would give there.
Zone ParseZone(const std::string& text, std::size_t index, const std::string& name, std::size_t verticesElsewhere);
// One zone object's text, as ZonesText writes it.
std::string ZoneText(const Zone& zone);
// The points of all polygons together, as the limit counts them.
std::size_t VerticesOf(const ZoneFile& zones) noexcept;

// Moves the zone at zones[index] by (dx, dy) world units, or throws
// InputError with the reader's message for the first coordinate that would
// pass the limit, the zone unchanged. Costs one pass over its points.
void MoveZone(Zone& zone, double dx, double dy, std::size_t index, const std::string& name);
// Sets point k of the polygon at zones[index], or throws InputError as MoveZone does.
void SetPolygonPoint(Zone& zone, std::size_t k, WorldPoint at, std::size_t index, const std::string& name);
// Why `count` zones are refused, after the file's name and "zones: ".
std::string TooManyZones(std::size_t count);

// The checks of an edit, on our own values, each refusing with the very
// message ParseZones gives for the same value in a file named `name`.
// The rule named `text`, as zones[index].rule.
Rule RuleNamed(const std::string& text, std::size_t index, const std::string& name);
// A "size" of width by height, as the file's "size".
std::pair<int, int> CheckedSize(double width, double height, const std::string& name);
// A zone of `rule` with the shape "rect", "circle" or "polygon" made of
// `coords` (x, y of each corner, then a circle's radius; a polygon's odd last
// number left out), as zones[index] of a file whose other polygons hold
// `verticesElsewhere` points.
Zone ShapedZone(Rule rule, const std::string& shape, const std::vector<double>& coords, std::size_t index,
                const std::string& name, std::size_t verticesElsewhere);

// Pixels 0xFFRRGGBB, row 0 at the top.
struct MaskPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<bool> zoneMarks;  // for each zone, whether it marks at least one pixel
};

MaskPicture BuildMask(const ZoneFile& zones);

// Some pixels of the picture that BuildMask makes, each set exactly as there:
// pixel (i, j) of the result is picture pixel (columns[i], rows[j]), and a
// zone's mark says whether it marks one of these. Both lists ascend and lie
// inside the picture. A view of the mask at another scale costs the rows it
// shows, not the whole picture.
MaskPicture BuildMaskAt(const ZoneFile& zones, const std::vector<int>& columns, const std::vector<int>& rows);

}  // namespace fendrake::zones
