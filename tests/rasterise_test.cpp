// The mask made from zones, pixel for pixel against the rule it keeps: a pixel
// is marked when the world point at its centre lies in a folded shape. The
// shapes put edges, vertices and tangents exactly on pixel centres, where a
// fill that rounds its boundaries would move a pixel.

#include "MaskRules.h"
#include "Zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>

using namespace fendrake::zones;
using fendrake::Rule;

namespace {

constexpr std::uint32_t kBlue = 0x000000FFu;
constexpr std::uint32_t kRed = 0x00FF0000u;

// A polygon of `count` vertices around (cx, cy), its radius alternating
// between two values: many short edges, many crossings per row.
std::string JaggedPolygon(int count, double cx, double cy, double inner, double outer) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / count;
        const double radius = i % 2 == 0 ? outer : inner;
        text += (i ? ", [" : "[") + std::to_string(cx + radius * std::cos(angle)) + ", " +
                std::to_string(cy + radius * std::sin(angle)) + "]";
    }
    return text + "]";
}

struct Shapes {
    const char* name;
    std::function<std::string()> zones;  // the "zones" list
};

const Shapes kShapes[] = {
    {"RectEdgesOnPixelCentres", [] { return R"([{"rule": "own-half", "rect": [8, 8, 408, 136]}])"; }},
    {"RectAcrossBothAxes", [] { return R"([{"rule": "other-half", "rect": [-696, -12, 300, 904]}])"; }},
    {"RectThinnerThanAPixel", [] { return R"([{"rule": "both", "rect": [1000.1, 0, 1000.2, 5000]}])"; }},
    {"RectFarBeyondTheField", [] { return R"([{"rule": "both", "rect": [-90000, 4000, 90000, 90000]}])"; }},
    {"CircleThroughPixelCentres", [] { return R"([{"rule": "both", "circle": [8, 8, 304]}])"; }},
    {"CircleOfRadiusZeroOnACentre", [] { return R"([{"rule": "both", "circle": [40, 40, 0]}])"; }},
    {"CircleAcrossBothAxes", [] { return R"([{"rule": "own-half", "circle": [-200, 150, 800.25]}])"; }},
    {"CircleCoveringTheField", [] { return R"([{"rule": "other-half", "circle": [0, 0, 9000]}])"; }},
    {"TriangleOnPixelCentres", [] { return R"([{"rule": "own-half", "polygon": [[8, 8], [648, 8], [8, 488]]}])"; }},
    {"PolygonWithHorizontalEdgesOnCentreLines",
     [] {
         return R"([{"rule": "both", "polygon": [[8, 8], [200, 8], [200, 72], [104, 72],
                                                   [104, 40], [8, 40]]}])";
     }},
    {"SelfCrossingStar",
     [] {
         return R"([{"rule": "other-half", "polygon": [[0, 1000], [600, -800], [-950, 300], [950, 300], [-600, -800]]}])";
     }},
    {"NearlyHorizontalEdges",
     [] {
         return R"([{"rule": "own-half", "polygon": [[8, 104], [3000, 104.00000001], [3000, 200],
                                                       [8, 103.99999999]]}])";
     }},
    {"CollinearPolygon", [] { return R"([{"rule": "both", "polygon": [[8, 8], [56, 56], [104, 104]]}])"; }},
    {"ManyVertices",
     [] { return "[{\"rule\": \"both\", \"polygon\": " + JaggedPolygon(60, 300, -200, 900, 1400) + "}]"; }},
    {"OverlappingRulesAddUp",
     [] {
         return R"([{"rule": "own-half", "rect": [0, 0, 2000, 2000]}, {"rule": "other-half", "circle": [1500, 1500, 1000]},
                     {"rule": "own-half", "polygon": [[100, 100], [4000, 200], [300, 5000]]}])";
     }},
};

struct Size {
    const char* name;
    int width, height;
};

// Pixel centres of the small size lie at 8, 24, 40, ... world units, where the shapes above put
// their edges; the uneven size puts them at fractions no double holds exactly.
const Size kSizes[] = {{"Small", 256, 320}, {"Uneven", 199, 211}, {"Tiny", 3, 7}};

class Rasterise : public testing::TestWithParam<std::tuple<Shapes, Size>> {};

TEST_P(Rasterise, MarksExactlyThePixelsWhoseCentreIsInAFoldedShape) {
    const auto& [shapes, size] = GetParam();
    const std::string text = "{\"size\": [" + std::to_string(size.width) + ", " + std::to_string(size.height) +
                             "], \"background\": [1, 2, 3], \"zones\": " + shapes.zones() + "}";
    const ZoneFile zones = ParseZones(text, "zones.json");
    const MaskPicture mask = BuildMask(zones);
    ASSERT_EQ(mask.pixels.size(), std::size_t(size.width) * std::size_t(size.height));

    int wrong = 0;
    for (int r = 0; r < size.height && wrong < 5; ++r) {
        const double y = (r + 0.5) * fendrake::kMaskHeight / size.height;
        for (int c = 0; c < size.width && wrong < 5; ++c) {
            const double x = (c + 0.5) * fendrake::kMaskWidth / size.width;
            std::uint32_t expected = 0xFF010203u;
            for (const Zone& zone : zones.zones)
                if (zone.FoldedContains(x, y))
                    expected |= zone.rule == Rule::OwnHalf ? kBlue : zone.rule == Rule::OtherHalf ? kRed : kBlue | kRed;
            const std::uint32_t made = mask.pixels[std::size_t(r) * std::size_t(size.width) + std::size_t(c)];
            if (made != expected) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << c << ", " << r << ") at world (" << x << ", " << y << "): " << std::hex
                              << made << ", the point test says " << expected;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Rasterise, testing::Combine(testing::ValuesIn(kShapes), testing::ValuesIn(kSizes)),
                         [](const testing::TestParamInfo<std::tuple<Shapes, Size>>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
