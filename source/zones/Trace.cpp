// Outlines are walked along pixel edges with the area on the right, one unit
// edge at a time, turning towards the area wherever a pixel of it lies ahead:
// so pixels that touch at a corner share one outline, as they share a zone.
// Each directed edge between a pixel of the area and one outside it lies on
// exactly one outline, and every outline is found from its first edge in
// reading order, so the work grows with the pixels and the outlines' length.
//
// Whether a pixel centre is inside a polygon, under the even-odd rule, is the
// parity of the vertical edges on its right that span its height: a centre
// lies on no pixel edge, so it is never on the polygon itself. The vertical
// edges of the outlines of an area are exactly where the area begins and ends
// along each row, and a bridge's, walked there and back, cancel in pairs.
// That staircase is the last resort: the outlines become polygons of the
// fewest corners (FewestCorners.h), each checked against its pixels.

#include "Trace.h"

#include "DrawnShapes.h"
#include "FewestCorners.h"
#include "MaskRules.h"
#include "Survey.h"
#include "Zones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fendrake::zones {
namespace {

constexpr int kRules = 2;  // own-half (blue), other-half (red)
constexpr std::uint8_t kRuleBits[kRules] = {RuleSet(Rule::OwnHalf), RuleSet(Rule::OtherHalf)};
// A cell's flag that the edge along its top has been walked, for each rule.
constexpr int kWalkedShift = 2;

// Directions along pixel edges, turning clockwise on the picture (rows down).
enum Direction { kRight, kDown, kLeft, kUp };
constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};

using Corner = PixelCorner;  // a pixel edge: column x is between pixels x - 1 and x

// The background's colours are counted in a map while there are few, as in
// every mask painted by hand, and past that in a table of a count for every colour.
constexpr std::size_t kMappedColours = std::size_t(1) << 16;
constexpr std::uint64_t kColourTableBytes = std::uint64_t(sizeof(std::uint32_t)) << 24;
// The most that counting them takes: a full map, its nodes and buckets, and the table.
constexpr std::uint64_t kBackgroundBytes = kColourTableBytes + kMappedColours * 64;

// How often each colour, alpha aside, stands in the pixels that mark nothing,
// in kBackgroundBytes at most however many colours there are.
class Colours {
public:
    void AddRow(const std::uint32_t* row, int width) {
        // Counted a run of one colour at a time: a mask has long runs.
        for (int c = 0; c < width;) {
            const std::uint32_t colour = row[c] & 0xFFFFFFu;
            int end = c + 1;
            while (end < width && (row[end] & 0xFFFFFFu) == colour) ++end;
            if (RulesOf(colour) == 0) Add(colour, std::uint32_t(end - c));
            c = end;
        }
    }
    // The most common, the lowest of equally common ones; the default
    // background when every pixel marks something.
    std::array<int, 3> Background() const {
        std::uint32_t best = 0, bestCount = 0;
        const auto consider = [&](std::uint32_t colour, std::uint32_t count) {
            if (count > bestCount || (count == bestCount && colour < best)) best = colour, bestCount = count;
        };
        for (const auto& [colour, count] : mapped_) consider(colour, count);
        for (std::uint32_t colour = 0; colour < table_.size(); ++colour) consider(colour, table_[colour]);
        if (bestCount == 0) return {kDefaultBackground[0], kDefaultBackground[1], kDefaultBackground[2]};
        return {int(RedOf(best)), int((best >> 8) & 0xFFu), int(BlueOf(best))};
    }

private:
    void Add(std::uint32_t colour, std::uint32_t count) {
        if (!table_.empty()) {
            table_[colour] += count;
        } else if (mapped_[colour] += count; mapped_.size() > kMappedColours) {
            table_.assign(std::size_t(1) << 24, 0);
            for (const auto& [known, counted] : mapped_) table_[known] = counted;
            mapped_ = {};
        }
    }

    std::unordered_map<std::uint32_t, std::uint32_t> mapped_;
    std::vector<std::uint32_t> table_;
};

