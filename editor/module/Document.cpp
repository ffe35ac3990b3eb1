#include "Document.h"

#include "BuildRules.h"
#include "FileRead.h"
#include "InputError.h"
#include "MaskRules.h"

#include <algorithm>
#include <cmath>
#include <exception>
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

val BoxValue(const Box& box) { return BoxValue(box.x0, box.y0, box.x1, box.y1); }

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

std::size_t IndexOf(const val& edit, std::size_t end) {
    const double at = edit["index"].as<double>();
    if (!(at >= 0 && at < double(end)) || at != std::floor(at))
        throw InputError("no zone " + edit["index"].as<std::string>());
    return std::size_t(at);
}

val EditWith(const char* kind, std::size_t index) {
    val out = val::object();
    out.set("kind", std::string(kind));
    out.set("index", double(index));
    return out;
}

val ShapeEdit(std::size_t index, const char* shape, const std::vector<double>& coords) {
    val out = EditWith("shape", index);
    out.set("shape", std::string(shape));
    out.set("coords", Doubles(coords));
    return out;
}

std::vector<double> NumbersOf(const val& list) {
    std::vector<double> out(list["length"].as<std::size_t>());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = list[i].as<double>();
    return out;
}

// Each kind's making: it checks the edit by the reader's rules, makes it and
// gives back the edit that undoes it; a refused edit throws InputError with
// the document unchanged.
val Insert(const val& edit, Document& document) {
    auto& zones = document.file.zones;
    const std::size_t index = std::min(std::size_t(std::max(0.0, edit["index"].as<double>())), zones.size());
    if (zones.size() + 1 > kMaxZones) throw InputError(document.name + ": zones: " + TooManyZones(zones.size() + 1));
    Zone zone = ParseZone(edit["text"].as<std::string>(), index, document.name, VerticesOf(document.file));
    zones.insert(zones.begin() + std::ptrdiff_t(index), std::move(zone));
    return EditWith("remove", index);
}

val Remove(const val& edit, Document& document) {
    auto& zones = document.file.zones;
    const std::size_t index = IndexOf(edit, zones.size());
    val inverse = EditWith("insert", index);
    inverse.set("text", ZoneText(zones[index]));
    zones.erase(zones.begin() + std::ptrdiff_t(index));
    return inverse;
}

val Reshape(const val& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const std::size_t others =
        VerticesOf(document.file) - (zone.shape == Zone::Shape::Polygon ? zone.points.size() : 0);
    const std::string shape = edit["shape"].as<std::string>();
    Zone made = ShapedZone(zone.rule, shape, NumbersOf(edit["coords"]), index, document.name, others);
    val inverse = ShapeEdit(index, ShapeName(zone.shape), CoordinatesOf(zone));
    made.name = zone.name;
    made.comment = zone.comment;
    zone = std::move(made);
    return inverse;
}

val Name(const val& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    val inverse = EditWith("name", index);
    inverse.set("value", zone.name);
    zone.name = edit["value"].as<std::string>();
    return inverse;
}

val SetRule(const val& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const Rule rule = RuleNamed(edit["value"].as<std::string>(), index, document.name);
    val inverse = EditWith("rule", index);
    inverse.set("value", std::string(RuleName(zone.rule)));
    zone.rule = rule;
    return inverse;
}

val Move(const val& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const double dx = edit["dx"].as<double>(), dy = edit["dy"].as<double>();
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
    val inverse = EditWith("move", index);
    inverse.set("dx", -dx);
    inverse.set("dy", -dy);
    return inverse;
}

val Point(const val& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    Zone& zone = document.file.zones[index];
    const auto k = edit["k"].as<std::size_t>();
    if (zone.shape != Zone::Shape::Polygon || k >= zone.points.size())
        throw InputError(ZoneLabel(zone, index) + " has no corner " + std::to_string(k));
    val inverse = EditWith("point", index);
    inverse.set("k", double(k));
    inverse.set("x", zone.points[k].x);
    inverse.set("y", zone.points[k].y);
    SetPolygonPoint(zone, k, {edit["x"].as<double>(), edit["y"].as<double>()}, index, document.name);
    return inverse;
}

