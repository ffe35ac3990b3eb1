#pragma once
// The plug-in side of the host interface: the base class every plug-in object
// derives from first, and the settings window interface.

#include "Export.h"
#include "Wrappers.h"

#include <memory>
#include <string>

namespace Tarvex::Plugin {

class TARVEX_PLUGIN_API TarvexPlugin {
public:
    TarvexPlugin();
    TarvexPlugin(const TarvexPlugin& other);
    TarvexPlugin(TarvexPlugin&& other) noexcept;
    TarvexPlugin& operator=(const TarvexPlugin& other);
    TarvexPlugin& operator=(TarvexPlugin&& other) noexcept;
    // Not virtual: the host deletes plug-in objects only through the handle
    // that knows their full type.
    ~TarvexPlugin();

    virtual void onLoad();
    virtual void onUnload();

    std::shared_ptr<CVarManagerWrapper> console;  // filled by the host before onLoad
    std::shared_ptr<GameWrapper> game;            // filled by the host before onLoad
};

class TARVEX_PLUGIN_INTERFACE_API PluginSettingsWindow {
public:
    virtual ~PluginSettingsWindow() = default;
    virtual void DrawSettingsPanel() = 0;
    virtual std::string GetPanelName() = 0;
    // context is the host's Dear ImGui context.
    virtual void SetUiContext(std::uintptr_t context) = 0;
};

}  // namespace Tarvex::Plugin