// The rules of every pixel, with a border of unmarked pixels all round, and
// which edges have been walked.
class Cells {
public:
    // The picture's colours are counted on the way, each row read while it is at hand.
    Cells(const PixelRows& rows, Colours& colours)
        : width_(rows.width),
          height_(rows.height),
          stride_(std::size_t(rows.width) + 2),
          cells_(stride_ * (std::size_t(rows.height) + 2), 0) {
        for (int r = 0; r < height_; ++r) {
            const std::uint32_t* in = RowOf(rows, r);
            colours.AddRow(in, width_);
            std::uint8_t* out = &cells_[Index(0, r)];
            std::uint8_t before = 0;
            for (int c = 0; c < width_; ++c) {
                const std::uint8_t rules = RulesOf(in[c]);
                out[c] = rules;
                // A run of a rule begins where the pixel before lacks it.
                runs_ += std::uint64_t(std::popcount(unsigned(rules & ~before)));
                before = rules;
            }
        }
    }

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // Runs of marked pixels along the rows, of either rule.
    std::uint64_t Runs() const noexcept { return runs_; }
    // Pixel (c, r) for c in [-1, width], r in [-1, height].
    std::size_t Index(int c, int r) const noexcept { return std::size_t(r + 1) * stride_ + std::size_t(c + 1); }
    bool Has(int c, int r, std::uint8_t bit) const noexcept { return (cells_[Index(c, r)] & bit) != 0; }
    const std::uint8_t* Row(int r) const noexcept { return &cells_[Index(0, r)]; }
    // The edge along the top of pixel (c, r), r up to height.
    void MarkWalked(int c, int r, std::uint8_t bit) noexcept {
        cells_[Index(c, r)] |= std::uint8_t(bit << kWalkedShift);
    }

private:
    int width_;
    int height_;
    std::size_t stride_;
    std::vector<std::uint8_t> cells_;
    std::uint64_t runs_ = 0;
};

// Connected areas of one rule, corners touching, found as runs along rows.
class Areas {
public:
    Areas(const Cells& cells, std::uint8_t bit) : rowRuns_(std::size_t(cells.Height()) + 1, 0) {
        std::vector<int> parent;
        for (int r = 0; r < cells.Height(); ++r) {
            const std::uint8_t* row = cells.Row(r);
            const std::size_t above = rowRuns_[std::size_t(r == 0 ? 0 : r - 1)], here = runs_.size();
            std::size_t touching = above;
            for (int c = 0; c < cells.Width();) {
                if (!(row[c] & bit)) {
                    ++c;
                    continue;
                }
                const int first = c;
                while (c < cells.Width() && (row[c] & bit)) ++c;
                const int id = int(runs_.size());
                runs_.push_back({first, c});
                parent.push_back(id);
                // Runs of the row above that touch [first, c), corners included.
                if (r > 0) {
                    while (touching < here && runs_[touching].end < first) ++touching;
                    for (std::size_t j = touching; j < here && runs_[j].first <= c; ++j) Join(parent, id, int(j));
                }
            }
            rowRuns_[std::size_t(r) + 1] = runs_.size();
        }
        // Areas numbered in reading order of their first pixels.
        area_.resize(runs_.size());
        std::vector<int> number(runs_.size(), -1);
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const int root = Find(parent, int(i));
            if (number[std::size_t(root)] < 0) {
                number[std::size_t(root)] = int(pixels_.size());
                pixels_.push_back(0);
            }
            area_[i] = number[std::size_t(root)];
            pixels_[std::size_t(area_[i])] += std::uint64_t(runs_[i].end - runs_[i].first);
        }
    }

    std::size_t Count() const noexcept { return pixels_.size(); }
    std::uint64_t Pixels(int area) const noexcept { return pixels_[std::size_t(area)]; }
    // The area of marked pixel (c, r).
    int AreaOf(int c, int r) const noexcept {
        const auto begin = runs_.begin() + std::ptrdiff_t(rowRuns_[std::size_t(r)]);
        const auto end = runs_.begin() + std::ptrdiff_t(rowRuns_[std::size_t(r) + 1]);
        const auto run = std::upper_bound(begin, end, c, [](int x, const Run& run) { return x < run.first; }) - 1;
        return area_[std::size_t(run - runs_.begin())];
    }

