#include "TemporaryFile.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fendrake::outputs {
namespace {

constexpr int kTemporaryAttempts = 16;
constexpr char kPrefix[] = ".fdk";
constexpr char kSuffix[] = ".tmp";
constexpr std::size_t kHexDigits = 8;
constexpr std::size_t kNameLength = sizeof kPrefix - 1 + kHexDigits + sizeof kSuffix - 1;
constexpr mode_t kPrivate = 0600;
constexpr mode_t kPermissionBits = 0777;  // setuid, setgid and sticky never pass to a new file
constexpr mode_t kNewFileBits = 0666;

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "the system gave no reason"; }

// Whether `name` is one of ours: ".fdk", eight hex digits, ".tmp".
bool IsTemporaryName(const char* name) {
    if (std::strlen(name) != kNameLength || std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    for (std::size_t i = 0; i < kHexDigits; ++i) {
        const char c = name[sizeof kPrefix - 1 + i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return std::strcmp(name + sizeof kPrefix - 1 + kHexDigits, kSuffix) == 0;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The files a signal handler removes before the run ends: fixed storage, as a
// handler may not allocate. A run has at most a few hundred outputs (600
// frames); beyond the list's size a file is still removed on every other way
// out.
struct PendingFile {
    volatile sig_atomic_t used;
    int folder;
    char name[kNameLength + 1];
};
constexpr int kPendingSlots = 1024;
std::array<PendingFile, kPendingSlots> pending{};

// Blocks the ending signals while the list changes, so a handler never sees
// half a slot.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

int Remember(int folder, const std::string& name) {
    const SignalsHeld held;
    for (int i = 0; i < kPendingSlots; ++i)
        if (!pending[std::size_t(i)].used) {
            PendingFile& slot = pending[std::size_t(i)];
            slot.folder = folder;
            std::memcpy(slot.name, name.c_str(), name.size() + 1);
            slot.used = 1;
            return i;
        }
    return -1;
}

void Forget(int slot) {
    if (slot < 0) return;
    const SignalsHeld held;
    pending[std::size_t(slot)].used = 0;
}

extern "C" void RemovePendingAndEnd(int signal) {
    for (const PendingFile& file : pending)
        if (file.used) unlinkat(file.folder, file.name, 0);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return kNewFileBits & ~mask;
    }();
    return mode;
}

}  // namespace

void PrepareProcessForOutputs() {
    static const bool prepared = [] {
        NewFileMode();
        // Past a file size limit, write() then fails with EFBIG, which is reported.
        std::signal(SIGXFSZ, SIG_IGN);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            sigaction(s, nullptr, &old);
            if (old.sa_handler != SIG_DFL) continue;  // ignored (nohup) or someone else's: left alone
            struct sigaction removing {};
            removing.sa_handler = RemovePendingAndEnd;
            sigemptyset(&removing.sa_mask);
            sigaction(s, &removing, nullptr);
        }
        return true;
    }();
    (void)prepared;
}

void PauseIfAsked([[maybe_unused]] const std::string& option) {
#if defined(FENDRAKE_TEST_HOOKS)
    const char* wanted = std::getenv(kPauseVariable);
    if (wanted != nullptr && option == wanted) raise(SIGSTOP);
#endif
}

Folder::~Folder() {
    if (descriptor_ >= 0) close(descriptor_);
}

std::string Folder::WhyShared() const { return whyShared_; }

void Folder::RemoveStaleTemporaries() {
    if (swept_) return;
    swept_ = true;
    const int listing = dup(descriptor_);
    if (listing < 0) return;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    rewinddir(entries);
    const uid_t me = geteuid();
    while (const dirent* entry = readdir(entries)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const int file = openat(descriptor_, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) continue;
        struct stat held {
        }, named{};
        // A writer holds its lock from just after creating the file until it
        // is renamed: a file we can lock and that still has this name is left
        // over by a run that ended.
        if (fstat(file, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me &&
            flock(file, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(descriptor_, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(held, named))
            unlinkat(descriptor_, entry->d_name, 0);
        close(file);
    }
    closedir(entries);
}

TemporaryFile::TemporaryFile(Folder& folder) : folder_(folder) {
    folder.RemoveStaleTemporaries();
    std::random_device random;
    int reason = 0;
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char name[kNameLength + 1];
        std::snprintf(name, sizeof name, "%s%08x%s", kPrefix, unsigned(random()), kSuffix);
        // Remembered before it exists, so that no signal can come between its
        // creation and the handler knowing of it.
        slot_ = Remember(folder.descriptor_, name);
        descriptor_ = openat(folder.descriptor_, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate);
        if (descriptor_ < 0) {
            reason = errno;
            Forget(slot_);
            slot_ = -1;
            if (reason == EEXIST) continue;
            break;
        }
        name_ = name;
        struct stat mine {};
        // Another run's sweep may have locked and removed the file between its
        // creation and our lock: then it has no name left, and we start again.
        if (flock(descriptor_, LOCK_EX) == 0 && fstat(descriptor_, &mine) == 0 && mine.st_nlink > 0) return;
        reason = errno;
        close(descriptor_);
        descriptor_ = -1;
        Forget(slot_);
        slot_ = -1;
        name_.clear();
    }
    throw OutputFailure(Reason(reason));
}

TemporaryFile::~TemporaryFile() { Discard(); }

void TemporaryFile::Discard() noexcept {
    if (descriptor_ < 0) return;
    if (!placed_) {
        // Only if the name is still our file: one swapped in is not ours to remove.
        struct stat mine {
        }, named{};
        if (fstat(descriptor_, &mine) == 0 &&
            fstatat(folder_.descriptor_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(mine, named))
            unlinkat(folder_.descriptor_, name_.c_str(), 0);
    }
    Forget(slot_);
    slot_ = -1;
    close(descriptor_);
    descriptor_ = -1;
}

void TemporaryFile::Write(const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(descriptor_, next, size);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw OutputFailure(Reason(errno));
        }
        next += wrote;
        size -= std::size_t(wrote);
    }
}

void TemporaryFile::PlaceAs(const std::filesystem::path& name) {
    const int folder = folder_.descriptor_;
    if (fsync(descriptor_) != 0) throw OutputFailure(Reason(errno));
    struct stat mine {
    }, target{}, named{};
    if (fstat(descriptor_, &mine) != 0) throw OutputFailure(Reason(errno));
    // One look at what is there now, without following a link: only a plain
    // file lends its permissions and owner.
    mode_t mode = NewFileMode();
    if (fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode)) {
        mode = target.st_mode & kPermissionBits;
        // Root replacing another user's file leaves it theirs.
        if (geteuid() == 0 && (target.st_uid != mine.st_uid || target.st_gid != mine.st_gid) &&
            fchown(descriptor_, target.st_uid, target.st_gid) != 0)
            throw OutputFailure(Reason(errno));
    }
    if (fchmod(descriptor_, mode) != 0) throw OutputFailure(Reason(errno));
    // The name must still be our file, or the rename would put someone
    // else's file (a link, say) in the output's place.
    if (fstatat(folder, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameInode(mine, named))
        throw OutputFailure("the file being written was swapped for another by someone else; nothing was put in place");
    if (renameat(folder, name_.c_str(), folder, name.c_str()) != 0) throw OutputFailure(Reason(errno));
    placed_ = true;
    fsync(folder);  // the rename made durable; a folder that cannot be synced is no error
    Discard();
}

}  // namespace fendrake::outputs
