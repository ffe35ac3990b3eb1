#pragma once
// An input file opened for reading: only a regular disk file within a limit,
// opened without waiting (a FIFO at the path cannot hang the reader before it
// is refused), and read however the system splits the reads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace fendrake::inputs {

// Why a path gives no file to read, from the system's answers alone; each
// reader puts it in its own words.
enum class Refusal {
    None,             // opened: a regular disk file within the limit
    Missing,          // nothing at the path, or a name that leads nowhere (too long, a loop of links)
    NoPermission,     // there, but this user may not read it
    Folder,           // a folder, though on Windows it cannot even be opened
    Fifo,             // a FIFO; on Windows, a pipe
    CharacterDevice,  // /dev/zero, a terminal; on Windows, NUL or a console
    BlockDevice,      // POSIX only
    Socket,           // POSIX only; Linux does not open one at all (NotOpened)
    OtherKind,        // any other kind of file the system knows
    TooLarge,         // a regular file larger than the limit when it was opened
    NotOpened,        // the system would not open it for another reason: Error() says which
    NotExamined,      // opened, but its kind or size could not be learnt: Error() says why
};

#if !defined(_WIN32)
// What an open that failed with the system's code `error` means; NotOpened
// for a code that names no refusal of its own. Readers that see the system's
// codes elsewhere put them in their words through this, so a code means the
// same to every reader.
Refusal RefusalOfOpenError(int error) noexcept;
#endif

class InputFile {
public:
    // Opens `file` for reading. Others may go on writing, renaming or removing
    // it meanwhile, as a painting program saving over it would.
    InputFile(const std::filesystem::path& file, std::uintmax_t limit) noexcept;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Opened() const noexcept { return refusal_ == Refusal::None; }
    Refusal WhyNot() const noexcept { return refusal_; }
    // The file's size when it was opened; for TooLarge too.
    std::uintmax_t Size() const noexcept { return size_; }
    // The system's code (errno; GetLastError on Windows) for NotOpened,
    // NotExamined and the last Fill that failed; 0 otherwise.
    int Error() const noexcept { return error_; }

    // Fills `into` with the next `wanted` bytes, however the system splits the
    // reads; fewer only where the file ends, as it does early when the file
    // shrank since it was opened. Nothing when a read fails (Error() says why).
    std::optional<std::size_t> Fill(unsigned char* into, std::size_t wanted) noexcept;

    // Reads the file's size at opening a piece of at most `piece` bytes at a
    // time and hands each to `take` while it is still in the cache: into
    // `into`, the pieces one after another, or with `into` null into one
    // piece's memory used again. The bytes read, fewer where the file shrank;
    // nothing when a read fails (Error() says why), memory for the piece
    // cannot be had, or `take` says to stop.
    std::optional<std::size_t> ReadPieces(unsigned char* into, std::size_t piece,
                                          const std::function<bool(const unsigned char*, std::size_t)>& take);

    enum class Rest { Whole, Cut, Failed };
    // Appends the rest of the file to `bytes`, the file as it is now, which
    // may have grown since it was opened, but `bytes` never past `limit`:
    // Cut when the file holds more. Failed when a read fails (Error() says
    // why); what the string's allocation throws leaves it.
    Rest ReadRest(std::string& bytes, std::uintmax_t limit);

private:
#if defined(_WIN32)
    void* handle_;  // HANDLE
#else
    int fd_;
#endif
    Refusal refusal_ = Refusal::None;
    std::uintmax_t size_ = 0;
    int error_ = 0;
};

}  // namespace fendrake::inputs
