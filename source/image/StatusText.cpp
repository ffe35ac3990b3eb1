/*
 * Turns a Status into a clause for a longer message; Ok has one too, for a load that succeeded yet
 * gave nothing usable, and unlisted values appear as numbers, WrongState as 8.
 */
#include "DecodeInMemory.h"

namespace fendrake::image {

std::string StatusText(Gdiplus::Status status) {
    switch (status) {
    case Gdiplus::Ok: return "it gave an empty picture";
    case Gdiplus::UnknownImageFormat: return "not a format, or a variant of one, that it decodes";
    case Gdiplus::OutOfMemory: return "too large for it, or out of memory";
    case Gdiplus::FileNotFound: return "file not found";
    case Gdiplus::AccessDenied: return "access denied";
    case Gdiplus::InvalidParameter: return "it refused the file";
    default: return "it failed with status " + std::to_string(int(status));
    }
}

}  // namespace fendrake::image