private:
    struct Run {
        int first;
        int end;
    };
    static int Find(std::vector<int>& parent, int id) noexcept {
        while (parent[std::size_t(id)] != id)
            id = parent[std::size_t(id)] = parent[std::size_t(parent[std::size_t(id)])];
        return id;
    }
    static void Join(std::vector<int>& parent, int a, int b) noexcept {
        a = Find(parent, a);
        b = Find(parent, b);
        if (a != b) parent[std::size_t(std::max(a, b))] = std::min(a, b);
    }

    std::vector<Run> runs_;
    std::vector<std::size_t> rowRuns_;  // row r's runs are [rowRuns_[r], rowRuns_[r + 1])
    std::vector<int> area_;             // of each run
    std::vector<std::uint64_t> pixels_;
};

// One outline: its corners, in order from `first`, its top-left corner (the
// walk of an area's outer outline begins there, and that of a hole reaches it
// first).
struct Outline {
    int area = 0;
    Corner first;
    std::size_t count = 0;   // corners
    std::size_t offset = 0;  // of the corners after `first`, in the rule's corners
};

// The memory a trace takes, counted before it is taken. Each run of marked
// pixels (of one rule, along a row) is given the most it can come to: its
// share of its area's runs and their union, the two outlines at most that
// begin along its top and bottom edges, their four corners at most, and the
// loops, lines and points its zone is made of; vectors at twice their length,
// as vectors grow. The zones file's text and the band of pixels a zone is
// checked in come beside it.
struct TraceMemory {
    static constexpr std::uint64_t kRunAreas = 2 * (2 * sizeof(int) + 3 * sizeof(int) + sizeof(std::uint64_t));
    static constexpr std::uint64_t kRunOutlines = 2 * 2 * sizeof(Outline);
    static constexpr std::uint64_t kCornersPerRun = 4;
    static constexpr std::uint64_t kZoneBytesPerCorner = 160;
    static constexpr std::uint64_t kRunBytes =
        kRunAreas + kRunOutlines + kCornersPerRun * (2 * sizeof(Corner) + kZoneBytesPerCorner);
    static constexpr std::uint64_t kZonesBytes = 4 * kZonesFileBytes;

    std::uint64_t picture = 0;     // the decoded picture, held by the caller
    std::uint64_t raster = 0;      // the working raster of a stretched picture
    std::uint64_t background = 0;  // while the background colour is found, as the cells are made
    std::uint64_t cells = 0;
    std::uint64_t runs = 0;  // once counted

    std::uint64_t Work() const noexcept { return cells + runs * kRunBytes + (runs > 0 ? kZonesBytes : 0); }
    std::uint64_t Peak() const noexcept { return picture + raster + std::max(background + cells, Work()); }

    std::string Refusal(std::uint64_t budget) const {
        const auto mib = [](std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; };
        std::string why = "tracing it needs up to " + mib(Peak()) + " of memory (the decoded picture " + mib(picture);
        if (raster > 0) why += ", the raster it is stretched onto " + mib(raster);
        if (runs > 0)
            why += ", " + std::to_string(runs) + " runs of marked pixels along its rows " +
                   mib(runs * kRunBytes + kZonesBytes);
        why += "), more than the " + mib(budget) + " a trace may take, as check does";
        if (runs > 0) return why + ": dithering, noise and checkered patterns make runs by the million; clear them";
        return why + ": save the mask at " + std::to_string(kMaskWidth) + " by " + std::to_string(kMaskHeight) +
               " pixels or smaller";
    }
};

// The direction the outline takes at vertex (x, y), arriving in direction d
// with the area on its right: towards the area wherever a pixel of it lies ahead.
int NextDirection(const Cells& cells, int x, int y, int d, std::uint8_t bit) noexcept {
    // The pixels ahead, on the left and on the right of the way.
    bool aheadLeft = false, aheadRight = false;
    switch (d) {
    case kRight: aheadLeft = cells.Has(x, y - 1, bit), aheadRight = cells.Has(x, y, bit); break;
    case kDown: aheadLeft = cells.Has(x, y, bit), aheadRight = cells.Has(x - 1, y, bit); break;
    case kLeft: aheadLeft = cells.Has(x - 1, y, bit), aheadRight = cells.Has(x - 1, y - 1, bit); break;
    case kUp: aheadLeft = cells.Has(x - 1, y - 1, bit), aheadRight = cells.Has(x, y - 1, bit); break;
    }
    if (aheadLeft) return (d + 3) % 4;
    if (aheadRight) return d;
    return (d + 1) % 4;
}

