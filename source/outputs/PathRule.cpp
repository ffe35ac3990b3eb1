/*
 * Turns a link's owner and the state of the folder holding it into a refusal message, or an empty
 * string when it may be followed.
 */
#include "PathRule.h"

namespace fendrake::outputs {

std::string WhyLinkNotFollowed(const std::string& shown, LinkOwner owner, bool holderSharedWithOthers) {
    if (owner == LinkOwner::Other)
        return "the link " + shown +
               " on its path belongs to another user, who could make it lead anywhere; links of other users are "
               "never followed, not even with --allow-shared-folder";
    // Applies even to links owned by the user or the system: ownership alone is not enough here.
    if (holderSharedWithOthers)
        return "the link " + shown +
               " on its path lies in a folder that every user can write into and that has no sticky bit, so "
               "another user could have put it there; such links are never followed, not even with "
               "--allow-shared-folder";
    return "";
}

}  // namespace fendrake::outputs
