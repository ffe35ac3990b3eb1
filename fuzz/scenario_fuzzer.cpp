// Any bytes as a scenario of tarvex-sim, read as `tarvex-sim run` reads it:
// taken, or refused with one message, in time that grows with the text alone.

#include "Scenario.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        sim::ParseScenario(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", "/nonexistent");
    } catch (const sim::ScenarioError&) {
    }
    return 0;
}
