/*
 * Finds the marked zones of a raster and the painting faults in it, measures how a picture is
 * stretched along one axis, and turns a survey into JSON. SurveyRaster walks the rows once,
 * storing a byte of flags per pixel and cutting marked pixels into horizontal runs, which a
 * union-find joins into zones. NearMisses then works on the same flags, adding bits of its own,
 * but only if some channel came close to 255. Limits meant in picture pixels are first scaled to
 * raster pixels by the stretch factors.
 */
#include "Survey.h"

#include "MaskRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fendrake::mask_tool {
namespace {
// The survey's per-pixel flags.
constexpr std::uint8_t kBlueMarked = 1;
// Each red flag is the blue one shifted left by one. The loops rely on this when they shift a blue
// flag by the channel, 0 for blue and 1 for red, so the pairs must stay adjacent.
constexpr std::uint8_t kRedMarked = 2;
constexpr std::uint8_t kBlueAlmost = 4;  // blue at 240 to 254
constexpr std::uint8_t kRedAlmost = 8;
constexpr std::uint8_t kBlueNearAcross = 16;                  // blue 255 within reach along the row
[[maybe_unused]] constexpr std::uint8_t kRedNearAcross = 32;  // reached by shifting the blue flag
constexpr std::uint8_t kBlueNearAbove = 64;                   // a kBlueNearAcross pixel within reach above
[[maybe_unused]] constexpr std::uint8_t kRedNearAbove = 128;
// The two bits together also serve as a run's rule: 1 blue, 2 red, 3 both.
constexpr std::uint8_t kMarkedBits = kBlueMarked | kRedMarked;

const std::uint32_t* RowOf(const PixelRows& rows, int row) noexcept {
    // The stride counts bytes, so the step is taken on a byte pointer.
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(rows.pixels) +
                                                  std::ptrdiff_t(row) * rows.stride);
}

// A run of pixels of one rule along a row, repeated over rows [y0, y1) while
// the rows below are copies of it (as a stretch makes them).
struct Run {
    // Sixteen bits hold the exclusive ends too, so neither side of a raster may exceed 65535.
    std::uint16_t x0, x1;  // [x0, x1)
    std::uint16_t y0, y1;
    std::uint8_t rule;  // the marked bits
};

// The runs with a union-find over them. An id indexes both vectors, and a run whose parent is
// itself is the root of its component.
class RunSet {
public:
    int Add(int x0, int x1, int y, std::uint8_t rule) {
        runs_.push_back({std::uint16_t(x0), std::uint16_t(x1), std::uint16_t(y), std::uint16_t(y + 1), rule});
        parent_.push_back(int(parent_.size()));
        return int(parent_.size()) - 1;
    }
    // Moves only the lower edge, so y has to be the row right after the run's last one.
    void Extend(int id, int y) noexcept { runs_[std::size_t(id)].y1 = std::uint16_t(y + 1); }
    // Halves the path while climbing: with parents 3 to 2 to 1 to 0, Find(3) points 3 at 1, steps
    // there and reaches 0.
    int Find(int id) noexcept {
        while (parent_[std::size_t(id)] != id) {
            parent_[std::size_t(id)] = parent_[std::size_t(parent_[std::size_t(id)])];
            id = parent_[std::size_t(id)];
        }
        return id;
    }
    // The smaller id becomes the root, so parents never exceed their children and no cycle can
    // form.
    void Join(int a, int b) noexcept {
        a = Find(a);
        b = Find(b);
        if (a != b) parent_[std::size_t(std::max(a, b))] = std::min(a, b);
    }
    const Run& operator[](int id) const noexcept { return runs_[std::size_t(id)]; }
    int size() const noexcept { return int(runs_.size()); }

private:
    std::vector<Run> runs_;
    std::vector<int> parent_;
};

// A run as the current row sees it, with its id in the RunSet; each row's list is ordered from
// left to right.
struct RowRun {
    int x0, x1;
    int id;
};

// Joins each run of this row with the runs of the row above that it touches,
// corners included, when they mark the same rule.
void JoinWithAbove(RunSet& set, const std::vector<RowRun>& above, const std::vector<RowRun>& here) {
    // Runs that end left of this one cannot touch later ones either, so first only moves forward.
    // Ends are exclusive, so [2, 5) above touches [5, 8) here at a corner: 5 < 5 is false and the
    // run is kept. The inner loop leaves first alone, since a wide run above may touch several
    // below.
    std::size_t first = 0;
    for (const RowRun& run : here) {
        while (first < above.size() && above[first].x1 < run.x0) ++first;
        for (std::size_t j = first; j < above.size() && above[j].x0 <= run.x1; ++j)
            if (set[above[j].id].rule == set[run.id].rule) set.Join(above[j].id, run.id);
    }
}

