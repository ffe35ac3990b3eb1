/*
 * Looks for a fault's word in a comma-separated environment variable, read afresh on each call;
 * without FENDRAKE_TEST_HOOKS the answer is always false.
 */
#include "Faults.h"

#include "LayerFaults.h"

#include <cstdlib>
#include <string_view>

namespace fendrake::image {

bool FaultRequested(Fault fault) noexcept {
#if !defined(FENDRAKE_TEST_HOOKS)
    (void)fault;
    return false;
#else
    const char* value = std::getenv(kFaultsVariable);
    if (!value) return false;
    const std::string_view wanted = fault == Fault::Alloc ? "alloc" : fault == Fault::Raster ? "raster" : "lockbits";
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // Items match whole, spaces included: "alloc, raster" requests alloc but not raster.
        if (rest.substr(0, comma) == wanted) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
#endif
}

}  // namespace fendrake::image
