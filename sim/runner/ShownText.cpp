/*
 * Copies text for display in one pass, replacing control characters and undecodable bytes with
 * visible escapes and keeping other characters whole.
 */
#include "ShownText.h"

#include "Utf8Codec.h"

#include <cstdio>

namespace sim {

std::string Shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Pads with zeros to the given width: the byte 27 with two digits becomes \x1b.
    auto hex = [&](const char* prefix, unsigned value, int digits) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%0*x", prefix, digits, value);
        out += code;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            switch (byte) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: hex("\\x", byte, 2);
            }
            ++i;
            continue;
        }
        const fendrake::text::DecodedPoint point = fendrake::text::DecodeUtf8(text, i);
        // A length of 0 means no character could be decoded here, so one byte is escaped and
        // decoding resumes at the next; i moves forward on every pass.
        if (point.length == 0) {
            hex("\\x", byte, 2);
            ++i;
        } else if (point.code >= 0x80 && point.code <= 0x9F) {
            hex("\\u", unsigned(point.code), 4);
            i += point.length;
        } else {
            out.append(text.substr(i, point.length));
            i += point.length;
        }
    }
    return out;
}

}  // namespace sim
