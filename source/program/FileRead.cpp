#include "FileRead.h"

#include "InputFile.h"

#include <cstring>

namespace fendrake::program {
namespace {

using inputs::InputFile;
using inputs::Refusal;

FileReadError TooLarge(std::uintmax_t bytes, std::uintmax_t limit, bool atLeast) {
    return FileReadError(TooLargeReason(bytes, limit, atLeast));
}

// The words of a file that is not read, after the file's name and a colon.
std::string RefusalReason(const InputFile& in, std::uintmax_t limit) {
    const char* kind = nullptr;
    switch (in.WhyNot()) {
    case Refusal::None: return "";
    case Refusal::Missing:
    case Refusal::NoPermission:
    case Refusal::NotOpened: return "no such file or no permission";
    case Refusal::Folder: return "it is a folder";
    case Refusal::TooLarge: return TooLargeReason(in.Size(), limit, false);
    case Refusal::NotExamined: return std::strerror(in.Error());
    case Refusal::Fifo: kind = "a FIFO"; break;
    case Refusal::CharacterDevice: kind = "a character device"; break;
    case Refusal::BlockDevice: kind = "a block device"; break;
    case Refusal::Socket: kind = "a socket"; break;
    case Refusal::OtherKind: kind = "something else"; break;
    }
    return std::string("it is not a regular file but ") + kind;
}

}  // namespace

FileContent ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit, ReadMode mode) {
    // Only the whole file is held to the limit; a head is what fits in it.
    InputFile in(file, mode == ReadMode::Whole ? limit : UINTMAX_MAX);
    if (!in.Opened()) throw FileReadError(RefusalReason(in, limit));
    FileContent content;
    content.size = in.Size();
    switch (in.ReadRest(content.bytes, limit)) {
    case InputFile::Rest::Whole: break;
    case InputFile::Rest::Cut:
        // The file grew past the limit while it was read.
        if (mode == ReadMode::Whole) throw TooLarge(limit, limit, true);
        break;
    case InputFile::Rest::Failed: throw FileReadError("it cannot be read");
    }
    return content;
}

void CheckRegularFile(const std::filesystem::path& file) {
    const InputFile in(file, UINTMAX_MAX);
    if (!in.Opened()) throw FileReadError(RefusalReason(in, UINTMAX_MAX));
}

}  // namespace fendrake::program