val Size(const val& edit, Document& document) {
    const auto [width, height] = CheckedSize(edit["width"].as<double>(), edit["height"].as<double>(), document.name);
    val inverse = val::object();
    inverse.set("kind", std::string("size"));
    inverse.set("width", document.file.width);
    inverse.set("height", document.file.height);
    document.file.width = width;
    document.file.height = height;
    return inverse;
}

// Opens a zones file: its bytes as read from disk, so that text that is not
// UTF-8 is refused by the reader as build refuses it.
val OpenFile(const std::string& bytes, const std::string& name, Document& document) {
    if (bytes.size() > kZonesFileBytes)
        throw InputError(ZonesFileUnreadable(name, program::TooLargeReason(bytes.size(), kZonesFileBytes, false)));
    ZoneFile opened = ParseZones(bytes, name);
    val inverse = val::object();
    inverse.set("kind", std::string("open"));
    inverse.set("text", ZonesText(document.file));
    inverse.set("name", document.name);
    document.file = std::move(opened);
    document.name = name;
    return inverse;
}

val Open(const val& edit, Document& document) {
    return OpenFile(edit["text"].as<std::string>(), edit["name"].as<std::string>(), document);
}

double Exact(double v) noexcept { return std::round(v * kPositionSteps) / kPositionSteps; }

// The shape editor's gestures on one zone are each made as a "shape" edit, so
// that the reader checks the result and its inverse restores the zone: a
// corner added before corner k, corner k removed, the zone turned by
// `degrees` about its box's centre (a rect becomes a polygon; a circle turns
// about its own centre and stays as it is).
val AsShape(std::size_t index, const std::vector<WorldPoint>& points) {
    std::vector<double> coords;
    for (const WorldPoint& p : points) coords.push_back(p.x), coords.push_back(p.y);
    return apply(ShapeEdit(index, "polygon", coords));
}

val CornerAddOrRemove(const val& edit, Document& document) {
    const std::string kind = edit["kind"].as<std::string>();
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    const Zone& zone = document.file.zones[index];
    if (zone.shape != Zone::Shape::Polygon)
        throw InputError(ZoneLabel(zone, index) + " is not a polygon: only a polygon's corners are added or removed");
    std::vector<WorldPoint> points = zone.points;
    const double at = edit["k"].as<double>();
    const std::size_t limit = kind == "corner-add" ? points.size() : points.size() - 1;
    if (!(at >= 0 && at <= double(limit)) || at != std::floor(at))
        throw InputError(ZoneLabel(zone, index) + " has no corner " + edit["k"].as<std::string>());
    if (kind == "corner-add")
        points.insert(points.begin() + std::ptrdiff_t(at), WorldPoint{edit["x"].as<double>(), edit["y"].as<double>()});
    else
        points.erase(points.begin() + std::ptrdiff_t(at));
    return AsShape(index, points);
}

val Rotate(const val& edit, Document& document) {
    const std::size_t index = IndexOf(edit, document.file.zones.size());
    const Zone& zone = document.file.zones[index];
    if (zone.shape == Zone::Shape::Circle) {
        val out = val::object();
        out.set("inverse", EditWith("name", index));
        out["inverse"].set("value", zone.name);
        out.set("changed", val::array());
        out.set("dirty", val::array());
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
    const double turn = edit["degrees"].as<double>() * std::numbers::pi / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    for (WorldPoint& p : points)
        p = {Exact(cx + (p.x - cx) * c - (p.y - cy) * s), Exact(cy + (p.x - cx) * s + (p.y - cy) * c)};
    return AsShape(index, points);
}

// Several edits made as one, in order, for a gesture on many zones (move,
// delete, rule, paste, duplicate): all are made or, at the first refused,
// none, and the refusal is that edit's. Its inverse is the group of the
// inverses, last first.
val Group(const val& edit, Document&) {
    const val edits = edit["edits"];
    const auto count = edits["length"].as<std::size_t>();
    std::vector<val> inverses;
    val changed = val::array();
    bool all = false, whole = false, any = false;
    Box dirty;
    for (std::size_t i = 0; i < count; ++i) {
        val done = apply(edits[i]);
        if (!done["error"].isUndefined()) {
            for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) apply(*back);
            return done;
        }
        inverses.push_back(done["inverse"]);
        if (done["changed"].isString()) all = true;
        if (!all) changed = changed.call<val>("concat", done["changed"]);
        const val part = done["dirty"];
        if (part.isNull())
            whole = true;
        else if (part["length"].as<int>() == 4) {
            const Box box{part[0].as<double>(), part[1].as<double>(), part[2].as<double>(), part[3].as<double>()};
            dirty = any ? Box{std::min(dirty.x0, box.x0), std::min(dirty.y0, box.y0), std::max(dirty.x1, box.x1),
                              std::max(dirty.y1, box.y1)}
                        : box;
            any = true;
        }
    }
    val inverse = val::object();
    inverse.set("kind", std::string("group"));
    val list = val::array();
    for (auto back = inverses.rbegin(); back != inverses.rend(); ++back) list.call<void>("push", *back);
    inverse.set("edits", list);
    val out = val::object();
    out.set("inverse", inverse);
    out.set("changed", all ? val("all") : changed);
    out.set("dirty", whole ? val::null() : any ? BoxValue(dirty) : val::array());
    return out;
}

