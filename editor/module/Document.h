// The document: the zones file being drawn, its name and its zones' boxes.
// Every change to it is an edit (see Apply) that is checked by the reader's
// own rules, on the zones it changes only, before it is made, and that gives
// back the edit that undoes it.

#pragma once

#include "MaskRules.h"
#include "Outcome.h"
#include "Simplify.h"
#include "Zones.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fendrake::editor {

// The name a zones file gets when the player has given none.
inline constexpr const char* kZonesFileName = "zones.json";

// Positions are kept to 1/kPositionSteps of a world unit, the mouse's as the
// page rounds them and a turned zone's corners: such numbers add and subtract
// without rounding, so that undoing a move restores every bit.
inline constexpr double kPositionSteps = 64;

// A zone's bounding box in world units, as drawn (not folded).
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box BoxOf(const zones::Zone& zone) noexcept;

// "rect", "circle" or "polygon".
const char* ShapeName(zones::Zone::Shape shape) noexcept;
// A zone's numbers as an edit gives them: x, y of each point, then a circle's radius.
std::vector<double> CoordinatesOf(const zones::Zone& zone);

// Grows `into` by a box folded onto the shared quarter (X, Y >= 0), widened
// by one picture pixel and one mask pixel each way for a picture of
// width by height: every display pixel whose picture pixel a zone in the box
// may mark lies in the result or one of its three mirror images.
void AddFolded(Box& into, bool& any, const Box& box, int width, int height) noexcept;
// The span [low, high] folded onto the quarter's side (|v|).
std::pair<double, double> Folded(double low, double high) noexcept;

struct Document {
    zones::ZoneFile file = [] {
        zones::ZoneFile zones;
        zones.width = kMaskWidth;
        zones.height = kMaskHeight;
        return zones;
    }();
    std::string name = kZonesFileName;

    // The boxes of the zones, kept beside them so that a hit test looks at a
    // zone's points only when the point lies in its box; made again after an edit.
    const std::vector<Box>& Boxes();
    void BoxesChanged() noexcept { boxesStale_ = true; }

private:
    std::vector<Box> boxes_;
    bool boxesStale_ = true;
};

// One edit as the page gives it: its kind and the fields that kind reads
// (see kEditKinds in Document.cpp); a field the page left out is empty, and
// the kind reads it as a number that is not one, or as empty text.
struct Edit {
    std::string kind;
    std::optional<double> index;
    std::optional<std::string> value;  // a name's, a rule's
    std::optional<std::string> text;   // an inserted zone's, an opened file's
    std::optional<std::string> name;   // an opened file's
    std::optional<std::string> shape;
    std::optional<std::vector<double>> coords;
    std::optional<double> dx, dy, k, x, y, width, height, degrees;
    std::optional<double> tolerance;  // a simplify's, in picture pixels; none is 0
    // A shape typed into a box, not drawn: one that would mark no pixel is
    // refused at once, in Save BMP's words, rather than found at the save.
    bool typed = false;
    std::vector<Edit> edits;  // a group's
};

// What an edit did: the edit that undoes it, the zones it changed and the part
// of the view that may show otherwise; or its refusal, in build's words, with
// the document unchanged.
struct Applied {
    std::optional<std::string> error;
    Edit inverse;
    bool allChanged = false;           // any zone may have changed, or moved in the list
    std::vector<std::size_t> changed;  // otherwise the indices of those that did
    bool wholeView = false;            // the whole view may show otherwise
    // Otherwise the quarter's box whose display pixels, in it and its mirror
    // images, may show otherwise; none when no pixel may.
    std::optional<Box> dirty;
};

// Opens a zones file: its bytes as read from disk, so that text that is not
// UTF-8 is refused by the reader as build refuses it. Gives the inverse or the error.
Applied OpenDocument(const std::string& bytes, const std::string& name);

// Applies one edit to the document when the reader's rules allow it, checking
// only the zones it changes.
Applied Apply(const Edit& edit);

// What a "simplify" edit would make of its zone, the document unchanged: the
// zone, its corners and the pixels that change, in words; or the edit's refusal.
Outcome<zones::SimplifiedZone> SimplifyOf(const Edit& edit);

}  // namespace fendrake::editor
