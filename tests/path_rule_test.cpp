// The rule for a link on an output's path, which is ours on every system: who
// owns the link and whether others could have put it in its folder decide.

#include "PathRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fendrake::outputs::LinkOwner;
using fendrake::outputs::WhyLinkNotFollowed;

struct LinkCase {
    LinkOwner owner;
    bool holderShared;
    const char* refusal;  // a phrase of the refusal, or null when followed
};

TEST(PathRule, ALinkIsFollowedOnlyWhenNoOtherUserCouldHavePutItThere) {
    const LinkCase cases[] = {
        {LinkOwner::User, false, nullptr},
        {LinkOwner::System, false, nullptr},
        {LinkOwner::Other, false, "belongs to another user"},
        {LinkOwner::Other, true, "belongs to another user"},
        {LinkOwner::User, true, "every user can write into and that has no sticky bit"},
        {LinkOwner::System, true, "every user can write into and that has no sticky bit"},
    };
    for (const LinkCase& c : cases) {
        const std::string why = WhyLinkNotFollowed("shared/sub", c.owner, c.holderShared);
        SCOPED_TRACE(testing::Message() << "owner " << int(c.owner) << ", shared " << c.holderShared);
        if (c.refusal == nullptr) {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
            EXPECT_NE(why.find("the link shared/sub"), std::string::npos) << why;
            EXPECT_NE(why.find("not even with --allow-shared-folder"), std::string::npos) << why;
        }
    }
}

}  // namespace
