#include "Numbers.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace fendrake::fields {
namespace {

// {fmt}'s shortest form has the digits we want (the fewest that read back,
// the nearest of those) but its own choice of layout; the digits and their
// power of ten are taken from it and laid out here.
template <typename Float>
std::string Shortest(Float value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    std::string out;
    if (value < 0) {
        out += '-';
        value = -value;
    }
    const std::string text = fmt::format("{}", value);
    std::string digits;
    int power = 0;  // value = digits × 10^power
    bool fraction = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            fraction = true;
            continue;
        }
        if (fraction) --power;
        if (digits.empty() && text[i] == '0') continue;
        digits += text[i];
    }
    if (i < text.size()) power += std::atoi(text.c_str() + i + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++power;
    }

    const int count = int(digits.size());
    const int exponent = count + power - 1;
    const int size = std::abs(exponent);
    const int exponentLength = count + (count > 1 ? 1 : 0) + 2 + (size >= 100 ? 3 : 2);
    const int plainLength = power >= 0 ? count + power : (count + power > 0 ? count + 1 : 2 - power);
    if (plainLength <= exponentLength) {
        if (power >= 0) {
            // Of the whole numbers this long that read back, the value itself
            // is the nearest: 1234499968, not 1234500000.
            out += fmt::format("{:.0f}", value);
        } else if (count + power > 0) {
            out.append(digits, 0, std::size_t(count + power));
            out += '.';
            out.append(digits, std::size_t(count + power));
        } else {
            out += "0.";
            out.append(std::size_t(-(count + power)), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "e-" : "e+";
        if (size < 10) out += '0';
        out += std::to_string(size);
    }
    return out;
}

}  // namespace

std::string ShortestText(double value) { return Shortest(value); }

std::string ShortestText(float value) { return Shortest(value); }

std::string NumberText(double value) {
    // Beyond 2^53 a double holds whole numbers only, and int64 text would pass
    // what the JSON reader takes back exactly.
    if (value == std::trunc(value) && std::fabs(value) < 9e15) return std::to_string(std::int64_t(value));
    return ShortestText(value);
}

}  // namespace fendrake::fields
