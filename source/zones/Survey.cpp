#include "Survey.h"

#include "MaskRules.h"
#include "SurveyFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace fendrake::zones {
namespace {

// A run of pixels of one rule along a row, repeated over rows [y0, y1) while
// the rows below are copies of it (as a stretch makes them).
struct Run {
    std::uint16_t x0, x1;  // [x0, x1)
    std::uint16_t y0, y1;
    std::uint8_t rule;  // the marked bits
};

class RunSet {
public:
    int Add(int x0, int x1, int y, std::uint8_t rule) {
        runs_.push_back({std::uint16_t(x0), std::uint16_t(x1), std::uint16_t(y), std::uint16_t(y + 1), rule});
        parent_.push_back(int(parent_.size()));
        return int(parent_.size()) - 1;
    }
    void Extend(int id, int y) noexcept { runs_[std::size_t(id)].y1 = std::uint16_t(y + 1); }
    int Find(int id) noexcept {
        while (parent_[std::size_t(id)] != id) {
            parent_[std::size_t(id)] = parent_[std::size_t(parent_[std::size_t(id)])];
            id = parent_[std::size_t(id)];
        }
        return id;
    }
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

struct RowRun {
    int x0, x1;
    int id;
};

// Joins each run of this row with the runs of the row above that it touches,
// corners included, when they mark the same rule.
void JoinWithAbove(RunSet& set, const std::vector<RowRun>& above, const std::vector<RowRun>& here) {
    std::size_t first = 0;
    for (const RowRun& run : here) {
        while (first < above.size() && above[first].x1 < run.x0) ++first;
        for (std::size_t j = first; j < above.size() && above[j].x0 <= run.x1; ++j)
            if (set[above[j].id].rule == set[run.id].rule) set.Join(above[j].id, run.id);
    }
}

int Reach(float factor) noexcept { return std::max(1, int(std::ceil(double(kNearMissReach) * double(factor)))); }
int Span(float factor) noexcept { return std::max(1, int(std::ceil(double(factor)))); }

// What one pass over the rows finds: each pixel's flags, the runs of marked
// pixels joined into areas, and what is counted pixel by pixel.
struct Scan {
    int width = 0, height = 0;
    std::vector<std::uint8_t> flags;
    RunSet set;
    Problem transparency{ProblemKind::Transparency, 0, std::nullopt};
    Problem white{ProblemKind::White, 0, std::nullopt};
    std::uint32_t highestBlue = 0, highestRed = 0;
    bool anyAlmost = false;
    bool overBudget = false;  // stopped at kMaxSurveyRuns
};

Scan ScanRows(const PixelRows& raster) {
    Scan scan;
    const int width = scan.width = raster.pixels != nullptr ? raster.width : 0;
    const int height = scan.height = raster.pixels != nullptr ? raster.height : 0;
    scan.flags.resize(std::size_t(width) * std::size_t(height));
    RunSet& set = scan.set;
    std::vector<RowRun> above, here;
    std::uint64_t rowTransparent = 0, rowWhite = 0;

    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = RowOf(raster, y);
        std::uint8_t* f = scan.flags.data() + std::size_t(y) * std::size_t(width);
        if (y > 0 && std::memcmp(row, RowOf(raster, y - 1), std::size_t(width) * sizeof(std::uint32_t)) == 0) {
            // A copy of the row above: the same runs, one row longer.
            std::memcpy(f, f - width, std::size_t(width));
            for (const RowRun& run : above) set.Extend(run.id, y);
            scan.transparency.count += rowTransparent;
            scan.white.count += rowWhite;
            continue;
        }
        rowTransparent = 0;
        rowWhite = 0;
        std::uint8_t seen = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = row[x];
            const std::uint32_t blue = BlueOf(argb), red = RedOf(argb);
            const std::uint8_t v =
                std::uint8_t(RulesOf(argb) | (blue >= kNearMissLowest && blue < kMarked ? kBlueAlmost : 0) |
                             (red >= kNearMissLowest && red < kMarked ? kRedAlmost : 0));
            f[x] = v;
            seen |= v;
            scan.highestBlue = std::max(scan.highestBlue, blue);
            scan.highestRed = std::max(scan.highestRed, red);
            // Red, green and blue all 255: a painting program's new canvas.
            if ((argb & 0x00FFFFFFu) == 0x00FFFFFFu) {
                if (rowWhite++ == 0 && !scan.white.example) scan.white.example = std::array<int, 2>{x, y};
            }
            if (AlphaOf(argb) < kMarked) {
                if (rowTransparent++ == 0 && !scan.transparency.example)
                    scan.transparency.example = std::array<int, 2>{x, y};
            }
        }
        scan.transparency.count += rowTransparent;
        scan.white.count += rowWhite;
        if (seen & (kBlueAlmost | kRedAlmost)) scan.anyAlmost = true;

