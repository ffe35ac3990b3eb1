// A plug-in library that lets errors out of its callbacks, which the real one
// never does: the host must catch and report them.

#include "GameEvents.h"
#include "PluginExport.h"
#include "TarvexPlugin.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

class Faulty final : public Tarvex::Plugin::TarvexPlugin {
public:
    void onLoad() override {
        console->log("faulty plug-in loaded");
        game->HookEventPost(Tarvex::Events::kVehicleInput,
                            [](std::string) { throw std::runtime_error("thrown by the vehicle-input hook"); });
        game->RegisterDrawable([](CanvasWrapper) { throw 7; });
    }
};

std::shared_ptr<Faulty> handle;

}  // namespace

TARVEX_C_EXPORT void* getPlugin() noexcept;
TARVEX_C_EXPORT void deleteMe() noexcept;

TARVEX_C_EXPORT const PluginExportRecord exports = {kPluginExportRevision, __FILE__,   "Faulty", "faulty", "0.0.0.1",
                                                    kPluginExportKind,     &getPlugin, &deleteMe};

void* getPlugin() noexcept {
    if (!handle) handle = std::make_shared<Faulty>();
    return &handle;
}

void deleteMe() noexcept { handle.reset(); }