// Anything but the two single bits counts as Both; runs without a marked bit are not added, so 0
// does not get here.
Rule RuleOf(std::uint8_t marked) noexcept {
    return marked == kBlueMarked ? Rule::OwnHalf : marked == kRedMarked ? Rule::OtherHalf : Rule::Both;
}

// Both turn picture pixels into raster pixels, rounding up and giving at least 1: Span is 3 for a
// factor of 2.5 and 1 for 0.4.
int Reach(float factor) noexcept { return std::max(1, int(std::ceil(double(kNearMissReach) * double(factor)))); }
int Span(float factor) noexcept { return std::max(1, int(std::ceil(double(factor)))); }

// Marks the pixels with a 255 of each channel within `reach` along their row.
void MarkNearAcross(std::uint8_t* flags, int width, int reach) noexcept {
    for (int channel = 0; channel < 2; ++channel) {
        const std::uint8_t marked = std::uint8_t(kBlueMarked << channel);
        const std::uint8_t nearby = std::uint8_t(kBlueNearAcross << channel);
        // Half the limit stands for "none yet": it is far beyond reach, while x - last still fits
        // an int.
        int last = std::numeric_limits<int>::min() / 2;
        for (int x = 0; x < width; ++x) {
            if (flags[x] & marked) last = x;
            if (x - last <= reach) flags[x] |= nearby;
        }
        int next = std::numeric_limits<int>::max() / 2;
        // The second pass covers the left side. With reach 2 and a 255 at x = 5, the first pass
        // flags 5 to 7 and this one 3 to 5.
        for (int x = width - 1; x >= 0; --x) {
            if (flags[x] & marked) next = x;
            if (next - x <= reach) flags[x] |= nearby;
        }
    }
}

// Counts the pixels at 240 to 254 within (reachX, reachY) of a 255 of the same
// channel: the flags are dilated along rows, then along columns both ways.
Problem NearMisses(std::vector<std::uint8_t>& flags, int width, int height, int reachX, int reachY) {
    // Expects the marked and almost bits to be set already. Reach is a rectangle: with both
    // reaches 2, a 255 at (10, 10) flags x 8 to 12 in its row, and an almost pixel at (12, 12)
    // then finds that row 2 above.
    Problem problem{ProblemKind::NearMiss, 0, std::nullopt};
    for (int y = 0; y < height; ++y) MarkNearAcross(flags.data() + std::size_t(y) * std::size_t(width), width, reachX);

    constexpr int kFar = std::numeric_limits<int>::max() / 2;
    // Two entries per column, one for each channel, holding the latest row with a flagged pixel.
    std::vector<int> lastRow(std::size_t(width) * 2, -kFar);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* f = flags.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 2; ++channel) {
                int& last = lastRow[std::size_t(x) * 2 + std::size_t(channel)];
                if (f[x] & (kBlueNearAcross << channel)) last = y;
                // Only almost pixels keep the result, for the upward pass to combine with what
                // lies below.
                if ((f[x] & (kBlueAlmost << channel)) && y - last <= reachY)
                    f[x] |= std::uint8_t(kBlueNearAbove << channel);
            }
        }
    }
    std::vector<int> nextRow(std::size_t(width) * 2, kFar);
    for (int y = height - 1; y >= 0; --y) {
        std::uint8_t* f = flags.data() + std::size_t(y) * std::size_t(width);
        for (int x = width - 1; x >= 0; --x) {
            // One flag for both channels, so a pixel that nearly misses in blue and red counts
            // once.
            bool nearMiss = false;
            for (int channel = 0; channel < 2; ++channel) {
                int& next = nextRow[std::size_t(x) * 2 + std::size_t(channel)];
                if (f[x] & (kBlueNearAcross << channel)) next = y;
                if ((f[x] & (kBlueAlmost << channel)) && ((f[x] & (kBlueNearAbove << channel)) || next - y <= reachY))
                    nearMiss = true;
            }
            if (nearMiss) {
                ++problem.count;
                // The scan runs backwards, so the last one written is the topmost, and leftmost in
                // its row.
                problem.example = std::array<int, 2>{x, y};
            }
        }
    }
    return problem;
}

}  // namespace

