#pragma once
// Keeps errors away from the host: an error that leaves one of the plug-in's
// entry points would end the game, so each entry point reports it on the
// console instead and returns with the state it had reached.

#include "Log.h"

#include <exception>

namespace fendrake {

// One console line, "Fendrake: error in <where>: <what>"; silent when even
// that fails, since there is nothing left to report with.
inline void ReportError(const char* where, const char* what) noexcept {
    try {
        if (globalConsole) Log("Fendrake: error in {}: {}", where, what);
    } catch (...) {
    }
}

template <typename F>
void Guard(const char* where, F&& action) noexcept {
    try {
        action();
    } catch (const std::exception& e) {
        ReportError(where, e.what());
    } catch (...) {
        ReportError(where, "unknown error");
    }
}

}  // namespace fendrake
