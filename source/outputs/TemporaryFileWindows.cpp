#include "TemporaryFile.h"

#include "PathRule.h"
#include "Utf8.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <winternl.h>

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

// What a walk needs of each folder: to open names in it and to read its owner.
constexpr DWORD kWalkAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kFileRenameInformation = 10;

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

// Opens or creates `name` inside the folder `root` through its handle, never
// by a path that could be changed on the way. The system's error, or 0.
DWORD CreateRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
                     ULONG share, HANDLE& opened) {
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                     disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result >= 0) return 0;
    opened = nullptr;
    const DWORD error = RtlNtStatusToDosError(result);
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

// A folder of the path, opened through the one before it; with `itself`, a
// junction or symbolic link is opened itself, not where it leads.
DWORD OpenRelative(HANDLE root, const std::wstring& name, bool itself, Handle& opened) {
    HANDLE handle = nullptr;
    const ULONG options = FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT | (itself ? FILE_OPEN_REPARSE_POINT : 0);
    const DWORD error = CreateRelative(root, name, kWalkAccess, FILE_OPEN, options, kShareAll, handle);
    opened = Handle(handle);
    return error;
}

// A junction or symbolic link; other reparse points (a cloud file, a
// deduplicated one) keep their name and are folders like any other.
bool IsNameChangingReparsePoint(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return false;
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag);
}

// Whose the link is: the user running the program, the system (SYSTEM or
// Administrators, who own what an installer or an administrator made), or
// someone else. A link whose owner cannot be read is someone else's.
LinkOwner OwnerOf(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return LinkOwner::Other;
    LinkOwner kind = LinkOwner::Other;
    if (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) {
        kind = LinkOwner::System;
    } else {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            std::vector<unsigned char> buffer(256);
            DWORD size = 0;
            if (!GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size) &&
                GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
                buffer.resize(size);
                GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size);
            }
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
            if (size != 0 && EqualSid(owner, user->User.Sid)) kind = LinkOwner::User;
            CloseHandle(token);
        }
    }
    LocalFree(descriptor);
    return kind;
}

}  // namespace

// Windows ends a console program without running handlers that could remove
// files, and has no file size limit signal: nothing to prepare.
void PrepareProcessForOutputs() {}

void PauseIfAsked(const std::string&) {}

Folder::Folder(const fs::path& folder) : path_(folder) {
    const auto fail = [&](DWORD error) {
        return OutputFailure("no folder " + folder.string() + " (" + Reason(error) + ")");
    };
    // Windows takes ".." by the path's letters before it looks at the disk,
    // so a path made plain first is walked as Windows would walk it.
    const fs::path plain = folder.lexically_normal();
    // The current folder is where the user chose to be: trusted as it is.
    const fs::path start = plain.has_root_path() ? plain.root_path() : fs::path(L".");
    Handle here(CreateFileW(start.c_str(), kWalkAccess, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr));
    if (!here) throw fail(GetLastError());
    fs::path shown = plain.has_root_path() ? plain.root_path() : fs::path();
    int links = 0;
    for (const fs::path& part : plain.relative_path()) {
        if (part.empty() || part == L".") continue;
        shown /= part;
        Handle next(nullptr);
        if (const DWORD error = OpenRelative(here.get(), part.wstring(), true, next)) throw fail(error);
        if (IsNameChangingReparsePoint(next.get())) {
            const std::string why = WhyLinkNotFollowed(text::Utf8Of(shown), OwnerOf(next.get()), false);
            if (!why.empty()) throw OutputFailure(why);
            if (++links > kMostLinksOnPath) throw fail(ERROR_CANT_RESOLVE_FILENAME);
            // Judged by its owner, the link is followed by the system.
            if (const DWORD error = OpenRelative(here.get(), part.wstring(), false, next)) throw fail(error);
        }
        here = std::move(next);
    }
    handle_ = here.release();
}

Folder::~Folder() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

std::string Folder::WhyShared() const { return ""; }

// Opened without sharing, a file that a running writer holds cannot be opened
// at all; the folder's access list, not an owner check, keeps other users'
// files out of reach.
void Folder::RemoveStaleTemporaries() {
    if (swept_) return;
    swept_ = true;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (!IsTemporaryName(name)) continue;
        HANDLE file = nullptr;
        if (CreateRelative(handle_, name, DELETE, FILE_OPEN, FILE_OPEN_REPARSE_POINT, 0, file) != 0) continue;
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
        wchar_t name[32];
        std::swprintf(name, 32, L".fdk%08x.tmp", unsigned(random()));
        // Made in the folder's handle, not by path, and shared with nobody
        // until it is closed: no other program can open, swap or remove it
        // while it is written.
        HANDLE handle = nullptr;
        reason = CreateRelative(folder.handle_, name, GENERIC_WRITE | DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, 0,
                                handle);
        if (reason == 0) {
            handle_ = handle;
            name_ = fs::path(name).string();
            return;
        }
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
    const std::wstring target = name.wstring();
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    // Relative to the folder's handle: a folder on the path swapped since it
    // was opened cannot move the file elsewhere.
    rename->RootDirectory = folder_.handle_;
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtSetInformationFile(handle_, &status, rename, ULONG(bytes), FILE_INFORMATION_CLASS(kFileRenameInformation));
    if (result < 0) throw OutputFailure(Reason(RtlNtStatusToDosError(result)));
    placed_ = true;
    Discard();
}

}  // namespace fendrake::outputs
