#pragma once
// Large inputs from small ones, so that fuzzing reaches the sizes where work
// that grows faster than the text shows (under the campaign's time limit per
// input), while libFuzzer keeps mutating only a few hundred bytes.
//
// An input whose first byte is 0x01 is a recipe, not a file: a size byte, then
// "prefix@piece@suffix". The text is the prefix, the piece repeated with
// commas between until the text holds (size % 8 + 1) quarter MiB, each '#' of
// a copy replaced by its index (distinct keys and names), and the suffix. Any
// other input is the text itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fendrake::fuzz {

inline constexpr std::uint8_t kRecipe = 0x01;
inline constexpr std::size_t kQuarterMiB = std::size_t{1} << 18;

inline std::string Grown(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size < 2 || data[0] != kRecipe) return std::string(input);
    const std::size_t wanted = (data[1] % 8 + 1) * kQuarterMiB;
    const std::string_view recipe = input.substr(2);
    const std::size_t first = recipe.find('@');
    const std::size_t second = first == std::string_view::npos ? first : recipe.find('@', first + 1);
    if (second == std::string_view::npos) return std::string(recipe);
    const std::string_view prefix = recipe.substr(0, first), piece = recipe.substr(first + 1, second - first - 1),
                           suffix = recipe.substr(second + 1);
    std::string text(prefix);
    if (piece.empty()) return text + std::string(suffix);
    for (std::size_t index = 0; text.size() + suffix.size() < wanted; ++index) {
        if (index > 0) text += ',';
        const std::string number = std::to_string(index);
        for (const char c : piece) {
            if (c == '#')
                text += number;
            else
                text += c;
        }
    }
    return text + std::string(suffix);
}

}  // namespace fendrake::fuzz