// All outlines of one rule, and the corners of those kept.
class Outlines {
public:
    Outlines(Cells& cells, const Areas& areas, std::uint8_t bit, std::vector<Corner>& corners)
        : areaFirst_(areas.Count(), -1) {
        const int width = cells.Width(), height = cells.Height();
        const std::uint8_t walked = std::uint8_t(bit << kWalkedShift);
        for (int y = 0; y <= height; ++y) {
            const std::uint8_t* above = cells.Row(y - 1);
            const std::uint8_t* below = cells.Row(y);
            for (int x = 0; x < width; ++x) {
                // An edge between a pixel of the area and one outside, not yet walked.
                if ((((above[x] ^ below[x]) & bit) == 0) || (below[x] & walked)) {
                    // Most of a row is inside or outside: skip eight cells at a time.
                    while (x + 8 < width && Quiet(above + x + 1, below + x + 1, bit)) x += 8;
                    continue;
                }
                const bool areaBelow = (below[x] & bit) != 0;
                Outline outline;
                outline.area = areaBelow ? areas.AreaOf(x, y) : areas.AreaOf(x, y - 1);
                outline.offset = corners.size();
                Walk(cells, areaBelow ? Corner{x, y} : Corner{x + 1, y}, areaBelow ? kRight : kLeft, bit, outline,
                     corners);
                if (areaFirst_[std::size_t(outline.area)] < 0)
                    areaFirst_[std::size_t(outline.area)] = int(list_.size());
                list_.push_back(outline);
            }
        }
    }

    const std::vector<Outline>& List() const noexcept { return list_; }
    // The first outline found of each area: the one round it.
    int FirstOf(int area) const noexcept { return areaFirst_[std::size_t(area)]; }

private:
    static bool Quiet(const std::uint8_t* above, const std::uint8_t* below, std::uint8_t bit) noexcept {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, above, 8);
        std::memcpy(&b, below, 8);
        const std::uint64_t each = 0x0101010101010101ull;
        const std::uint64_t differ = (a ^ b) & (each * bit);
        const std::uint64_t unwalked = ~(b >> kWalkedShift) & (each * bit);
        return (differ & unwalked) == 0;
    }

    static void Walk(Cells& cells, Corner start, int startDirection, std::uint8_t bit, Outline& outline,
                     std::vector<Corner>& corners) {
        int x = start.x, y = start.y, d = startDirection;
        bool firstSet = false;
        Corner last;
        do {
            if (d == kRight) cells.MarkWalked(x, y, bit);
            if (d == kLeft) cells.MarkWalked(x - 1, y, bit);
            x += kStepX[d];
            y += kStepY[d];
            const int next = NextDirection(cells, x, y, d, bit);
            if (next != d) {
                const Corner corner{x, y};
                if (!firstSet) {
                    outline.first = corner;
                    firstSet = true;
                } else {
                    corners.push_back(corner);
                }
                last = corner;
                ++outline.count;
            }
            d = next;
        } while (x != start.x || y != start.y || d != startDirection);
        // An outer outline begins at its top-left corner, which the walk meets
        // last: it is put first, so the polygon begins there.
        if (startDirection == kRight && last == start && outline.count > 1) {
            corners.pop_back();
            corners.insert(corners.begin() + std::ptrdiff_t(outline.offset), outline.first);
            outline.first = start;
        }
    }

    std::vector<Outline> list_;
    std::vector<int> areaFirst_;
};

// The points of one zone's polygon: its first outline, with every further
// outline of the area joined at the first's first corner. A point equal to
// the one before it is left out.
class Polygon {
public:
    explicit Polygon(std::vector<Corner>& points) : points_(points) {}

