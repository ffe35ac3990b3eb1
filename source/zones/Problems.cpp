#include "SurveyFlags.h"

#include <algorithm>
#include <limits>

namespace fendrake::zones {
namespace {

// Marks the pixels with a 255 of each channel within `reach` along their row.
void MarkNearAcross(std::uint8_t* flags, int width, int reach) noexcept {
    for (int channel = 0; channel < 2; ++channel) {
        const std::uint8_t marked = std::uint8_t(kBlueMarked << channel);
        const std::uint8_t nearby = std::uint8_t(kBlueNearAcross << channel);
        int last = std::numeric_limits<int>::min() / 2;
        for (int x = 0; x < width; ++x) {
            if (flags[x] & marked) last = x;
            if (x - last <= reach) flags[x] |= nearby;
        }
        int next = std::numeric_limits<int>::max() / 2;
        for (int x = width - 1; x >= 0; --x) {
            if (flags[x] & marked) next = x;
            if (next - x <= reach) flags[x] |= nearby;
        }
    }
}

// The same for a short reach, as a picture of the mask's own size has: the
// row's marks shifted each way up to `reach` and joined, loops without a
// branch that the compiler turns into vector code. `marks` is scratch of
// width + 2 * reach bytes.
constexpr int kShortReach = 8;
static_assert(kBlueMarked << 4 == kBlueNearAcross && kRedMarked << 4 == kRedNearAcross,
              "a channel's near flag is its mark moved up by four bits");
void MarkNearAcrossShort(std::uint8_t* flags, int width, int reach, std::vector<std::uint8_t>& marks) noexcept {
    const auto w = std::size_t(width);
    const auto r = std::size_t(reach);
    std::uint8_t* padded = marks.data() + r;
    for (std::size_t x = 0; x < w; ++x) padded[x] = flags[x] & kMarkedBits;
    for (std::size_t d = 0; d <= 2 * r; ++d)
        for (std::size_t x = 0; x < w; ++x) flags[x] |= std::uint8_t(marks[x + d] << 4);
}

// Rows since a 255 lay within reach across, counted along a column and
// saturating at kNever: no such row, or one too far to matter.
using Rows = std::uint16_t;
constexpr Rows kNever = std::numeric_limits<Rows>::max();

// One step along a column for both channels: counts the rows since each
// channel's last near-across pixel and gives the near-above flag of each
// channel whose count is within `reach`. Branch-free, so that a whole row
// of columns becomes vector code.
inline std::uint8_t NearAlongColumn(std::uint8_t flags, Rows& blueAgo, Rows& redAgo, Rows reach) noexcept {
    blueAgo = (flags & kBlueNearAcross) ? Rows{0} : Rows(blueAgo + Rows(blueAgo != kNever));
    redAgo = (flags & kRedNearAcross) ? Rows{0} : Rows(redAgo + Rows(redAgo != kNever));
    return std::uint8_t((blueAgo <= reach ? kBlueNearAbove : 0) | (redAgo <= reach ? kRedNearAbove : 0));
}

// The near-above flags of the channels that the pixel almost holds: only
// those can be near misses.
static_assert(kBlueAlmost << 4 == kBlueNearAbove && kRedAlmost << 4 == kRedNearAbove,
              "a channel's near-above flag is its almost flag moved up by four bits");
inline std::uint8_t AlmostAsNear(std::uint8_t flags) noexcept {
    return std::uint8_t((flags & (kBlueAlmost | kRedAlmost)) << 4);
}

}  // namespace

// The flags are dilated along rows, then along columns both ways. Down the
// columns each channel keeps, per column, how many rows ago a 255 lay within
// reach across, saturating: branch-free loops over whole rows that the
// compiler turns into vector code, a full-size mask being 21 million pixels.
Problem NearMisses(std::vector<std::uint8_t>& flags, int width, int height, int reachX, int reachY) {
    Problem problem{ProblemKind::NearMiss, 0, std::nullopt};
    if (reachX <= kShortReach) {
        std::vector<std::uint8_t> marks(std::size_t(width) + 2 * std::size_t(reachX), 0);
        for (int y = 0; y < height; ++y)
            MarkNearAcrossShort(flags.data() + std::size_t(y) * std::size_t(width), width, reachX, marks);
    } else {
        for (int y = 0; y < height; ++y)
            MarkNearAcross(flags.data() + std::size_t(y) * std::size_t(width), width, reachX);
    }

    const Rows reach = Rows(std::clamp(reachY, 0, int(kNever) - 1));
    const auto w = std::size_t(width);
    std::vector<Rows> blueAgo(w, kNever), redAgo(w, kNever);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* f = flags.data() + std::size_t(y) * w;
        for (std::size_t x = 0; x < w; ++x)
            f[x] |= std::uint8_t(NearAlongColumn(f[x], blueAgo[x], redAgo[x], reach) & AlmostAsNear(f[x]));
    }
    std::fill(blueAgo.begin(), blueAgo.end(), kNever);
    std::fill(redAgo.begin(), redAgo.end(), kNever);
    std::vector<std::uint8_t> missed(w);
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* f = flags.data() + std::size_t(y) * w;
        std::size_t misses = 0;
        for (std::size_t x = 0; x < w; ++x) {
            // A flag from the pass down counts as much as one from this pass up.
            const std::uint8_t near = NearAlongColumn(f[x], blueAgo[x], redAgo[x], reach) | f[x];
            missed[x] = std::uint8_t((near & AlmostAsNear(f[x])) != 0);
            misses += missed[x];
        }
        if (misses == 0) continue;
        problem.count += misses;
        // Rows are met from the bottom up: the example ends as the first
        // near miss in reading order.
        const auto first = std::find(missed.begin(), missed.end(), std::uint8_t{1}) - missed.begin();
        problem.example = std::array<int, 2>{int(first), y};
    }
    return problem;
}

const char* ProblemName(ProblemKind kind) noexcept {
    switch (kind) {
    case ProblemKind::White: return "white";
    case ProblemKind::MostlyMarked: return "mostly-marked";
    case ProblemKind::NearMiss: return "near-miss";
    case ProblemKind::Speck: return "speck";
    case ProblemKind::Transparency: return "transparency";
    case ProblemKind::Empty: return "empty";
    }
    return "?";
}

}  // namespace fendrake::zones