        here.clear();
        if (seen & kMarkedBits) {
            for (int x = 0; x < width;) {
                const std::uint8_t rule = f[x] & kMarkedBits;
                int end = x + 1;
                while (end < width && (f[end] & kMarkedBits) == rule) ++end;
                if (rule != 0) here.push_back({x, end, set.Add(x, end, y, rule)});
                if (std::size_t(set.size()) > kMaxSurveyRuns) {
                    scan.overBudget = true;
                    return scan;
                }
                x = end;
            }
        }
        JoinWithAbove(set, above, here);
        std::swap(above, here);
    }
    return scan;
}

// Gathers the joined runs into zones, largest first, into the survey, notes a
// rule that alone marks most of the quarter's `quarter` pixels, and returns
// the specks among them.
Problem GroupZones(RunSet& set, float across, float down, double quarter, Survey& survey) {
    struct Gathered {
        std::uint64_t area = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::uint8_t rule = 0;
        bool root = false;
    };
    // Each area is gathered at its root.
    std::vector<Gathered> gathered(std::size_t(set.size()));
    for (int id = 0; id < set.size(); ++id) {
        const Run& run = set[id];
        Gathered& g = gathered[std::size_t(set.Find(id))];
        const std::uint64_t area = std::uint64_t(run.x1 - run.x0) * std::uint64_t(run.y1 - run.y0);
        if (!g.root) {
            g = {area, run.x0, run.y0, run.x1, run.y1, run.rule, true};
            continue;
        }
        g.area += area;
        g.x0 = std::min<int>(g.x0, run.x0);
        g.y0 = std::min<int>(g.y0, run.y0);
        g.x1 = std::max<int>(g.x1, run.x1);
        g.y1 = std::max<int>(g.y1, run.y1);
    }

    const std::uint64_t speckLimit = std::uint64_t(kSpeckPictureCells) * Span(across) * Span(down);
    Problem specks{ProblemKind::Speck, 0, std::nullopt};
    std::vector<ZoneFound> zones;
    std::array<std::uint64_t, 4> areaOfRule{};
    for (const Gathered& g : gathered) {
        if (!g.root) continue;
        zones.push_back({Rule(g.rule), g.area, {g.x0, g.y0, g.x1, g.y1}});
        survey.markedArea += g.area;
        areaOfRule[g.rule & 3u] += g.area;
        if (g.area <= speckLimit) {
            ++specks.count;
            const std::array<int, 2> at{g.x0, g.y0};
            if (!specks.example ||
                std::make_pair(at[1], at[0]) < std::make_pair((*specks.example)[1], (*specks.example)[0]))
                specks.example = at;
        }
    }
    for (const Rule rule : {Rule::OwnHalf, Rule::OtherHalf})
        if (quarter > 0 && double(areaOfRule[std::size_t(rule)]) > kMostlyMarkedShare * quarter)
            survey.mostlyOneRule = rule;
    survey.zoneCount = zones.size();
    // Ties are broken all the way, so that every standard library (the
    // editor's module has another) lists the zones in the same order.
    const auto larger = [](const ZoneFound& a, const ZoneFound& b) {
        if (a.area != b.area) return a.area > b.area;
        return std::make_tuple(a.bbox[1], a.bbox[0], a.rule, a.bbox[3], a.bbox[2]) <
               std::make_tuple(b.bbox[1], b.bbox[0], b.rule, b.bbox[3], b.bbox[2]);
    };
    const std::size_t listed = std::min(zones.size(), kListedZones);
    std::partial_sort(zones.begin(), zones.begin() + std::ptrdiff_t(listed), zones.end(), larger);
    zones.resize(listed);
    survey.zones = std::move(zones);
    return specks;
}

// The problems, in the order the report lists them.
void ListProblems(Scan& scan, const Problem& specks, float across, float down, Survey& survey) {
    if (scan.white.count > 0) survey.problems.push_back(scan.white);
    const double quarter = double(scan.width) * double(scan.height);
    if (quarter > 0 && double(survey.markedArea) > kMostlyMarkedShare * quarter && !survey.mostlyOneRule) {
        // The largest zone holds a marked point to show.
        survey.problems.push_back({ProblemKind::MostlyMarked, survey.markedArea,
                                   std::array<int, 2>{survey.zones.front().bbox[0], survey.zones.front().bbox[1]}});
    }
    if (scan.anyAlmost) {
        Problem nearMisses = NearMisses(scan.flags, scan.width, scan.height, Reach(across), Reach(down));
        if (nearMisses.count > 0) survey.problems.push_back(nearMisses);
    }
    if (specks.count > 0) survey.problems.push_back(specks);
    if (scan.transparency.count > 0) survey.problems.push_back(scan.transparency);
    if (survey.zoneCount == 0) survey.problems.push_back({ProblemKind::Empty, 0, std::nullopt});
}

}  // namespace

Survey SurveyRaster(const PixelRows& raster, float across, float down) {
    Survey survey;
    Scan scan = ScanRows(raster);
    survey.highestBlue = scan.highestBlue;
    survey.highestRed = scan.highestRed;
    if (scan.overBudget) {
        survey.overBudget = true;
        return survey;
    }
    const Problem specks = GroupZones(scan.set, across, down, double(scan.width) * double(scan.height), survey);
    ListProblems(scan, specks, across, down, survey);
    return survey;
}

}  // namespace fendrake::zones
