// The plug-in's page in the host's settings window. The host owns the Dear
// ImGui context, the frame and the window; the panel only adds its widgets.

#include "Fendrake.h"

#include "Guard.h"

#include <imgui.h>

void Fendrake::SetUiContext(std::uintptr_t context) {
    ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
}

std::string Fendrake::GetPanelName() { return "Fendrake"; }

void Fendrake::DrawSettingsPanel() {
    fendrake::Guard("settings panel", [this] {
        ImGui::Checkbox("Enabled", &settings.enabled);
        // Read after the box above, so a click that ticks it shows these at once.
        if (settings.enabled) {
            ImGui::Checkbox("Hurt Blue", &settings.hurtBlue);
            ImGui::Checkbox("Hurt Orange", &settings.hurtOrange);
        }
        ImGui::Separator();
        ImGui::Checkbox("Draw Debug Rendering", &settings.drawDebug);
    });
}
