// A plug-in library that lets errors out of its callbacks, which the real one
// never does: the host must catch and report them.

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
        game->HookEventPost("Function TAGame.Car_TA.SetVehicleInput",
                            [](std::string) { throw std::runtime_error("thrown by the vehicle-input hook"); });
        game->RegisterDrawable([](CanvasWrapper) { throw 7; });
    }
};

std::shared_ptr<Faulty> handle;

}  // namespace

TARVEX_C_EXPORT void* getPlugin() noexcept;
TARVEX_C_EXPORT void deleteMe() noexcept;

struct Record {
    std::int32_t revision;
    const char* sourcePath;
    const char* className;
    const char* title;
    const char* version;
    std::int32_t kind;
    void* (*getPluginFn)() noexcept;
    void (*deleteMeFn)() noexcept;
};

TARVEX_C_EXPORT const Record exports = {95, __FILE__, "Faulty", "faulty", "0.0.0.1", 1, &getPlugin, &deleteMe};

void* getPlugin() noexcept {
    if (!handle) handle = std::make_shared<Faulty>();
    return &handle;
}

void deleteMe() noexcept { handle.reset(); }
