// Any bytes as a mask picture, within a small size: decoded as the editor
// decodes it, traced into zones, the zones file read back as `build` reads it
// and built at the traced size. Every pixel must carry the rules the picture's
// pixel carries, and the file must keep within what the reader takes; a
// refusal must be for more connected areas than a file may hold zones. Only
// pixels and limits are held, never the form of the text, so this holds for
// any tracer that keeps Trace.h's promise.

#include "DecodeInMemory.h"
#include "Fields.h"
#include "MaskRules.h"
#include "Trace.h"
#include "Zones.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace fendrake::zones;

// Small enough that a trace, a read and a build take well under a
// millisecond, and that no picture this size needs more points or text than
// a file holds, so that only the count of zones may refuse one.
constexpr int kMaxSide = 64;

[[noreturn]] void Fail(const char* what, int column = -1, int row = -1) {
    if (column >= 0)
        std::fprintf(stderr, "trace_fuzzer: %s at pixel (%d, %d)\n", what, column, row);
    else
        std::fprintf(stderr, "trace_fuzzer: %s\n", what);
    std::abort();
}

// Connected areas of each rule's pixels, pixels that meet at a corner joined:
// the fewest zones a tracer can make of the picture.
std::size_t ConnectedAreas(const fendrake::image::DecodedPicture& picture) {
    const int width = picture.width, height = picture.height;
    std::size_t areas = 0;
    for (const fendrake::Rule rule : {fendrake::Rule::OwnHalf, fendrake::Rule::OtherHalf}) {
        std::vector<bool> seen(std::size_t(width) * std::size_t(height));
        const auto marked = [&](int c, int r) {
            return fendrake::Holds(fendrake::RulesOf(picture.pixels[std::size_t(r) * std::size_t(width) + c]), rule);
        };
        std::vector<int> stack;
        for (int start = 0; start < width * height; ++start) {
            if (seen[start] || !marked(start % width, start / width)) continue;
            ++areas;
            seen[start] = true;
            stack.push_back(start);
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int c = at % width + dc, r = at / width + dr;
                        if (c < 0 || r < 0 || c >= width || r >= height) continue;
                        const int next = r * width + c;
                        if (seen[next] || !marked(c, r)) continue;
                        seen[next] = true;
                        stack.push_back(next);
                    }
            }
        }
    }
    return areas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fendrake::image::DecodedPicture picture = fendrake::image::DecodeInMemory(data, size);
    if (picture.status != Gdiplus::Ok || picture.width > kMaxSide || picture.height > kMaxSide) return 0;
    if (picture.width <= 0 || picture.height <= 0) Fail("a decoded picture without pixels");

    const TracedMask traced =
        TraceMask({reinterpret_cast<const std::uint32_t*>(picture.pixels.get()), picture.width, picture.height,
                   std::ptrdiff_t(picture.width) * std::ptrdiff_t(sizeof(std::uint32_t))});
    if (traced.Refused()) {
        if (ConnectedAreas(picture) <= kMaxZones) Fail("refused a picture whose areas a zones file holds");
        return 0;
    }
    if (traced.width != picture.width || traced.height != picture.height || traced.stretched)
        Fail("traced at another size than the picture's");
    if (traced.text.size() > kZonesFileBytes) Fail("the zones file is over the size the reader takes");

    ZoneFile zones;
    try {
        zones = ParseZones(traced.text, "traced.json");
    } catch (const fendrake::InputError& error) {
        std::fprintf(stderr, "trace_fuzzer: %s\n%s\n", error.what(), traced.text.c_str());
        Fail("the reader refused the traced zones");
    }
    // The reader enforces these; held here too, so that a later reader that
    // lets one slip is caught with the tracer that passed it.
    if (zones.zones.size() > kMaxZones) Fail("more zones than a file holds");
    if (VerticesOf(zones) > kMaxVertices) Fail("more polygon points than a file holds");
    for (const Zone& zone : zones.zones) {
        for (const WorldPoint& point : zone.points)
            if (!(std::fabs(point.x) <= kCoordinateLimit && std::fabs(point.y) <= kCoordinateLimit))
                Fail("a coordinate beyond the limit");
        if (!(std::fabs(zone.radius) <= kCoordinateLimit)) Fail("a radius beyond the limit");
    }
    if (zones.width != picture.width || zones.height != picture.height) Fail("the file's size is not the picture's");

    const MaskPicture built = BuildMask(zones);
    for (int r = 0; r < picture.height; ++r)
        for (int c = 0; c < picture.width; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(picture.width) + std::size_t(c);
            if (fendrake::RulesOf(picture.pixels[at]) != fendrake::RulesOf(built.pixels[at])) {
                std::fprintf(stderr, "picture 0x%08X, built 0x%08X\n%s\n", unsigned(picture.pixels[at]),
                             unsigned(built.pixels[at]), traced.text.c_str());
                Fail("the built mask's rules differ from the picture's", c, r);
            }
        }
    return 0;
}
