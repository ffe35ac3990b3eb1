#pragma once
// UTF-8 decoded and encoded one code point at a time: the one codec that the
// file names, the command line and the shown text all go through. Pure: no
// platform, no allocation but the caller's string.

#include <cstddef>
#include <string>
#include <string_view>

namespace fendrake::text {

struct DecodedPoint {
    char32_t code = 0;
    std::size_t length = 0;  // bytes taken; 0 where the bytes are not UTF-8
};

// The code point that starts at byte `at`. Overlong forms, surrogates, code
// points past U+10FFFF and sequences cut short are not UTF-8: length 0.
DecodedPoint DecodeUtf8(std::string_view text, std::size_t at) noexcept;

// Appends the UTF-8 of a code point below U+110000 that is not a surrogate.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace fendrake::text