// What part of the view an edit may change: the box of its zone as it was,
// as it becomes, or both; none (a name shows nowhere on the view); the whole
// view; or what the kind answers itself.
enum class Changes { NewZone, OldZone, Zone, Nothing, Whole, Own };

// Every kind of edit, once.
struct EditKind {
    const char* name;
    val (*make)(const val& edit, Document& document);
    Changes changes;
};
constexpr EditKind kEditKinds[] = {
    {"insert", Insert, Changes::NewZone},
    {"remove", Remove, Changes::OldZone},
    {"shape", Reshape, Changes::Zone},
    {"name", Name, Changes::Nothing},
    {"rule", SetRule, Changes::Zone},
    {"move", Move, Changes::Zone},
    {"point", Point, Changes::Zone},
    {"size", Size, Changes::Whole},
    {"open", Open, Changes::Whole},
    {"group", Group, Changes::Own},
    {"corner-add", CornerAddOrRemove, Changes::Own},
    {"corner-remove", CornerAddOrRemove, Changes::Own},
    {"rotate", Rotate, Changes::Own},
};

}  // namespace

val apply(const val& edit) {
    Document& document = TheEditor().document;
    const std::string kind = edit["kind"].isString() ? edit["kind"].as<std::string>() : std::string();
    const EditKind* found = nullptr;
    for (const EditKind& each : kEditKinds)
        if (kind == each.name) found = &each;
    try {
        if (!found) throw InputError("no edit of kind " + edit["kind"].as<std::string>());
        if (found->changes == Changes::Own) return found->make(edit, document);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
    const Changes changes = found->changes;
    const bool oneZone = changes != Changes::Whole;
    Box dirty;
    bool any = false;
    std::size_t index = 0;
    const ZoneFile& file = document.file;
    if (oneZone && edit["index"].isNumber()) {
        const double at = edit["index"].as<double>();
        index = at >= 0 ? std::size_t(at) : 0;
        if (changes != Changes::NewZone && index < file.zones.size())
            AddFolded(dirty, any, BoxOf(file.zones[index]), file.width, file.height);
    }
    val out = val::object();
    try {
        out.set("inverse", found->make(edit, document));
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
    document.BoxesChanged();
    const bool many = changes == Changes::NewZone || changes == Changes::OldZone || changes == Changes::Whole;
    val changed = val::array();
    if (!many) changed.call<void>("push", double(index));
    out.set("changed", many ? val("all") : changed);
    if (!oneZone) {
        out.set("dirty", val::null());
        return out;
    }
    if (changes != Changes::OldZone && index < file.zones.size())
        AddFolded(dirty, any, BoxOf(file.zones[index]), file.width, file.height);
    if (changes == Changes::Nothing) any = false;
    out.set("dirty", any ? BoxValue(dirty) : val::array());
    return out;
}

val open(const std::string& bytes, const std::string& name) {
    Document& document = TheEditor().document;
    document.BoxesChanged();
    try {
        val out = val::object();
        out.set("inverse", OpenFile(bytes, name, document));
        return out;
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

}  // namespace fendrake::editor
