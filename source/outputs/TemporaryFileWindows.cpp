#include "TemporaryFile.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include <windows.h>

namespace fendrake::outputs {
namespace fs = std::filesystem;
namespace {

constexpr int kTemporaryAttempts = 16;

std::string Reason(DWORD error) { return std::system_category().message(int(error)); }

// Marks the file under `handle` for removal when the handle closes.
void RemoveOnClose(HANDLE handle) {
    FILE_DISPOSITION_INFO remove{};
    remove.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
}

// Whether `name` is one of ours: ".fdk", eight hex digits, ".tmp".
bool IsTemporaryName(const std::wstring& name) {
    if (name.size() != 16 || name.compare(0, 4, L".fdk") != 0 || name.compare(12, 4, L".tmp") != 0) return false;
    for (std::size_t i = 4; i < 12; ++i)
        if (!((name[i] >= L'0' && name[i] <= L'9') || (name[i] >= L'a' && name[i] <= L'f'))) return false;
    return true;
}

}  // namespace

// Windows ends a console program without running handlers that could remove
// files, and has no file size limit signal: nothing to prepare.
void PrepareProcessForOutputs() {}

void PauseIfAsked(const std::string&) {}

Folder::Folder(const fs::path& folder) : path_(folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw OutputFailure("no folder " + folder.string() + " (" + (error ? error.message() : "not a folder") + ")");
}

Folder::~Folder() = default;

std::string Folder::WhyShared() const { return ""; }

// Opened without sharing, a file that a running writer holds cannot be opened
// at all; the folder's access list, not an owner check, keeps other users'
// files out of reach.
void Folder::RemoveStaleTemporaries() {
    if (swept_) return;
    swept_ = true;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
        if (!IsTemporaryName(entry.path().filename().wstring())) continue;
        const HANDLE file =
            CreateFileW(entry.path().c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            RemoveOnClose(file);
        CloseHandle(file);
    }
}

TemporaryFile::TemporaryFile(Folder& folder) : folder_(folder) {
    folder.RemoveStaleTemporaries();
    std::random_device random;
    DWORD reason = 0;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".fdk%08x.tmp", unsigned(random()));
        const fs::path candidate = folder.path_ / name;
        // Shared with nobody until it is closed: no other program can open,
        // swap or remove it while it is written.
        const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            name_ = name;
            return;
        }
        reason = GetLastError();
        if (reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS) break;
    }
    throw OutputFailure(Reason(reason));
}

TemporaryFile::~TemporaryFile() { Discard(); }

void TemporaryFile::Discard() noexcept {
    if (handle_ == nullptr) return;
    if (!placed_) RemoveOnClose(handle_);
    CloseHandle(handle_);
    handle_ = nullptr;
}

void TemporaryFile::Write(const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? DWORD(1u << 30) : DWORD(size);
        DWORD wrote = 0;
        if (!WriteFile(handle_, next, chunk, &wrote, nullptr)) throw OutputFailure(Reason(GetLastError()));
        next += wrote;
        size -= wrote;
    }
}

// The rename goes through the handle that wrote the file. A file replaced
// keeps the attributes Windows gives a file renamed over it; permissions in
// the POSIX sense do not exist here.
void TemporaryFile::PlaceAs(const fs::path& name) {
    if (!FlushFileBuffers(handle_)) throw OutputFailure(Reason(GetLastError()));
    const std::wstring target = fs::absolute(folder_.path_ / name).wstring();
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    if (!SetFileInformationByHandle(handle_, FileRenameInfo, rename, DWORD(bytes)))
        throw OutputFailure(Reason(GetLastError()));
    placed_ = true;
    Discard();
}

}  // namespace fendrake::outputs
