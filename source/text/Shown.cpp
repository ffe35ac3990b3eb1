#include "Shown.h"

#include <cstdio>

namespace fendrake::text {
namespace {

// The length of the UTF-8 sequence at text[i] and its code point, or 0 when
// the bytes there are not UTF-8 (overlong forms, surrogates and code points
// past U+10FFFF included).
std::size_t SequenceAt(std::string_view text, std::size_t i, unsigned& code) noexcept {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
        code = byte;
        return 1;
    }
    const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                               : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size()) return 0;
    code = length == 2 ? byte & 0x1Fu : length == 3 ? byte & 0x0Fu : byte & 0x07u;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    return length;
}

// The bidirectional controls that override or isolate the direction of the
// text after them: a name ending in U+202E shows the rest of its line
// backwards, so it could make the line read as another. The marks (U+200E,
// U+200F, U+061C) only lean on neighbouring text and reorder nothing.
bool IsBidiControl(unsigned code) noexcept {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string Shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [&](const char* prefix, unsigned value, int digits) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%0*x", prefix, digits, value);
        out += code;
    };
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = 0;
        const std::size_t length = SequenceAt(text, i, code);
        if (length == 0) {
            hex("\\x", static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        switch (code) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (code < 0x20 || code == 0x7F)
                hex("\\x", code, 2);
            else if ((code >= 0x80 && code <= 0x9F) || IsBidiControl(code))
                hex("\\u", code, 4);
            else
                out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

bool IsUtf8(std::string_view text) noexcept {
    unsigned code = 0;
    for (std::size_t i = 0, length = 0; i < text.size(); i += length)
        if ((length = SequenceAt(text, i, code)) == 0) return false;
    return true;
}

}  // namespace fendrake::text
