// Any bytes as a scenario of tarvex-sim, read as `tarvex-sim run` reads it:
// taken, or refused with one message, in time that grows with the text alone.
// A recipe (Grow.h) makes a file of up to 2 MiB.

#include "Grow.h"
#include "Scenario.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        sim::ParseScenario(fendrake::fuzz::Grown(data, size), "fuzz.json", "/nonexistent");
    } catch (const sim::ScenarioError&) {
    }
    return 0;
}