// ToJson writes these words as the problem's kind, so changing one changes that output.
const char* ProblemName(ProblemKind kind) noexcept {
    switch (kind) {
    case ProblemKind::NearMiss: return "near-miss";
    case ProblemKind::Speck: return "speck";
    case ProblemKind::Transparency: return "transparency";
    case ProblemKind::Empty: return "empty";
    }
    return "?";
}

Survey SurveyRaster(const PixelRows& raster, float across, float down) {
    Survey survey;
    // Without pixels the raster counts as 0 by 0: the loops do nothing and the survey reports
    // Empty.
    const int width = raster.pixels != nullptr ? raster.width : 0;
    const int height = raster.pixels != nullptr ? raster.height : 0;
    std::vector<std::uint8_t> flags(std::size_t(width) * std::size_t(height));
    RunSet set;
    std::vector<RowRun> above, here;
    Problem transparency{ProblemKind::Transparency, 0, std::nullopt};
    std::uint64_t rowTransparent = 0;
    bool anyAlmost = false;

    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = RowOf(raster, y);
        std::uint8_t* f = flags.data() + std::size_t(y) * std::size_t(width);
        if (y > 0 && std::memcmp(row, RowOf(raster, y - 1), std::size_t(width) * sizeof(std::uint32_t)) == 0) {
            // A copy of the row above: the same runs, one row longer.
            std::memcpy(f, f - width, std::size_t(width));
            for (const RowRun& run : above) set.Extend(run.id, y);
            // The count of the last row scanned in full holds for its copies too.
            transparency.count += rowTransparent;
            continue;
        }
        rowTransparent = 0;
        std::uint8_t seen = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = row[x];
            const std::uint32_t blue = BlueOf(argb), red = RedOf(argb);
            const std::uint8_t v =
                std::uint8_t((blue == kMarked ? kBlueMarked : 0) | (red == kMarked ? kRedMarked : 0) |
                             (blue >= kNearMissLowest && blue < kMarked ? kBlueAlmost : 0) |
                             (red >= kNearMissLowest && red < kMarked ? kRedAlmost : 0));
            f[x] = v;
            seen |= v;
            if (AlphaOf(argb) < kMarked) {
                // Rows are scanned downwards, so the example is the first such pixel in reading
                // order.
                if (rowTransparent++ == 0 && !transparency.example) transparency.example = std::array<int, 2>{x, y};
            }
        }
        transparency.count += rowTransparent;
        if (seen & (kBlueAlmost | kRedAlmost)) anyAlmost = true;

        // Cleared even for a row without marks, so that after the swap an empty list cuts zones
        // off from those below the gap.
        here.clear();
        if (seen & kMarkedBits) {
            for (int x = 0; x < width;) {
                const std::uint8_t rule = f[x] & kMarkedBits;
                int end = x + 1;
                while (end < width && (f[end] & kMarkedBits) == rule) ++end;
                // Neighbouring runs in a row differ in rule, so they need no joining; rules 0 1 1
                // 3 give [1, 3) with 1 and [3, 4) with 3.
                if (rule != 0) here.push_back({x, end, set.Add(x, end, y, rule)});
                x = end;
            }
        }
        JoinWithAbove(set, above, here);
        std::swap(above, here);
    }

    // Gather each component at its root.
    struct Gathered {
        std::uint64_t area = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::uint8_t rule = 0;
        bool root = false;
    };
    // One slot per run, but only the slots of roots are filled.
    std::vector<Gathered> gathered(std::size_t(set.size()));
    for (int id = 0; id < set.size(); ++id) {
        const Run& run = set[id];
        Gathered& g = gathered[std::size_t(set.Find(id))];
        const std::uint64_t area = std::uint64_t(run.x1 - run.x0) * std::uint64_t(run.y1 - run.y0);
        if (!g.root) {
            // The first run sets the box outright, since taking a minimum against the zeros would
            // pin it to the corner.
            g = {area, run.x0, run.y0, run.x1, run.y1, run.rule, true};
            continue;
        }
        g.area += area;
        g.x0 = std::min<int>(g.x0, run.x0);
        g.y0 = std::min<int>(g.y0, run.y0);
        g.x1 = std::max<int>(g.x1, run.x1);
        g.y1 = std::max<int>(g.y1, run.y1);
    }

    // The limit is in raster pixels: factors of 2.5 and 2 make each picture cell count as 3 * 2 =
    // 6.
    const std::uint64_t speckLimit = std::uint64_t(kSpeckPictureCells) * Span(across) * Span(down);
    Problem specks{ProblemKind::Speck, 0, std::nullopt};
    std::vector<ZoneFound> zones;
    for (const Gathered& g : gathered) {
        if (!g.root) continue;
        zones.push_back({RuleOf(g.rule), g.area, {g.x0, g.y0, g.x1, g.y1}});
        if (g.area <= speckLimit) {
            ++specks.count;
            const std::array<int, 2> at{g.x0, g.y0};
            // Compared as (y, x), so the example is the speck whose box has the highest top edge,
            // then the leftmost.
            if (!specks.example ||
                std::make_pair(at[1], at[0]) < std::make_pair((*specks.example)[1], (*specks.example)[0]))
                specks.example = at;
        }
    }
    // Taken before the list is cut to kListedZones, so it may exceed the number of zones listed.
    survey.zoneCount = zones.size();
    // Largest first; equal areas go by top edge, then by left edge.
    const auto larger = [](const ZoneFound& a, const ZoneFound& b) {
        if (a.area != b.area) return a.area > b.area;
        return std::make_pair(a.bbox[1], a.bbox[0]) < std::make_pair(b.bbox[1], b.bbox[0]);
    };
    const std::size_t listed = std::min(zones.size(), kListedZones);
    std::partial_sort(zones.begin(), zones.begin() + std::ptrdiff_t(listed), zones.end(), larger);
    zones.resize(listed);
    survey.zones = std::move(zones);

    if (anyAlmost) {
        Problem nearMisses = NearMisses(flags, width, height, Reach(across), Reach(down));
        if (nearMisses.count > 0) survey.problems.push_back(nearMisses);
    }
    if (specks.count > 0) survey.problems.push_back(specks);
    if (transparency.count > 0) survey.problems.push_back(transparency);
    if (survey.zoneCount == 0) survey.problems.push_back({ProblemKind::Empty, 0, std::nullopt});
    return survey;
}

