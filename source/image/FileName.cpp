#include "FileName.h"

#include <cstdint>

namespace fendrake::image {

#if defined(_WIN32)

std::wstring WideFileName(const std::filesystem::path& path) { return path.native(); }

#else

std::wstring WideFileName(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::wstring wide;
    wide.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, code = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, code = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, code = lead & 0x07u, least = 0x10000;
        }
        bool valid = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u) valid = false;
            code = code << 6 | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (valid && length > 1 && (code < least || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF))
            valid = false;
        if (!valid) {
            wide += static_cast<wchar_t>(0xDC00 + lead);
            ++i;
            continue;
        }
        wide += static_cast<wchar_t>(code);
        i += length;
    }
    return wide;
}

#endif

}  // namespace fendrake::image