    void Add(Corner p) {
        if (points_.empty() || !(points_.back() == p)) points_.push_back(p);
    }
    void AddOutline(const Outline& outline, const std::vector<Corner>& corners) {
        Add(outline.first);
        for (std::size_t i = 0; i + 1 < outline.count; ++i) Add(corners[outline.offset + i]);
    }
    // Another outline, by a bridge from `anchor` across its row, then along
    // the outline's column; back along the same way after it.
    void AddBridged(Corner anchor, const Outline& outline, const std::vector<Corner>& corners) {
        const Corner bend{outline.first.x, anchor.y};
        Add(bend);
        AddOutline(outline, corners);
        Add(outline.first);
        Add(bend);
        Add(anchor);
    }

private:
    std::vector<Corner>& points_;
};

// How many times a zone's junctions are split, and the zone checked again,
// before its corners are put on the lattice.
constexpr int kJunctionsSplit = 24;
constexpr std::size_t kSplitLoops = 64;         // outlines of a zone, past which none are split
constexpr std::size_t kWrongPixelsMended = 64;  // pixels whose junctions one check splits

// World units of a lattice point of a picture of width by height.
WorldPoint WorldOf(double x, double y, int width, int height) {
    return {x * double(kMaskWidth) / double(width), y * double(kMaskHeight) / double(height)};
}

Zone PolygonZone(std::vector<WorldPoint> points, Rule rule) {
    Zone zone;
    zone.rule = rule;
    zone.shape = Zone::Shape::Polygon;
    zone.points = std::move(points);
    return zone;
}

// The area's polygon with the fewest corners that marks exactly its pixels,
// as written and read back; the staircase itself when no fewer corners pass
// the check. Corners anywhere come first, at the hundredth of a world unit
// and then as computed; then corners on the lattice, with edges through the
// area's centres and, where world units round (sizes that do not divide the
// field) and a centre on an edge may fall out, edges that keep clear of them.
std::vector<WorldPoint> FewestCornersOf(const Cells& cells, const AreaRow& inArea,
                                        const std::vector<std::vector<Corner>>& loops,
                                        const std::vector<Corner>& staircase) {
    const int width = cells.Width(), height = cells.Height();
    // Whether the polygon of these lattice points, in world units, marks the
    // area's pixels; the first pixels it moves, when it does not.
    std::vector<PixelCorner> wrong;
    wrong.reserve(kWrongPixelsMended);
    const auto exact = [&](const std::vector<LatticePoint>& points, std::vector<WorldPoint>& world, double grid) {
        world.clear();
        double x0 = points.front().x, y0 = points.front().y, x1 = x0, y1 = y0;
        for (const LatticePoint& p : points) {
            // Every corner in the quarter that the mask covers, where folding
            // leaves the polygon alone: a line beyond the picture's edge keeps
            // no centre out, and is drawn along the edge instead.
            WorldPoint w = WorldOf(std::max(p.x, 0.0), std::max(p.y, 0.0), width, height);
            if (grid > 0.0) w = {std::round(w.x * grid) / grid, std::round(w.y * grid) / grid};
            world.push_back(w);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        const Corner low{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1};
        const Corner high{int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1};
        return MarksExactly(PolygonZone(world, Rule::OwnHalf), width, height, low, high, inArea, &wrong);
    };
    std::vector<WorldPoint> world;
    std::vector<FreeLines> free;
    for (const std::vector<Corner>& loop : loops) free.emplace_back(loop);
    // The junction nearest each pixel that a corner moves is split, those of
    // the first pixels found at once. Each check draws the whole polygon, so
    // a sieve of holes is checked once before it takes corners on the lattice.
    const int attempts = loops.size() <= kSplitLoops ? kJunctionsSplit : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<std::vector<LatticePoint>> corners;
        for (const FreeLines& lines : free) corners.push_back(lines.Corners());
        const std::vector<LatticePoint> freePoints = BridgedFreeLoops(corners);
        if (freePoints.size() >= staircase.size()) break;
        for (const double grid : {100.0, 0.0})
            if (exact(freePoints, world, grid)) return world;
        // Found for every pixel before any is split, so that two pixels by one junction split it alone.
        std::vector<std::pair<FreeLines*, std::size_t>> nearest;
        for (const PixelCorner& pixel : wrong) {
            FreeLines* lines = nullptr;
            std::size_t junction = 0;
            double distance = std::numeric_limits<double>::infinity();
            for (FreeLines& each : free) {
                std::size_t t = 0;
                const double d = each.Nearest(pixel.x + 0.5, pixel.y + 0.5, t);
                if (d < distance) distance = d, lines = &each, junction = t;
            }
            if (lines != nullptr) nearest.emplace_back(lines, junction);
        }
        if (nearest.empty()) break;
        for (const auto& [lines, junction] : nearest) lines->Split(junction);
    }
    for (const CentresOnEdges centres : {CentresOnEdges::Allowed, CentresOnEdges::Forbidden}) {
        std::vector<std::vector<Corner>> fewest;
        for (const std::vector<Corner>& loop : loops) fewest.push_back(FewestCorners(loop, centres));
        const std::vector<Corner> points = BridgedLoops(fewest);
        if (points.size() >= staircase.size()) break;
        std::vector<LatticePoint> lattice;
        for (const Corner& p : points) lattice.push_back({double(p.x), double(p.y)});
        if (exact(lattice, world, 0.0)) return world;
    }
    world.clear();
    for (const Corner& p : staircase) world.push_back(WorldOf(p.x, p.y, width, height));
    return world;
}

