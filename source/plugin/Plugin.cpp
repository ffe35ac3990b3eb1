// Entry points, export record, load and unload, the hooks and the local-match gate.

#include "Fendrake.h"

#include "CarCheck.h"
#include "GameEvents.h"
#include "Guard.h"
#include "Log.h"
#include "MaskLoading.h"
#include "Overlay.h"
#include "PluginExport.h"

#include <cstdint>
#include <memory>
#include <new>

// The object's layout after its two bases stays as the host has known it: the
// raster handle, the five one-byte switches, the GDI+ token. The host is
// 64-bit; the editor's 32-bit module links the plug-in in, and no host sees it.
static_assert(sizeof(fendrake::MaskRaster) == sizeof(void*));
static_assert(sizeof(fendrake::Settings) == 5);
#if !defined(__EMSCRIPTEN__)
static_assert(sizeof(Fendrake) == sizeof(Tarvex::Plugin::TarvexPlugin) + sizeof(void*) /* settings window */ +
                                      sizeof(void*) + sizeof(void*) /* five flags, padded */ + sizeof(std::uintptr_t));
#endif

// Declared in this order so that unloading the library releases the console
// first, then the plug-in object.
static std::shared_ptr<Fendrake> pluginHandle;
std::shared_ptr<CVarManagerWrapper> globalConsole;

// --- exports -----------------------------------------------------------------------

TARVEX_C_EXPORT void* getPlugin() noexcept;
TARVEX_C_EXPORT void deleteMe() noexcept;

// Static storage: the padding after revision and kind is zero.
TARVEX_C_EXPORT const PluginExportRecord exports = {
    kPluginExportRevision, __FILE__, "Fendrake", "velmora", FENDRAKE_VERSION, kPluginExportKind, &getPlugin, &deleteMe,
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
    globalConsole = console;
    fendrake::Guard("load", [this] {
        Gdiplus::GdiplusStartupInput input;  // version 1, nothing suppressed
        Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);

        game->HookEventPost(Tarvex::Events::kVehicleInput, [this](std::string eventName) {
            fendrake::Guard("vehicle-input hook", [&] { OnVehicleInputTick(std::move(eventName)); });
        });
        game->HookEventPost(Tarvex::Events::kTeamBeginPlay, [this](std::string eventName) {
            fendrake::Guard("team begin-play hook", [&] { OnTeamBeginPlay(std::move(eventName)); });
        });
        game->RegisterDrawable([this](CanvasWrapper canvas) {
            fendrake::Guard("drawable", [&] { fendrake::DrawOverlay(*game, canvas, mapImage, settings); });
        });
    });
}

void Fendrake::onUnload() {
    fendrake::Guard("unload", [this] {
        mapImage.Release();
        Gdiplus::GdiplusShutdown(gdiplusToken);
    });
}

// --- hooks ---------------------------------------------------------------------------------

void Fendrake::OnVehicleInputTick(std::string /*eventName*/) {
    if (!settings.enabled) {
        settings.maskLoaded = false;
        return;
    }
    ServerWrapper server = GetLocalServer();
    if (!server) return;
    if (!settings.maskLoaded) {
        // Set before the load so that a failed load is not retried every tick.
        settings.maskLoaded = true;
        fendrake::LoadMask(*game, mapImage);
    }
    fendrake::CheckCars(server, mapImage, settings);
}

void Fendrake::OnTeamBeginPlay(std::string /*eventName*/) {
    // Without a local server the mask stays as it is.
    if (GetLocalServer().IsNull()) return;
    fendrake::LoadMask(*game, mapImage);
}

ServerWrapper Fendrake::GetLocalServer() {
    if (game->IsInOnlineGame()) return ServerWrapper(0);
    if (game->IsInGame()) {
        ServerWrapper server = game->GetGameEventAsServer();
        if (server.IsNull()) Log("null server");
        return server;
    }
    Log("no server");
    return ServerWrapper(0);
}
