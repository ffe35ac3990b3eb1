#pragma once
// The plug-in object: the settings, the working mask and the handlers that the
// host calls.

#include "GdiPlus.h"
#include "TarvexPlugin.h"

#include <cstdint>
#include <memory>
#include <string>

#include <fmt/format.h>

class Fendrake final : public Tarvex::Plugin::TarvexPlugin, public Tarvex::Plugin::PluginSettingsWindow {
public:
    Fendrake() = default;

    void onLoad() override;
    void onUnload() override;

    // The settings panel in the host's settings window.
    void DrawSettingsPanel() override;
    std::string GetPanelName() override;
    void SetUiContext(std::uintptr_t context) override;

    // Hook callbacks; the event's name is not needed.
    void OnVehicleInputTick(std::string eventName);
    void OnTeamBeginPlay(std::string eventName);

    // The match's server in a local match, else a null wrapper.
    ServerWrapper GetLocalServer();

    // Replaces or clears the working mask for the current map.
    void LoadMask();
    // Demolishes every car that stands on a zone forbidden to its team and half.
    void CheckCars(ServerWrapper server);
    // Draws the working mask over the field through the frame's camera.
    void DrawOverlay(CanvasWrapper canvas);

    Gdiplus::Bitmap* mapImage = nullptr;  // the working mask; null: no mask
    bool enabled = false;                 // "Enabled"
    bool maskLoaded = false;              // a tick has started a mask load since enabling
    bool drawDebug = false;               // "Draw Debug Rendering"
    bool hurtOrange = true;               // "Hurt Orange"
    bool hurtBlue = true;                 // "Hurt Blue"
    std::uintptr_t gdiplusToken = 0;     // from the GDI+ start-up

private:
    void ReleaseMask() noexcept;
};

// The console that Log writes to; a copy of the plug-in's console handle.
extern std::shared_ptr<CVarManagerWrapper> globalConsole;

// Formats with fmt and writes the text to the host console in one call.
template <typename... Args>
void Log(fmt::format_string<Args...> format, Args&&... args) {
    globalConsole->log(fmt::format(format, std::forward<Args>(args)...));
}