// Which pixels of a row are those of one area of a rule.
AreaRow AreaRowOf(const Cells& cells, const Areas& areas, int area, std::uint8_t bit) {
    return [&cells, &areas, area, bit](int row, int first, int end, std::vector<char>& out) {
        out.assign(std::size_t(end - first), 0);
        const std::uint8_t* cellsRow = cells.Row(row);
        for (int c = first; c < end;) {
            if (!(cellsRow[c] & bit)) {
                ++c;
                continue;
            }
            int runEnd = c;
            while (runEnd < end && (cellsRow[runEnd] & bit)) ++runEnd;
            if (areas.AreaOf(c, row) == area) std::fill(out.begin() + (c - first), out.begin() + (runEnd - first), 1);
            c = runEnd;
        }
    };
}

// The zone a person would have drawn for an area: a rect or a circle where
// one of them marks exactly its pixels (an area with no hole), else the
// polygon of the fewest corners.
Zone ZoneOf(const Cells& cells, const Areas& areas, int area, std::uint8_t bit,
            const std::vector<std::vector<Corner>>& loops, const std::vector<Corner>& staircase) {
    const AreaRow inArea = AreaRowOf(cells, areas, area, bit);
    if (loops.size() == 1) {
        TracedArea traced{cells.Width(), cells.Height(), loops[0][0], loops[0][0], areas.Pixels(area), inArea};
        for (const Corner& p : loops[0]) {
            traced.low = {std::min(traced.low.x, p.x), std::min(traced.low.y, p.y)};
            traced.high = {std::max(traced.high.x, p.x), std::max(traced.high.y, p.y)};
        }
        if (std::optional<Zone> drawn = DrawnShapeOf(traced)) return *drawn;
    }
    return PolygonZone(FewestCornersOf(cells, inArea, loops, staircase), Rule::OwnHalf);
}

// An outline's corners in walk order from its first.
std::vector<Corner> LoopOf(const Outline& outline, const std::vector<Corner>& corners) {
    std::vector<Corner> loop{outline.first};
    loop.insert(loop.end(), corners.begin() + std::ptrdiff_t(outline.offset),
                corners.begin() + std::ptrdiff_t(outline.offset + outline.count - 1));
    return loop;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// `least` stands before counts of points that are only the least the zones could take.
std::string RefusalOf(const TracedMask& traced, const std::string& least = "") {
    // Past the zones alone, no zone is made, and the points are not known.
    const bool made = traced.ownHalfZones + traced.otherHalfZones + traced.bothZones <= 2 * kMaxZones;
    std::string why = "tracing needs " + Plural(traced.Zones(), "zone", "zones") + " (" +
                      std::to_string(traced.ownHalfZones) + " own-half, " + std::to_string(traced.otherHalfZones) +
                      " other-half" + (traced.bothZones > 0 ? ", " + std::to_string(traced.bothZones) + " both" : "") +
                      ")";
    if (made && traced.points > 0) why += " and " + least + Plural(traced.points, "polygon point", "polygon points");
    if (traced.textBytes > 0) why += " in " + std::to_string(traced.textBytes) + " bytes of text";
    why += ", more than a zones file may hold (" + std::to_string(kMaxZones) + " zones, " +
           std::to_string(kMaxVertices) + " polygon points, " + std::to_string(kZonesFileBytes >> 20) + " MiB)";
    std::string causes;
    if (traced.specks > 0)
        causes += "; " + Plural(traced.specks, "zone is a speck", "zones are specks") + " of at most " +
                  std::to_string(kSpeckPictureCells) + " pixels (dithering or stray clicks, as check lists them)";
    if (traced.bridges > 0)
        causes +=
            "; " +
            Plural(traced.bridges, "hole or corner-joined outline takes", "holes or corner-joined outlines take") +
            " a bridge of up to 4 points";
    if (made && traced.largestPoints > 0)
        causes += "; the largest zone alone takes " + least + Plural(traced.largestPoints, "point", "points") +
                  " with its edges as long as the pixels allow (a dithered or ragged edge takes one at nearly every "
                  "step)";
    return why + causes + ": remove the specks and smooth the edges, or save the mask at a smaller size";
}

}  // namespace

