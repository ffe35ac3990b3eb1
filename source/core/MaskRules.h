#pragma once
// The working mask: a 4096 by 5120 raster in which one pixel stands for one
// world unit of one quarter of the field. All four quarters share it: a world
// position falls on column |X|, row |Y|, the fractions dropped, so the top-left
// pixel is the centre of the field.
//
// Channels: a blue byte of exactly 255 marks a zone forbidden to a car in its
// home half, a red byte of exactly 255 one forbidden to a car in the other
// half. Pixels are 0xAARRGGBB.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fendrake {

inline constexpr int kMaskWidth = 4096;
inline constexpr int kMaskHeight = 5120;
inline constexpr std::uint32_t kMarked = 255;
// A car is tested only while it is this low: in the air it is not on a zone.
inline constexpr float kGroundLimit = 40.0f;
// The colour taken where no pixel can be read: marks nothing.
inline constexpr std::uint32_t kUnreadPixel = 0xFF000000;

struct Pixel {
    int column;
    int row;
};

// The pixel of a world position, or none off the raster. A coordinate that is
// not a number fails both comparisons and so has no pixel.
inline std::optional<Pixel> PixelOf(float x, float y) noexcept {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    if (!(ax < float(kMaskWidth) && ay < float(kMaskHeight))) return std::nullopt;
    return Pixel{static_cast<int>(ax), static_cast<int>(ay)};
}

// The blue team, team 0, defends Y <= 0; every other team is orange and
// defends Y >= 0. The centre line is home to both.
inline constexpr std::uint8_t kBlueTeam = 0;
inline constexpr std::uint8_t kOrangeTeam = 1;
inline bool IsBlueTeam(std::uint8_t team) noexcept { return team == kBlueTeam; }

inline bool IsHomeHalf(std::uint8_t team, float y) noexcept {
    const bool inOtherHalf = IsBlueTeam(team) ? y > 0.0f : y < 0.0f;
    return !inOtherHalf;
}

inline std::uint32_t BlueOf(std::uint32_t argb) noexcept { return argb & 0xFFu; }
inline std::uint32_t RedOf(std::uint32_t argb) noexcept { return (argb >> 16) & 0xFFu; }
inline std::uint32_t AlphaOf(std::uint32_t argb) noexcept { return argb >> 24; }

// The rules a zone, or a pixel, carries: forbidden to a car in its home half
// (blue 255), in the other half (red 255), or both. As bits, a set of rules.
enum class Rule : std::uint8_t { OwnHalf = 1, OtherHalf = 2, Both = 3 };
using RuleSet = std::uint8_t;  // Rule bits; 0 marks nothing

// "own-half", "other-half" or "both", as zones files and reports name them.
const char* RuleName(Rule rule) noexcept;
// What a zone of this rule does, in a few words.
const char* RuleDescription(Rule rule) noexcept;
inline constexpr Rule kRules[] = {Rule::OwnHalf, Rule::OtherHalf, Rule::Both};

// The channel bits a zone of this rule sets to 255 in a pixel.
inline constexpr std::uint32_t MarkOf(Rule rule) noexcept {
    return (RuleSet(rule) & RuleSet(Rule::OwnHalf) ? 0x000000FFu : 0u) |
           (RuleSet(rule) & RuleSet(Rule::OtherHalf) ? 0x00FF0000u : 0u);
}

// The rules a pixel holds.
inline RuleSet RulesOf(std::uint32_t argb) noexcept {
    return RuleSet((BlueOf(argb) == kMarked ? RuleSet(Rule::OwnHalf) : 0) |
                   (RedOf(argb) == kMarked ? RuleSet(Rule::OtherHalf) : 0));
}

// The rule a car of this team obeys at this Y.
inline Rule RuleFor(std::uint8_t team, float y) noexcept {
    return IsHomeHalf(team, y) ? Rule::OwnHalf : Rule::OtherHalf;
}

inline bool Holds(RuleSet rules, Rule rule) noexcept { return (rules & RuleSet(rule)) != 0; }

// Whether a pixel forbids its square to a car of this team standing at this Y.
inline bool Forbids(std::uint32_t argb, std::uint8_t team, float y) noexcept {
    return Holds(RulesOf(argb), RuleFor(team, y));
}

// The two maps the plug-in works on; both use the one mask file, named for the first.
inline constexpr std::string_view kDayMap = "UtopiaStadium_P";
inline constexpr std::string_view kDuskMap = "UtopiaStadium_Dusk_P";
inline constexpr std::string_view kMaskFileName = "UtopiaStadium_P.bmp";

// The mask file under the host's data folder.
inline std::filesystem::path MaskPathIn(const std::filesystem::path& dataFolder) {
    return dataFolder / "assets" / "Fendrake" / kMaskFileName;
}

}  // namespace fendrake
