#include "Guard.h"

namespace fendrake {

void ReportError(const std::shared_ptr<CVarManagerWrapper>& console, const char* where,
                 const char* what) noexcept {
    try {
        if (console) console->log(std::string("Fendrake: error in ") + where + ": " + what);
    } catch (...) {
        // Nothing is left to report with; staying silent beats ending the game.
    }
}

}  // namespace fendrake
