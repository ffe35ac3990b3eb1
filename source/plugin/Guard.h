#pragma once
// Keeps errors away from the host: an error that leaves one of the plug-in's
// entry points would end the game, so each entry point reports it on the
// console instead and returns with the state it had reached.

#include "Wrappers.h"

#include <exception>
#include <memory>
#include <string>

namespace fendrake {

void ReportError(const std::shared_ptr<CVarManagerWrapper>& console, const char* where,
                 const char* what) noexcept;

template <typename F>
void Guard(const std::shared_ptr<CVarManagerWrapper>& console, const char* where, F&& action) noexcept {
    try {
        action();
    } catch (const std::exception& e) {
        ReportError(console, where, e.what());
    } catch (...) {
        ReportError(console, where, "unknown error");
    }
}

}  // namespace fendrake