AxisStretch StretchOf(int rasterExtent, int pictureExtent) {
    AxisStretch axis;
    if (pictureExtent <= 0) return axis;
    axis.factor = StretchFactor(rasterExtent, pictureExtent);
    // True for 1 or 3, false for 2.5 and for any shrinking.
    axis.whole = axis.factor >= 1.0f && axis.factor == std::floor(axis.factor);
    // For each picture pixel, how many raster pixels it fills and the first of them. If raster
    // pixels 0 to 4 came from 0, 0, 1, 1, 2, the spans would be 2, 2, 1.
    std::vector<int> spans(std::size_t(pictureExtent), 0), first(std::size_t(pictureExtent), -1);
    for (int i = 0; i < rasterExtent; ++i) {
        const int source = StretchSource(i, rasterExtent, pictureExtent);
        if (source < 0) continue;
        if (spans[std::size_t(source)]++ == 0) first[std::size_t(source)] = i;
    }
    axis.narrowest = std::numeric_limits<int>::max();
    for (int u = 0; u < pictureExtent; ++u) {
        const int span = spans[std::size_t(u)];
        // No raster pixel shows this picture pixel; it counts as dropped and stays out of
        // narrowest.
        if (span == 0) {
            ++axis.dropped;
            continue;
        }
        axis.narrowest = std::min(axis.narrowest, span);
        axis.widest = std::max(axis.widest, span);
        // The largest distance between where a picture pixel starts and where exact scaling would
        // put it.
        axis.borderShift =
            std::max(axis.borderShift, std::fabs(first[std::size_t(u)] - double(u) * double(axis.factor)));
    }
    // Nothing was shown at all, so the starting maximum must not be left as a result.
    if (axis.widest == 0) axis.narrowest = 0;
    return axis;
}

nlohmann::ordered_json ToJson(const Survey& survey) {
    using Json = nlohmann::ordered_json;
    // The ordered type writes keys in the order they are added here.
    Json out;
    out["zoneCount"] = survey.zoneCount;
    out["zones"] = Json::array();
    for (const ZoneFound& zone : survey.zones)
        out["zones"].push_back({{"rule", RuleName(zone.rule)}, {"area", zone.area}, {"bbox", zone.bbox}});
    out["problems"] = Json::array();
    // A problem without an example pixel gets null, so the key is there for every problem.
    for (const Problem& problem : survey.problems)
        out["problems"].push_back({{"kind", ProblemName(problem.kind)},
                                   {"count", problem.count},
                                   {"example", problem.example ? Json(*problem.example) : Json(nullptr)}});
    return out;
}

}  // namespace fendrake::mask_tool
