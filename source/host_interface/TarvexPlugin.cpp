#include "TarvexPlugin.h"

#include <utility>

namespace Tarvex::Plugin {

TarvexPlugin::TarvexPlugin() = default;
TarvexPlugin::TarvexPlugin(const TarvexPlugin& other) = default;
TarvexPlugin::TarvexPlugin(TarvexPlugin&& other) noexcept = default;
TarvexPlugin& TarvexPlugin::operator=(const TarvexPlugin& other) = default;
TarvexPlugin& TarvexPlugin::operator=(TarvexPlugin&& other) noexcept = default;

// Members are destroyed in reverse order: game first, then console.
TarvexPlugin::~TarvexPlugin() = default;

void TarvexPlugin::onLoad() {}
void TarvexPlugin::onUnload() {}

}  // namespace Tarvex::Plugin
