#include "SurveyFlags.h"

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

}  // namespace

// The flags are dilated along rows, then along columns both ways.
Problem NearMisses(std::vector<std::uint8_t>& flags, int width, int height, int reachX, int reachY) {
    Problem problem{ProblemKind::NearMiss, 0, std::nullopt};
    for (int y = 0; y < height; ++y) MarkNearAcross(flags.data() + std::size_t(y) * std::size_t(width), width, reachX);

    constexpr int kFar = std::numeric_limits<int>::max() / 2;
    std::vector<int> lastRow(std::size_t(width) * 2, -kFar);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* f = flags.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 2; ++channel) {
                int& last = lastRow[std::size_t(x) * 2 + std::size_t(channel)];
                if (f[x] & (kBlueNearAcross << channel)) last = y;
                if ((f[x] & (kBlueAlmost << channel)) && y - last <= reachY)
                    f[x] |= std::uint8_t(kBlueNearAbove << channel);
            }
        }
    }
    std::vector<int> nextRow(std::size_t(width) * 2, kFar);
    for (int y = height - 1; y >= 0; --y) {
        std::uint8_t* f = flags.data() + std::size_t(y) * std::size_t(width);
        for (int x = width - 1; x >= 0; --x) {
            bool nearMiss = false;
            for (int channel = 0; channel < 2; ++channel) {
                int& next = nextRow[std::size_t(x) * 2 + std::size_t(channel)];
                if (f[x] & (kBlueNearAcross << channel)) next = y;
                if ((f[x] & (kBlueAlmost << channel)) && ((f[x] & (kBlueNearAbove << channel)) || next - y <= reachY))
                    nearMiss = true;
            }
            if (nearMiss) {
                ++problem.count;
                problem.example = std::array<int, 2>{x, y};
            }
        }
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
