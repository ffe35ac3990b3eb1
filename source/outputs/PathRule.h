#pragma once
// The rule for a link met on the way to an output's folder, the same on every
// system and kernel: a link is followed only when nobody but the user running
// the program, or the system itself, can have put it there or made it lead
// elsewhere. A kernel's own protection of links (or its absence) changes
// nothing, so a run is as safe under a sticky /tmp on a machine that does not
// protect links as on one that does.

#include <string>

namespace fendrake::outputs {

// Who owns a link (a symbolic link, or on Windows a junction or any other
// name-changing reparse point) on an output's path.
enum class LinkOwner {
    User,    // the user running the program
    System,  // root; on Windows SYSTEM or the Administrators group
    Other,
};

// Why the link `shown` (the path up to and including it) may not be followed,
// or empty when it may. `holderSharedWithOthers`: the folder holding the link
// can be written into by other users without the sticky bit's protection
// (POSIX; on Windows a folder's access list decides, and this is false), so
// another user could have put the link there in place of ours.
std::string WhyLinkNotFollowed(const std::string& shown, LinkOwner owner, bool holderSharedWithOthers);

// At most this many links are followed on one path; more is a loop.
inline constexpr int kMostLinksOnPath = 40;

}  // namespace fendrake::outputs
