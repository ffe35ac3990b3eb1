#include "Document.h"

#include "BuildRules.h"
#include "FileRead.h"
#include "InputError.h"
#include "MaskRules.h"
#include "Simplify.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <numbers>
#include <utility>

#include "Editor.h"

namespace fendrake::editor {

using namespace fendrake::zones;

Box BoxOf(const Zone& zone) noexcept {
    if (zone.shape == Zone::Shape::Circle) {
        const WorldPoint c = zone.points[0];
        return {c.x - zone.radius, c.y - zone.radius, c.x + zone.radius, c.y + zone.radius};
    }
    Box box{zone.points[0].x, zone.points[0].y, zone.points[0].x, zone.points[0].y};
    for (const WorldPoint& p : zone.points) {
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

const std::vector<Box>& Document::Boxes() {
    if (boxesStale_ || boxes_.size() != file.zones.size()) {
        boxes_.clear();
        for (const Zone& zone : file.zones) boxes_.push_back(BoxOf(zone));
        boxesStale_ = false;
    }
    return boxes_;
}

std::pair<double, double> Folded(double low, double high) noexcept {
    if (low <= 0 && high >= 0) return {0.0, std::max(-low, high)};
    return {std::min(std::fabs(low), std::fabs(high)), std::max(std::fabs(low), std::fabs(high))};
}

void AddFolded(Box& into, bool& any, const Box& box, int width, int height) noexcept {
    const auto [x0, x1] = Folded(box.x0, box.x1);
    const auto [y0, y1] = Folded(box.y0, box.y1);
    const double padX = double(kMaskWidth) / std::max(width, 1) + 1.0;
    const double padY = double(kMaskHeight) / std::max(height, 1) + 1.0;
    const Box grown{std::max(0.0, x0 - padX), std::max(0.0, y0 - padY), x1 + padX, y1 + padY};
    if (!any) {
        into = grown;
    } else {
        into = {std::min(into.x0, grown.x0), std::min(into.y0, grown.y0), std::max(into.x1, grown.x1),
                std::max(into.y1, grown.y1)};
    }
    any = true;
}

const char* ShapeName(Zone::Shape shape) noexcept {
    switch (shape) {
    case Zone::Shape::Rect: return "rect";
    case Zone::Shape::Circle: return "circle";
    case Zone::Shape::Polygon: return "polygon";
    }
    return "?";
}

std::vector<double> CoordinatesOf(const Zone& zone) {
    std::vector<double> out;
    for (const WorldPoint& p : zone.points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    if (zone.shape == Zone::Shape::Circle) out.push_back(zone.radius);
    return out;
}

namespace {

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

double NumberOf(const std::optional<double>& field) noexcept { return field.value_or(kNoNumber); }

// A number as the page wrote it in the edit, for a message.
std::string AsWritten(const std::optional<double>& field) {
    if (!field) return "undefined";
    if (std::isnan(*field)) return "NaN";
    if (std::isinf(*field)) return *field > 0 ? "Infinity" : "-Infinity";
    return NumberText(*field);
}

std::size_t IndexOf(const Edit& edit, std::size_t end) {
    const double at = NumberOf(edit.index);
    if (!(at >= 0 && at < double(end)) || at != std::floor(at)) throw InputError("no zone " + AsWritten(edit.index));
    return std::size_t(at);
}

Edit EditWith(const char* kind, std::size_t index) {
    Edit out;
    out.kind = kind;
    out.index = double(index);
    return out;
}

Edit ShapeEdit(std::size_t index, const char* shape, std::vector<double> coords) {
    Edit out = EditWith("shape", index);
    out.shape = shape;
    out.coords = std::move(coords);
    return out;
}

// Each kind's making: it checks the edit by the reader's rules, makes it and
// gives back the edit that undoes it; a refused edit throws InputError with
// the document unchanged.
Edit Insert(const Edit& edit, Document& document) {
    auto& zones = document.file.zones;
    const std::size_t index = std::min(std::size_t(std::max(0.0, NumberOf(edit.index))), zones.size());
    if (zones.size() + 1 > kMaxZones) throw InputError(document.name + ": zones: " + TooManyZones(zones.size() + 1));
    Zone zone = ParseZone(edit.text.value_or(""), index, document.name, VerticesOf(document.file));
    zones.insert(zones.begin() + std::ptrdiff_t(index), std::move(zone));
    return EditWith("remove", index);
}

Edit Remove(const Edit& edit, Document& document) {
    auto& zones = document.file.zones;
    const std::size_t index = IndexOf(edit, zones.size());
    Edit inverse = EditWith("insert", index);
    inverse.text = ZoneText(zones[index]);
    zones.erase(zones.begin() + std::ptrdiff_t(index));
    return inverse;
}

// Why a zone marks no pixel of the document's mask, or empty when it marks
// one: drawn alone over the pixels its folded box can reach, as build draws it.
std::string MarksNoPixel(const Zone& zone, std::size_t index, const ZoneFile& file) {
    const Box box = BoxOf(zone);
    // The centres of the pixels in [lo, hi] of world units, folded, along one axis, and one beyond either end.
    const auto reach = [](double low, double high, int pixels, int extent) {
        const double lo = low <= 0.0 && high >= 0.0 ? 0.0 : std::min(std::fabs(low), std::fabs(high));
        const double hi = std::max(std::fabs(low), std::fabs(high));
        const double first = std::floor(lo * pixels / extent - 0.5) - 1, last = std::ceil(hi * pixels / extent) + 1;
        std::vector<int> indices;
        for (double i = std::max(0.0, first); i <= std::min(double(pixels - 1), last); ++i) indices.push_back(int(i));
        return indices;
    };
    ZoneFile alone;
    alone.width = file.width;
    alone.height = file.height;
    alone.zones = {zone};
    const std::vector<int> columns = reach(box.x0, box.x1, file.width, kMaskWidth);
    const std::vector<int> rows = reach(box.y0, box.y1, file.height, kMaskHeight);
    MaskPicture drawn;
    if (!columns.empty() && !rows.empty()) drawn = BuildMaskAt(alone, columns, rows);
    drawn.width = file.width;
    drawn.height = file.height;
    if (drawn.zoneMarks.empty()) drawn.zoneMarks = {false};
    const std::string fault = MarksNoPixelFault(drawn, 0);
    return fault.empty() ? fault : ZoneLabel(zone, index) + ": " + fault;
}

Edit Reshape(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const std::size_t others =
        VerticesOf(document.file) - (zone.shape == Zone::Shape::Polygon ? zone.points.size() : 0);
    Zone made = ShapedZone(zone.rule, edit.shape.value_or(""), edit.coords.value_or(std::vector<double>{}), index,
                           document.name, others);
    made.name = zone.name;
    if (edit.typed)
        if (const std::string fault = MarksNoPixel(made, index, document.file); !fault.empty())
            throw InputError(document.name + ": " + fault);
    Edit inverse = ShapeEdit(index, ShapeName(zone.shape), CoordinatesOf(zone));
    made.name = zone.name;
    made.comment = zone.comment;
    zone = std::move(made);
    return inverse;
}

Edit Name(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    Edit inverse = EditWith("name", index);
    inverse.value = zone.name;
    zone.name = edit.value.value_or("");
    return inverse;
}

Edit SetRule(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const Rule rule = RuleNamed(edit.value.value_or(""), index, document.name);
    Edit inverse = EditWith("rule", index);
    inverse.value = RuleName(zone.rule);
    zone.rule = rule;
    return inverse;
}

Edit Move(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const double dx = NumberOf(edit.dx), dy = NumberOf(edit.dy);
    const std::vector<WorldPoint> before = zone.points;
    MoveZone(zone, dx, dy, index, document.name);
    // Moving back restores every bit only when no sum was rounded;
    // otherwise the undo sets the shape as it was.
    bool exact = true;
    for (std::size_t i = 0; i < before.size() && exact; ++i)
        exact = zone.points[i].x - dx == before[i].x && zone.points[i].y - dy == before[i].y;
    if (!exact) {
        Zone old = zone;
        old.points = before;
        return ShapeEdit(index, ShapeName(zone.shape), CoordinatesOf(old));
    }
    Edit inverse = EditWith("move", index);
    inverse.dx = -dx;
    inverse.dy = -dy;
    return inverse;
}

Edit Point(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    // A corner's number is taken as a whole one, its fraction dropped.
    const double at = NumberOf(edit.k);
    if (zone.shape != Zone::Shape::Polygon || !(at >= 0 && at < double(zone.points.size())))
        throw InputError(ZoneLabel(zone, index) + " has no corner " + AsWritten(edit.k));
    const auto k = std::size_t(at);
    Edit inverse = EditWith("point", index);
    inverse.k = double(k);
    inverse.x = zone.points[k].x;
    inverse.y = zone.points[k].y;
    SetPolygonPoint(zone, k, {NumberOf(edit.x), NumberOf(edit.y)}, index, document.name);
    return inverse;
}

// The zone a "simplify" edit makes (Simplify.h), or InputError with why not.
SimplifiedZone SimplifiedAt(const Edit& edit, const Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    const Zone& zone = document.file.zones[index];
    const double tolerance = edit.tolerance.value_or(0);
    Editor& editor = TheEditor();
    std::string key = ZoneText(zone) + " " + std::to_string(document.file.width) + " " +
                      std::to_string(document.file.height) + " " + NumberText(tolerance);
    if (key != editor.simplifiedKey) {
        editor.simplifiedKey.clear();
        editor.simplified = Simplified(zone, document.file.width, document.file.height, tolerance);
        editor.simplifiedKey = std::move(key);
    }
    const SimplifiedZone& done = editor.simplified;
    if (done.Refused()) throw InputError(ZoneLabel(zone, index) + ": " + done.refusal);
    return done;
}

// Made as a shape edit, so that the reader checks the corners and the inverse sets them as they were.
Edit Simplify(const Edit& edit, Document& document) {
    const SimplifiedZone done = SimplifiedAt(edit, document);
    return Reshape(
        ShapeEdit(IndexOf(edit, document.file.zones.size()), ShapeName(done.zone.shape), CoordinatesOf(done.zone)),
        document);
}

Edit Size(const Edit& edit, Document& document) {
    const auto [width, height] = CheckedSize(NumberOf(edit.width), NumberOf(edit.height), document.name);
    Edit inverse;
    inverse.kind = "size";
    inverse.width = document.file.width;
    inverse.height = document.file.height;
    document.file.width = width;
    document.file.height = height;
    return inverse;
}

// Opens a zones file: its bytes as read from disk, so that text that is not
// UTF-8 is refused by the reader as build refuses it.
Edit OpenFile(const std::string& bytes, const std::string& name, Document& document) {
    if (bytes.size() > kZonesFileBytes)
        throw InputError(ZonesFileUnreadable(name, program::TooLargeReason(bytes.size(), kZonesFileBytes, false)));
    ZoneFile opened = ParseZones(bytes, name);
    Edit inverse;
    inverse.kind = "open";
    inverse.text = ZonesText(document.file);
    inverse.name = document.name;
    document.file = std::move(opened);
    document.name = name;
    return inverse;
}

Edit Open(const Edit& edit, Document& document) {
    return OpenFile(edit.text.value_or(""), edit.name.value_or(""), document);
}

double Exact(double v) noexcept { return std::round(v * kPositionSteps) / kPositionSteps; }

// The shape editor's gestures on one zone are each made as a "shape" edit, so
// that the reader checks the result and its inverse restores the zone: a
// corner added before corner k, corner k removed, the zone turned by
// `degrees` about its box's centre (a rect becomes a polygon; a circle turns
// about its own centre and stays as it is).
Applied AsShape(std::size_t index, const std::vector<WorldPoint>& points) {
    std::vector<double> coords;
    for (const WorldPoint& p : points) coords.push_back(p.x), coords.push_back(p.y);
    return Apply(ShapeEdit(index, "polygon", std::move(coords)));
}

Applied CornerAddOrRemove(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    const Zone& zone = document.file.zones[index];
    if (zone.shape != Zone::Shape::Polygon)
        throw InputError(ZoneLabel(zone, index) + " is not a polygon: only a polygon's corners are added or removed");
    std::vector<WorldPoint> points = zone.points;
    const bool add = edit.kind == "corner-add";
    const double at = NumberOf(edit.k);
    const std::size_t limit = add ? points.size() : points.size() - 1;
    if (!(at >= 0 && at <= double(limit)) || at != std::floor(at))
        throw InputError(ZoneLabel(zone, index) + " has no corner " + AsWritten(edit.k));
    if (add)
        points.insert(points.begin() + std::ptrdiff_t(at), WorldPoint{NumberOf(edit.x), NumberOf(edit.y)});
    else
        points.erase(points.begin() + std::ptrdiff_t(at));
    return AsShape(index, points);
}

Applied Rotate(const Edit& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    const Zone& zone = document.file.zones[index];
    if (zone.shape == Zone::Shape::Circle) {
        Applied out;
        out.inverse = EditWith("name", index);
        out.inverse.value = zone.name;
        return out;
    }
    std::vector<WorldPoint> points = zone.shape == Zone::Shape::Rect
                                         ? std::vector<WorldPoint>{zone.points[0],
                                                                   {zone.points[1].x, zone.points[0].y},
                                                                   zone.points[1],
                                                                   {zone.points[0].x, zone.points[1].y}}
                                         : zone.points;
    const Box box = BoxOf(zone);
    const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    const double turn = NumberOf(edit.degrees) * std::numbers::pi / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    for (WorldPoint& p : points)
        p = {Exact(cx + (p.x - cx) * c - (p.y - cy) * s), Exact(cy + (p.x - cx) * s + (p.y - cy) * c)};
    return AsShape(index, points);
}

// Several edits made as one, in order, for a gesture on many zones (move,
// delete, rule, paste, duplicate): all are made or, at the first refused,
// none, and the refusal is that edit's. Its inverse is the group of the
// inverses, last first.
Applied Group(const Edit& edit, Document&) {
    std::vector<Edit> inverses;
    Applied out;
    for (const Edit& each : edit.edits) {
        Applied done = Apply(each);
        if (done.error) {
            for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) Apply(*back);
            return done;
        }
        inverses.push_back(std::move(done.inverse));
        if (done.allChanged) out.allChanged = true;
        if (!out.allChanged) out.changed.insert(out.changed.end(), done.changed.begin(), done.changed.end());
        if (done.wholeView) out.wholeView = true;
        if (done.dirty) {
            const Box& box = *done.dirty;
            out.dirty = out.dirty ? Box{std::min(out.dirty->x0, box.x0), std::min(out.dirty->y0, box.y0),
                                        std::max(out.dirty->x1, box.x1), std::max(out.dirty->y1, box.y1)}
                                  : box;
        }
    }
    if (out.allChanged) out.changed.clear();
    if (out.wholeView) out.dirty.reset();
    out.inverse.kind = "group";
    out.inverse.edits.assign(std::make_move_iterator(inverses.rbegin()), std::make_move_iterator(inverses.rend()));
    return out;
}

// What part of the view an edit may change: the box of its zone as it was,
// as it becomes, or both; none (a name shows nowhere on the view); the whole
// view; or what the kind answers itself.
enum class Changes { NewZone, OldZone, Zone, Nothing, Whole, Own };

// Every kind of edit, once: its making (check and inverse) and what it changes.
// A kind that answers for itself is made through others.
struct EditKind {
    const char* name;
    Edit (*make)(const Edit& edit, Document& document);
    Applied (*makeOwn)(const Edit& edit, Document& document);
    Changes changes;
};
constexpr EditKind kEditKinds[] = {
    {"insert", Insert, nullptr, Changes::NewZone},
    {"remove", Remove, nullptr, Changes::OldZone},
    {"shape", Reshape, nullptr, Changes::Zone},
    {"name", Name, nullptr, Changes::Nothing},
    {"rule", SetRule, nullptr, Changes::Zone},
    {"move", Move, nullptr, Changes::Zone},
    {"point", Point, nullptr, Changes::Zone},
    {"simplify", Simplify, nullptr, Changes::Zone},
    {"size", Size, nullptr, Changes::Whole},
    {"open", Open, nullptr, Changes::Whole},
    {"group", nullptr, Group, Changes::Own},
    {"corner-add", nullptr, CornerAddOrRemove, Changes::Own},
    {"corner-remove", nullptr, CornerAddOrRemove, Changes::Own},
    {"rotate", nullptr, Rotate, Changes::Own},
};

Applied Refused(const std::string& message) {
    Applied out;
    out.error = message;
    return out;
}

}  // namespace

Applied Apply(const Edit& edit) {
    Document& document = TheEditor().document;
    const EditKind* found = nullptr;
    for (const EditKind& each : kEditKinds)
        if (edit.kind == each.name) found = &each;
    try {
        if (!found) throw InputError("no edit of kind " + edit.kind);
        if (found->changes == Changes::Own) return found->makeOwn(edit, document);
    } catch (const std::exception& e) {
        return Refused(e.what());
    }
    const Changes changes = found->changes;
    const bool oneZone = changes != Changes::Whole;
    Box dirty;
    bool any = false;
    std::size_t index = 0;
    const ZoneFile& file = document.file;
    if (oneZone && edit.index) {
        const double at = *edit.index;
        index = at >= 0 ? std::size_t(std::min(at, double(kMaxZones) * 2)) : 0;
        if (changes != Changes::NewZone && index < file.zones.size())
            AddFolded(dirty, any, BoxOf(file.zones[index]), file.width, file.height);
    }
    Applied out;
    try {
        out.inverse = found->make(edit, document);
    } catch (const std::exception& e) {
        return Refused(e.what());
    }
    document.BoxesChanged();
    const bool many = changes == Changes::NewZone || changes == Changes::OldZone || changes == Changes::Whole;
    out.allChanged = many;
    if (!many) out.changed.push_back(index);
    if (!oneZone) {
        out.wholeView = true;
        return out;
    }
    if (changes != Changes::OldZone && index < file.zones.size())
        AddFolded(dirty, any, BoxOf(file.zones[index]), file.width, file.height);
    if (any && changes != Changes::Nothing) out.dirty = dirty;
    return out;
}

Outcome<SimplifiedZone> SimplifyOf(const Edit& edit) {
    try {
        return SimplifiedAt(edit, TheEditor().document);
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

Applied OpenDocument(const std::string& bytes, const std::string& name) {
    Document& document = TheEditor().document;
    document.BoxesChanged();
    try {
        Applied out;
        out.inverse = OpenFile(bytes, name, document);
        return out;
    } catch (const std::exception& e) {
        return Refused(e.what());
    }
}

}  // namespace fendrake::editor
