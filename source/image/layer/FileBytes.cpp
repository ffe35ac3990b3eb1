#include "FileBytes.h"

#include "ImageLimits.h"
#include "InputFile.h"
#include "Utf8Codec.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

// The whole file sits in memory while it is decoded; a file far larger than
// the largest picture we accept is refused before it is read. Decoders also
// take the length as an int.
constexpr std::size_t kMaxFileBytes = kMaxPictureFileBytes;
static_assert(kMaxFileBytes <= std::size_t{INT_MAX});

// Paths on this platform are bytes; wide paths are taken as Unicode and
// encoded in UTF-8, but for the escaped bytes of FileName.h. Fails (without
// throwing) on an invalid code point or when memory runs out.
bool WideToPath(const WCHAR* wide, std::filesystem::path& path) noexcept {
    try {
        std::string out;
        for (const WCHAR* p = wide; *p != 0; ++p) {
            auto code = static_cast<std::uint32_t>(*p);
            if constexpr (sizeof(WCHAR) == 2) {
                if (code >= 0xD800 && code < 0xDC00) {
                    const auto low = static_cast<std::uint32_t>(p[1]);
                    if (low < 0xDC00 || low >= 0xE000) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++p;
                }
            }
            // A lone low surrogate from U+DC80 carries a byte of a name that
            // is not valid UTF-8 (see FileName.h): it goes back as that byte.
            if (code >= 0xDC80 && code < 0xDD00) {
                out += char(code - 0xDC00);
                continue;
            }
            if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
            text::AppendUtf8(out, code);
        }
        path = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}

// What GDI+ says of a file the reader refused, or that failed with the
// system's code `error`.
Status StatusOf(inputs::Refusal refusal, int error) noexcept {
    switch (refusal) {
    case inputs::Refusal::None: return Ok;
    case inputs::Refusal::Missing: return FileNotFound;
    case inputs::Refusal::NoPermission:
    case inputs::Refusal::Folder: return AccessDenied;
    case inputs::Refusal::Fifo:
    case inputs::Refusal::CharacterDevice:
    case inputs::Refusal::BlockDevice:
    case inputs::Refusal::Socket:
    case inputs::Refusal::OtherKind: return InvalidParameter;
    case inputs::Refusal::TooLarge: return OutOfMemory;
    case inputs::Refusal::NotOpened:
    case inputs::Refusal::NotExamined: break;
    }
    const inputs::Refusal meant = inputs::RefusalOfOpenError(error);
    if (meant != inputs::Refusal::NotOpened) return StatusOf(meant, error);
    return error == ENOMEM ? OutOfMemory : Win32Error;
}

}  // namespace

FileBytes::~FileBytes() { std::free(data_); }

Status FileBytes::Read(const WCHAR* filename) noexcept {
    std::filesystem::path path;
    if (!WideToPath(filename, path)) return InvalidParameter;
    inputs::InputFile in(path, kMaxFileBytes);
    if (!in.Opened()) return StatusOf(in.WhyNot(), in.Error());
    if (in.Size() == 0) return UnknownImageFormat;
    const auto expected = static_cast<std::size_t>(in.Size());
    data_ = static_cast<unsigned char*>(std::malloc(expected));
    if (!data_) return OutOfMemory;
    // A file that shrank since it was opened: what is there is decoded.
    const std::optional<std::size_t> got = in.Fill(data_, expected);
    if (!got) return StatusOf(inputs::Refusal::NotOpened, in.Error());
    size_ = *got;
    return Ok;
}

}  // namespace fendrake::image
