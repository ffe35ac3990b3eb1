// The one number writer against the standard library's shortest form, which
// it must match where the standard library has it: every file we write and
// every message then reads the same on every platform, the browser included.
#include "Numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using fendrake::fields::NumberText;
using fendrake::fields::ShortestText;

template <typename Float>
std::string Standard(Float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Ties between two nearest texts, whole numbers past 2^24 whose plain form is
// the value itself, the exponent and plain forms at the length where they
// trade places, the ends of the range.
TEST(ShortestText, MatchesTheStandardShortestFormOnHardFloats) {
    const float hard[] = {1.00390625f, 1.01953125f, 1.109e9f, 1.111e9f, 1234500000.0f, 123456790.0f, 16777217.0f,
                          100.0f, 10000.0f, 100000.0f, 0.0001f, 0.00012f, 0.000012f, 1e-5f, 0.1f, 1.0f / 3,
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(), 7.0385307e-26f, -2.5e-7f, -0.0f, 0.0f};
    for (const float value : hard) EXPECT_EQ(ShortestText(value), Standard(value)) << "bits of " << value;
}

TEST(ShortestText, MatchesTheStandardShortestFormAcrossEveryFloatExponent) {
    // One float in 65,521 (a prime, so the low bits vary too): every exponent,
    // both signs, denormals.
    for (std::uint64_t bits = 0; bits < (std::uint64_t(1) << 32); bits += 65521) {
        const std::uint32_t word = std::uint32_t(bits);
        float value;
        std::memcpy(&value, &word, sizeof value);
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(ShortestText(value), Standard(value)) << "float bits " << std::hex << word;
    }
}

TEST(ShortestText, MatchesTheStandardShortestFormOnDoubles) {
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t word = random();
        double any;
        std::memcpy(&any, &word, sizeof any);
        const double values[] = {any, double(random() % 100000000) / 1000,
                                 std::ldexp(double(random() >> 11), int(random() % 140) - 70),
                                 double(random() % 1000000) * std::pow(10.0, int(random() % 30))};
        for (const double value : values) {
            if (!std::isfinite(value)) continue;
            ASSERT_EQ(ShortestText(value), Standard(value)) << "double bits " << std::hex << word;
        }
    }
}

TEST(NumberText, WritesWholeNumbersAsIntegersAndOthersShortest) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {256, "256"},         {-3, "-3"},      {100000, "100000"}, {0.5, "0.5"},     {1.0 / 64, "0.015625"},
        {0.1 + 0.2, "0.30000000000000004"},   {1e20, "1e+20"},    {2.5e-7, "2.5e-07"},
        {std::nan(""), "null"}, {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

}  // namespace
