#pragma once
// The host's settings window, headless: real Dear ImGui frames in a context
// with its font atlas built and no renderer. What a frame showed is read back
// from its draw data, and clicks go in as real mouse input.

#include "TarvexPlugin.h"

#include <optional>
#include <string>
#include <vector>

struct ImGuiContext;

namespace sim {

struct PanelItem {
    enum class Kind { Checkbox, Separator };
    Kind kind = Kind::Checkbox;
    std::string label;                     // check boxes only
    bool ticked = false;                   // check boxes only
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box's own square, in screen pixels
};

// What one frame of the panel showed, top to bottom.
struct PanelFrame {
    std::vector<PanelItem> items;
    const PanelItem* Find(const std::string& label) const;
    std::vector<std::string> Labels() const;
    std::string Describe() const;  // e.g. "[x] Enabled, [ ] Hurt Blue, ---, [ ] Draw Debug Rendering"
};

class SettingsWindow {
public:
    explicit SettingsWindow(Tarvex::Plugin::PluginSettingsWindow& panel);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // One frame with the mouse where it is.
    PanelFrame DrawFrame();
    // Moves the mouse over the labelled box of the last frame, presses and
    // releases the left button, one frame each. Returns the frame of the release.
    // Throws std::runtime_error when the last frame showed no such box.
    PanelFrame Click(const std::string& label);
    // Clicks until the box shows the wanted state; returns the last frame.
    PanelFrame SetTicked(const std::string& label, bool ticked);

    const PanelFrame& LastFrame() const { return last_; }
    std::string PanelName() const { return name_; }

private:
    PanelFrame Frame(float mouseX, float mouseY, bool mouseDown);

    Tarvex::Plugin::PluginSettingsWindow& panel_;
    ImGuiContext* context_ = nullptr;
    std::string name_;
    PanelFrame last_;
};

}  // namespace sim