TracedMask TraceMask(const PixelRows& picture, std::uint64_t budget) {
    TracedMask traced;
    if (picture.width <= 0 || picture.height <= 0) {
        traced.refusal = "the picture has no pixels";
        return traced;
    }
    // A picture larger than the raster is seen by the plug-in only as the raster.
    const bool stretched = picture.width > kMaskWidth || picture.height > kMaskHeight;
    TraceMemory memory;
    memory.picture = std::uint64_t(picture.width) * std::uint64_t(picture.height) * sizeof(std::uint32_t);
    memory.raster = stretched ? std::uint64_t(kMaskWidth) * kMaskHeight * sizeof(std::uint32_t) : 0;
    const int width = stretched ? kMaskWidth : picture.width, height = stretched ? kMaskHeight : picture.height;
    memory.cells = (std::uint64_t(width) + 2) * (std::uint64_t(height) + 2);
    // A picture of few pixels has no more colours, and never needs the table.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    memory.background = pixels <= kMappedColours ? pixels * 64 : kBackgroundBytes;
    if (memory.Peak() > budget) {
        traced.refusal = memory.Refusal(budget);
        return traced;
    }
    std::optional<StretchedRaster> raster;
    PixelRows rows = picture;
    if (stretched) rows = raster.emplace(picture).Rows();
    traced.stretched = stretched;
    traced.width = rows.width;
    traced.height = rows.height;
    std::array<int, 3> background{};
    Cells cells = [&] {
        Colours colours;
        Cells made(rows, colours);
        background = colours.Background();
        return made;
    }();
    memory.runs = cells.Runs();
    if (memory.Peak() > budget) {
        traced.refusal = memory.Refusal(budget);
        return traced;
    }
    std::vector<Areas> areas;
    for (const std::uint8_t bit : kRuleBits) areas.emplace_back(cells, bit);
    traced.ownHalfZones = areas[0].Count();
    traced.otherHalfZones = areas[1].Count();
    for (int k = 0; k < kRules; ++k)
        for (std::size_t area = 0; area < areas[std::size_t(k)].Count(); ++area)
            if (areas[std::size_t(k)].Pixels(int(area)) <= std::uint64_t(kSpeckPictureCells)) ++traced.specks;
    // Areas of both rules can still become one zone each; beyond that the
    // limit is passed whatever the zones become.
    if (traced.ownHalfZones + traced.otherHalfZones > 2 * kMaxZones) {
        traced.refusal = RefusalOf(traced);
        return traced;
    }

    std::vector<Zone> zones[kRules];
    std::vector<Corner> corners[kRules];
    std::optional<Outlines> outlines[kRules];
    std::vector<std::vector<int>> further[kRules];  // the outlines of each area after its first, in the order found
    for (int k = 0; k < kRules; ++k) {
        outlines[k].emplace(cells, areas[std::size_t(k)], kRuleBits[k], corners[k]);
        further[k].resize(areas[std::size_t(k)].Count());
        for (std::size_t i = 0; i < outlines[k]->List().size(); ++i) {
            const int area = outlines[k]->List()[i].area;
            if (outlines[k]->FirstOf(area) != int(i)) further[k][std::size_t(area)].push_back(int(i));
        }
        // An area of several outlines is a polygon of three corners at least
        // for each, and two more for each bridge: past the limit on those
        // alone, no zone need be made.
        for (const std::vector<int>& more : further[k]) {
            traced.bridges += more.size();
            const std::size_t least = more.empty() ? 0 : 5 * (more.size() + 1) - 2;
            traced.points += least;
            traced.largestPoints = std::max(traced.largestPoints, least);
        }
    }
    if (traced.points > kMaxVertices) {
        traced.refusal = RefusalOf(traced, "at least ");
        return traced;
    }
    for (int k = 0; k < kRules; ++k) {
        for (std::size_t area = 0; area < further[k].size(); ++area) {
            const std::vector<Outline>& list = outlines[k]->List();
            const Outline& outer = list[std::size_t(outlines[k]->FirstOf(int(area)))];
            std::vector<Corner> staircase;
            Polygon polygon(staircase);
            polygon.Add(outer.first);
            for (const int i : further[k][area]) polygon.AddBridged(outer.first, list[std::size_t(i)], corners[k]);
            polygon.AddOutline(outer, corners[k]);
            std::vector<std::vector<Corner>> loops{LoopOf(outer, corners[k])};
            for (const int i : further[k][area]) loops.push_back(LoopOf(list[std::size_t(i)], corners[k]));
            zones[k].push_back(ZoneOf(cells, areas[std::size_t(k)], int(area), kRuleBits[k], loops, staircase));
        }
    }

    ZoneFile file;
    file.comment =
        "\"Traced from a mask: one zone per connected area of a rule, a rect or a circle where one marks it exactly, "
        "else a polygon whose edges are as long as the pixel centres allow; holes are joined to their outline by "
        "bridges of zero width\"";
    file.width = traced.width;
    file.height = traced.height;
    std::copy(background.begin(), background.end(), file.background);
    // An other-half area with the very pixels of an own-half one has the very
    // same zone, each outline walked alike: one zone of both rules. The first
    // point of an area's zone is its top-left pixel's, or its shape's, one area's alone.
    const auto key = [](const Zone& zone) {
        return std::hash<double>{}(zone.points.front().x) * 31 + std::hash<double>{}(zone.points.front().y);
    };
    const auto same = [](const Zone& a, const Zone& b) {
        return a.shape == b.shape && a.radius == b.radius &&
               std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                          [](const WorldPoint& p, const WorldPoint& q) { return p.x == q.x && p.y == q.y; });
    };
    std::unordered_map<std::uint64_t, std::size_t> ownHalfAt;
    for (std::size_t i = 0; i < zones[0].size(); ++i) ownHalfAt.emplace(key(zones[0][i]), i);
    std::vector<bool> isBoth(zones[0].size(), false);
    traced.points = 0;
    traced.largestPoints = 0;
    for (int k = 0; k < kRules; ++k)
        for (Zone& zone : zones[k]) {
            if (k == 1) {
                const auto own = ownHalfAt.find(key(zone));
                if (own != ownHalfAt.end() && !isBoth[own->second] && same(file.zones[own->second], zone)) {
                    isBoth[own->second] = true;
                    continue;
                }
            }
            if (zone.shape == Zone::Shape::Polygon) {
                traced.points += zone.points.size();
                traced.largestPoints = std::max(traced.largestPoints, zone.points.size());
            }
            zone.rule = k == 0 ? Rule::OwnHalf : Rule::OtherHalf;
            file.zones.push_back(std::move(zone));
        }
    for (std::size_t i = 0; i < isBoth.size(); ++i)
        if (isBoth[i]) {
            file.zones[i].rule = Rule::Both;
            ++traced.bothZones;
            --traced.ownHalfZones;
            --traced.otherHalfZones;
        }
    if (traced.Zones() > kMaxZones || traced.points > kMaxVertices) {
        traced.refusal = RefusalOf(traced);
        return traced;
    }
    std::string& text = traced.text;
    text = ZonesText(file);
    traced.textBytes = text.size();
    if (traced.textBytes > kZonesFileBytes) {
        traced.refusal = RefusalOf(traced);
        traced.text.clear();
    }
    return traced;
}

}  // namespace fendrake::zones
