/*
 * Turns a path into a wide string, natively on Windows, elsewhere by decoding UTF-8 and escaping
 * undecodable bytes.
 */
#include "FileName.h"

#include "Utf8Codec.h"

namespace fendrake::image {

#if defined(_WIN32)

std::wstring WideFileName(const std::filesystem::path& path) { return path.native(); }

#else

std::wstring WideFileName(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::wstring wide;
    // Enough: each pass consumes at least one byte and appends one unit.
    wide.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const text::DecodedPoint point = text::DecodeUtf8(bytes, i);
        if (point.length == 0) {
            // Byte 0xFF becomes U+DCFF; without the unsigned cast, a signed char would give
            // 0xDBFF.
            wide += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        wide += static_cast<wchar_t>(point.code);
        i += point.length;
    }
    return wide;
}

#endif

}  // namespace fendrake::image
