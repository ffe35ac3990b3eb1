#pragma once
// The survey's per-pixel flags and the near-miss search over them; shared by
// the survey and its problems only.

#include "MaskRules.h"
#include "Survey.h"

#include <cstdint>
#include <vector>

namespace fendrake::zones {

// The survey's per-pixel flags: the rules the pixel holds, then for each
// channel, blue first, whether it almost holds it and how near a 255 lies.
constexpr std::uint8_t kBlueMarked = RuleSet(Rule::OwnHalf);
constexpr std::uint8_t kRedMarked = RuleSet(Rule::OtherHalf);
static_assert(kRedMarked == kBlueMarked << 1, "each channel's flag follows blue's by one bit");
constexpr std::uint8_t kBlueAlmost = 4;  // blue at 240 to 254
constexpr std::uint8_t kRedAlmost = 8;
constexpr std::uint8_t kBlueNearAcross = 16;  // blue 255 within reach along the row
constexpr std::uint8_t kRedNearAcross = 32;
constexpr std::uint8_t kBlueNearAbove = 64;  // a kBlueNearAcross pixel within reach above
constexpr std::uint8_t kRedNearAbove = 128;
constexpr std::uint8_t kMarkedBits = kBlueMarked | kRedMarked;

// Counts the pixels at 240 to 254 within (reachX, reachY) of a 255 of the same
// channel. Spreads the near flags through `flags` as it goes.
Problem NearMisses(std::vector<std::uint8_t>& flags, int width, int height, int reachX, int reachY);

}  // namespace fendrake::zones
