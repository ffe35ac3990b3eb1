#pragma once
// The plug-in's one way to the host console.

#include "Wrappers.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

// The console that Log writes to; a copy of the plug-in's console handle.
extern std::shared_ptr<CVarManagerWrapper> globalConsole;

// Formats with fmt and writes the text to the host console in one call.
template <typename... Args>
void Log(fmt::format_string<Args...> format, Args&&... args) {
    globalConsole->log(fmt::format(format, std::forward<Args>(args)...));
}
