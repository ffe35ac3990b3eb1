#pragma once
// The survey behind `check`: the zones a working raster marks, and the faults
// that painting programs leave in it.

#include "PictureHeader.h"
#include "Stretch.h"
#include "Zones.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace fendrake::zones {

// A channel this close below 255 looks marked and is not.
inline constexpr std::uint32_t kNearMissLowest = 240;
// A near-miss counts when it lies within this many picture pixels of a marked
// area of the same channel.
inline constexpr int kNearMissReach = 2;
// A zone of at most this many picture pixels is a speck.
inline constexpr int kSpeckPictureCells = 4;
// Zones listed in a report, largest first; the count covers them all.
inline constexpr std::size_t kListedZones = 1000;

// A connected area of raster pixels marked for one rule, in world units of
// the quarter X >= 0, Y >= 0 that the mask holds; mirrored into the others.
struct ZoneFound {
    Rule rule = Rule::Both;
    std::uint64_t area = 0;     // square world units
    std::array<int, 4> bbox{};  // x0, y0, x1, y1: from the first unit to past the last
};

// More than this share of the quarter marked is almost surely a mistake.
inline constexpr double kMostlyMarkedShare = 0.5;

enum class ProblemKind { White, MostlyMarked, NearMiss, Speck, Transparency, Empty };
const char* ProblemName(ProblemKind kind) noexcept;

struct Problem {
    ProblemKind kind = ProblemKind::Empty;
    std::uint64_t count = 0;                    // see `check --help`
    std::optional<std::array<int, 2>> example;  // world X, Y of the quarter; none for an empty mask
};

// The survey's own memory is about 80 bytes for each run of marked pixels in a
// row; this many keep it, with its flags, within the kDecodeBudget that
// decoding may take. Only noise or dithering comes near it.
inline constexpr std::size_t kMaxSurveyRuns = 2'500'000;

struct Survey {
    bool overBudget = false;        // stopped at kMaxSurveyRuns: nothing else is filled in
    std::uint64_t markedArea = 0;   // square world units marked for any rule
    std::uint32_t highestBlue = 0;  // of every pixel; 255 marks
    std::uint32_t highestRed = 0;
    std::uint64_t zoneCount = 0;
    std::vector<ZoneFound> zones;  // largest first, at most kListedZones
    std::vector<Problem> problems;
    // Set when one rule alone marks more than kMostlyMarkedShare of the
    // quarter: the mask then says what each team may do on the whole field
    // (other-half: stay in its own half), not a background painted by mistake.
    std::optional<Rule> mostlyOneRule;
};

// Surveys a working raster. `across` and `down` are the stretch factors the
// picture was stretched by; they scale what "a few pixels" and "near" mean.
// Throws std::bad_alloc only.
Survey SurveyRaster(const PixelRows& raster, float across, float down);

}  // namespace fendrake::zones
