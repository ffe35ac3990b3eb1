#pragma once
// The plug-in object: what the host sees of the plug-in. It wires the hooks,
// the drawable and the settings panel to the mask loading, the car check and
// the overlay, and owns the working mask and the settings they share.

#include "GdiPlus.h"
#include "MaskRaster.h"
#include "Settings.h"
#include "TarvexPlugin.h"

#include <cstdint>
#include <string>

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

    fendrake::MaskRaster mapImage;    // the working mask; empty: no mask
    fendrake::Settings settings;      // the check boxes, and the tick's load flag
    std::uintptr_t gdiplusToken = 0;  // from the GDI+ start-up
};
