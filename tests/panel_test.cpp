// The four check boxes of the settings panel, in real Dear ImGui frames.

#include "TestSupport.h"

#include <gtest/gtest.h>

using fendrake::test::LoadedPlugin;

// In the description "[ ]" is an unticked box and "---" a separator. The team boxes are absent,
// not merely unticked.
TEST(Panel, FreshPanelShowsEnabledAndDebugUnticked) {
    LoadedPlugin p;
    EXPECT_EQ(p.Panel().DrawFrame().Describe(), "[ ] Enabled, ---, [ ] Draw Debug Rendering");
    EXPECT_EQ(p.Panel().PanelName(), "Fendrake");
}

TEST(Panel, TickingEnabledShowsTeamBoxesInTheSameFrame) {
    LoadedPlugin p;
    p.Panel().DrawFrame();
    const sim::PanelFrame frame = p.Panel().Click("Enabled");
    EXPECT_EQ(frame.Describe(), "[x] Enabled, [x] Hurt Blue, [x] Hurt Orange, ---, [ ] Draw Debug Rendering");
}

// Hurt Orange is the one changed because both team boxes start ticked: only an unticked box coming
// back unticked tells a kept value from a reset one.
TEST(Panel, UntickingEnabledHidesTeamBoxesAndKeepsTheirValues) {
    LoadedPlugin p;
    p.Panel().Click("Enabled");
    p.Panel().Click("Hurt Orange");
    EXPECT_EQ(p.Panel().Click("Enabled").Describe(), "[ ] Enabled, ---, [ ] Draw Debug Rendering");
    EXPECT_EQ(p.Panel().Click("Enabled").Describe(),
              "[x] Enabled, [x] Hurt Blue, [ ] Hurt Orange, ---, [ ] Draw Debug Rendering");
    EXPECT_EQ(p.Panel().Click("Draw Debug Rendering").Describe(),
              "[x] Enabled, [x] Hurt Blue, [ ] Hurt Orange, ---, [x] Draw Debug Rendering");
    EXPECT_EQ(p.host.settings->GetPanelName(), "Fendrake");
}

TEST(Panel, HiddenBoxesCannotBeClicked) {
    LoadedPlugin p;
    // A frame is drawn first, so the click fails because the box is hidden and not because nothing
    // was drawn yet.
    p.Panel().DrawFrame();
    EXPECT_THROW(p.Panel().Click("Hurt Blue"), std::runtime_error);
}

TEST(Panel, TickingEnabledSwitchesTheTickOn) {
    LoadedPlugin p;
    p.Tick();
    // With Enabled unticked, a tick must return before asking about the game.
    EXPECT_EQ(p.Calls("IsInOnlineGame"), 0);
    p.Panel().Click("Enabled");
    p.Tick();
    EXPECT_GT(p.Calls("GetGameEventAsServer"), 0) << "the next tick asks for the server";
}
