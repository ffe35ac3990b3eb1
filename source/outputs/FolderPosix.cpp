// The walk to an output's folder. Only the last folder used to be checked: a
// folder higher up that another user can change let them rename a folder on
// the path and put a link in its place, and a kernel that does not protect
// links followed it. Here every part is opened through the one before it,
// without following a link, and a link is followed only by our own rule.

#include "PathRule.h"
#include "TemporaryFile.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fendrake::outputs {
namespace {

// Enough to open a folder through it and to look at it; O_PATH also passes a
// folder we may search but not list, as a walk by path would.
#if defined(O_PATH)
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

std::string Reason(int error) { return error != 0 ? std::strerror(error) : "the system gave no reason"; }

class Handle {
public:
    explicit Handle(int descriptor) : descriptor_(descriptor) {}
    Handle(Handle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Whether users other than its owner can add, remove and rename names in the
// folder. The other-write bit alone decides: a group is chosen by its owner.
bool SharedWithOthers(int folder) {
    struct stat status {};
    if (fstat(folder, &status) != 0) return false;
    return (status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) == 0;
}

std::deque<std::string> Parts(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Joined(const std::string& shown, const std::string& part) {
    if (shown.empty()) return part;
    return shown.back() == '/' ? shown + part : shown + "/" + part;
}

LinkOwner OwnerOf(const struct stat& link) {
    if (link.st_uid == geteuid()) return LinkOwner::User;
    return link.st_uid == 0 ? LinkOwner::System : LinkOwner::Other;
}

// The link's text, read only if the name still holds the link whose owner was
// judged; a link swapped in between would otherwise be followed unjudged.
bool ReadLink(int folder, const std::string& name, const struct stat& judged, std::string& target) {
    std::vector<char> text(std::size_t(judged.st_size) + 2);
    const ssize_t length = readlinkat(folder, name.c_str(), text.data(), text.size());
    struct stat after {};
    if (length < 0 || std::size_t(length) >= text.size() - 1 ||
        fstatat(folder, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 || after.st_dev != judged.st_dev ||
        after.st_ino != judged.st_ino || after.st_uid != judged.st_uid)
        return false;
    target.assign(text.data(), std::size_t(length));
    return true;
}

}  // namespace

Folder::Folder(const std::filesystem::path& folder) : path_(folder) {
    const std::string given = folder.string();
    const auto fail = [&](int error) { return OutputFailure("no folder " + given + " (" + Reason(error) + ")"); };
    const bool absolute = !given.empty() && given.front() == '/';
    // The current folder is where the user chose to be: trusted as it is.
    Handle here(open(absolute ? "/" : ".", kWalkFlags));
    if (!here) throw fail(errno);
    std::string shown = absolute ? "/" : "";
    std::string firstShared;
    const auto note = [&] {
        if (firstShared.empty() && SharedWithOthers(here.get())) firstShared = shown.empty() ? "." : shown;
    };
    note();
    std::deque<std::string> todo = Parts(given);
    int links = 0;
    while (!todo.empty()) {
        const std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == ".") continue;
        // ".." is the parent of the folder reached, after any link: physical.
        Handle next(openat(here.get(), part.c_str(), kWalkFlags));
        if (!next) {
            const int error = errno;
            struct stat link {};
            if (fstatat(here.get(), part.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode))
                throw fail(error);
            const std::string why =
                WhyLinkNotFollowed(Joined(shown, part), OwnerOf(link), SharedWithOthers(here.get()));
            if (!why.empty()) throw OutputFailure(why);
            if (++links > kMostLinksOnPath) throw fail(ELOOP);
            std::string target;
            if (!ReadLink(here.get(), part, link, target))
                throw OutputFailure("the link " + Joined(shown, part) + " on its path changed while it was read");
            const std::deque<std::string> more = Parts(target);
            todo.insert(todo.begin(), more.begin(), more.end());
            if (!target.empty() && target.front() == '/') {
                here = Handle(open("/", kWalkFlags));
                if (!here) throw fail(errno);
                shown = "/";
                note();
            }
            continue;
        }
        here = std::move(next);
        shown = Joined(shown, part);
        note();
    }
    descriptor_ = openat(here.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) throw fail(errno);
    if (SharedWithOthers(descriptor_))
        whyShared_ = "its folder " + given +
                     " can be written by every user and has no sticky bit, so another user could swap the file while "
                     "it is written (pass --allow-shared-folder to write there anyway)";
    else if (!firstShared.empty())
        whyShared_ = "the folder " + firstShared +
                     " on its path can be written by every user and has no sticky bit, so another user could put "
                     "another folder in its place while the file is written (pass --allow-shared-folder to write "
                     "there anyway)";
}

}  // namespace fendrake::outputs
