// Entry points, export record, load and unload, the hooks and the local-match gate.

#include "Fendrake.h"

#include "GameEvents.h"
#include "Guard.h"
#include "PluginExport.h"

#include <cstdint>
#include <new>

// Declared in this order so that unloading the library releases the console
// first, then the plug-in object.
static std::shared_ptr<Fendrake> pluginHandle;
std::shared_ptr<CVarManagerWrapper> globalConsole;

// --- exports -----------------------------------------------------------------------

TARVEX_C_EXPORT void* getPlugin() noexcept;
TARVEX_C_EXPORT void deleteMe() noexcept;

// Static storage: the padding after revision and kind is zero.
TARVEX_C_EXPORT const PluginExportRecord exports = {
    kPluginExportRevision, __FILE__, "Fendrake", "velmora", "1.0.0.44", kPluginExportKind, &getPlugin, &deleteMe,
};

void* getPlugin() noexcept {
    if (!pluginHandle) {
        try {
            pluginHandle = std::shared_ptr<Fendrake>(new Fendrake());
        } catch (const std::bad_alloc&) {
            // The host finds an empty handle: no plug-in, and nothing thrown into it.
        }
    }
    return &pluginHandle;
}

void deleteMe() noexcept { pluginHandle.reset(); }

// --- load and unload ---------------------------------------------------------------------

void Fendrake::onLoad() {
    fendrake::Guard(console, "load", [this] {
        globalConsole = console;

        Gdiplus::GdiplusStartupInput input;  // version 1, nothing suppressed
        Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);

        game->HookEventPost(Tarvex::Events::kVehicleInput, [this](std::string eventName) {
            fendrake::Guard(console, "vehicle-input hook", [&] { OnVehicleInputTick(std::move(eventName)); });
        });
        game->HookEventPost(Tarvex::Events::kTeamBeginPlay, [this](std::string eventName) {
            fendrake::Guard(console, "team begin-play hook", [&] { OnTeamBeginPlay(std::move(eventName)); });
        });
        game->RegisterDrawable([this](CanvasWrapper canvas) {
            fendrake::Guard(console, "drawable", [&] { DrawOverlay(canvas); });
        });
    });
}

void Fendrake::onUnload() {
    fendrake::Guard(console, "unload", [this] {
        ReleaseMask();
        Gdiplus::GdiplusShutdown(gdiplusToken);
    });
}

void Fendrake::ReleaseMask() noexcept {
    delete mapImage;
    mapImage = nullptr;
}

// --- hooks ---------------------------------------------------------------------------------

void Fendrake::OnVehicleInputTick(std::string /*eventName*/) {
    if (!enabled) {
        maskLoaded = false;
        return;
    }
    ServerWrapper server = GetLocalServer();
    if (!server) return;
    if (!maskLoaded) {
        // Set before the load so that a failed load is not retried every tick.
        maskLoaded = true;
        LoadMask();
    }
    CheckCars(server);
}

void Fendrake::OnTeamBeginPlay(std::string /*eventName*/) { LoadMask(); }

ServerWrapper Fendrake::GetLocalServer() {
    if (game->IsInOnlineGame()) return ServerWrapper(0);
    if (game->IsInGame()) {
        ServerWrapper server = game->GetGameEventAsServer();
        if (server.IsNull()) console->log("null server");
        return server;
    }
    console->log("no server");
    return ServerWrapper(0);
}
