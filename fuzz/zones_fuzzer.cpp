// Any bytes as a zones file: read as `fendrake-mask build` reads it and, when
// it is taken, filled into a small mask, every pixel of which must agree with
// the point test at its centre. A recipe (Grow.h) makes a file of up to 2 MiB.

#include "Fields.h"
#include "Grow.h"
#include "Zones.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace fendrake::zones;

// Small enough that a run with the point test at every pixel stays quick.
constexpr int kMaxSide = 48;
constexpr std::size_t kMaxPointTests = 4'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZoneFile zones;
    try {
        zones = ParseZones(fendrake::fuzz::Grown(data, size), "fuzz.json");
    } catch (const fendrake::InputError&) {
        return 0;
    }
    zones.width = std::min(zones.width, kMaxSide);
    zones.height = std::min(zones.height, kMaxSide);
    const MaskPicture mask = BuildMask(zones);

    std::size_t edges = 0;
    for (const Zone& zone : zones.zones) edges += std::max<std::size_t>(zone.points.size(), 1);
    if (edges * std::size_t(zones.width) * std::size_t(zones.height) > kMaxPointTests) return 0;
    for (int r = 0; r < zones.height; ++r) {
        const double y = (r + 0.5) * fendrake::kMaskHeight / zones.height;
        for (int c = 0; c < zones.width; ++c) {
            const double x = (c + 0.5) * fendrake::kMaskWidth / zones.width;
            std::uint32_t marks = 0;
            for (const Zone& zone : zones.zones)
                if (zone.FoldedContains(x, y)) marks |= fendrake::MarkOf(zone.rule);
            const std::uint32_t made = mask.pixels[std::size_t(r) * std::size_t(zones.width) + std::size_t(c)];
            // Every mark the point test gives is set; no other blue or red 255 is.
            if ((made & marks) != marks) std::abort();
            if ((marks & 0xFFu) == 0 && (made & 0xFFu) == 0xFFu) std::abort();
            if ((marks & 0xFF0000u) == 0 && (made & 0xFF0000u) == 0xFF0000u) std::abort();
        }
    }
    return 0;
}
