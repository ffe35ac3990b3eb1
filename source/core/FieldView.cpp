/*
 * Draws the field picture from a mask raster that covers one quarter of the field. The raster is
 * first reduced to one rule set per square, and each picture pixel then looks up its mirrored
 * square and tests the rule each team obeys in that half. Zones are painted first, then the frame,
 * then the halfway line, each over what came before.
 */
#include "FieldView.h"

#include <cstddef>

namespace fendrake {
namespace {

constexpr int kQuarterColumns = kMaskWidth / kFieldScale;
constexpr int kQuarterRows = kMaskHeight / kFieldScale;
// With a remainder, the last mask columns and rows would index squares past the end of the grid.
static_assert(kMaskWidth % kFieldScale == 0 && kMaskHeight % kFieldScale == 0);

// The rules held anywhere in each kFieldScale square of the raster.
std::vector<RuleSet> MarksOfSquares(const PixelRows& raster) {
    std::vector<RuleSet> marks(std::size_t(kQuarterColumns) * kQuarterRows, 0);
    // The loops below run to the mask's size, not the raster's own, so another size must stop
    // here.
    if (raster.pixels == nullptr || raster.width != kMaskWidth || raster.height != kMaskHeight) return marks;
    for (int row = 0; row < kMaskHeight; ++row) {
        const std::uint32_t* in = RowOf(raster, row);
        RuleSet* out = marks.data() + std::size_t(row / kFieldScale) * kQuarterColumns;
        // Rules are or-ed together, so one marked unit marks its square: columns 16 to 23 all feed
        // square 2.
        for (int column = 0; column < kMaskWidth; ++column) out[column / kFieldScale] |= RulesOf(in[column]);
    }
    return marks;
}

// Does no bounds check; x and y must lie inside the picture.
void Put(FieldPicture& picture, int x, int y, Rgb colour) noexcept {
    std::uint8_t* p = picture.rgb.data() + (std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

}  // namespace

FieldPicture DrawField(const PixelRows& raster) {
    const std::vector<RuleSet> marks = MarksOfSquares(raster);
    FieldPicture picture{kFieldWidth, kFieldHeight,
                         std::vector<std::uint8_t>(std::size_t(kFieldWidth) * kFieldHeight * 3)};
    for (int y = 0; y < kFieldHeight; ++y) {
        // The upper half is Y < 0, the blue team's home; rows mirror about the halfway line.
        const bool blueHome = y < kQuarterRows;
        const float halfY = blueHome ? -1.0f : 1.0f;  // any Y of this half
        const Rule blueObeys = RuleFor(kBlueTeam, halfY);
        const Rule orangeObeys = RuleFor(kOrangeTeam, halfY);
        const int quarterRow = blueHome ? kQuarterRows - 1 - y : y - kQuarterRows;
        for (int x = 0; x < kFieldWidth; ++x) {
            // Square 0 adjoins the centre line: picture columns kQuarterColumns - 1 and
            // kQuarterColumns both read it.
            const int quarterColumn = x < kQuarterColumns ? kQuarterColumns - 1 - x : x - kQuarterColumns;
            const RuleSet m = marks[std::size_t(quarterRow) * kQuarterColumns + std::size_t(quarterColumn)];
            const bool blueOut = Holds(m, blueObeys);
            const bool orangeOut = Holds(m, orangeObeys);
            // Stripes use picture coordinates, so they are not mirrored with the squares.
            Put(picture, x, y, ZoneColour(blueOut, orangeOut, x, y));
        }
    }
    for (int y = 0; y < kFieldHeight; ++y) {
        const Rgb team = y < kQuarterRows ? kBlueHalfFrame : kOrangeHalfFrame;
        const bool endRow = y < kHalfFrameWidth || y >= kFieldHeight - kHalfFrameWidth;
        for (int x = 0; x < kFieldWidth; ++x)
            if (endRow || x < kHalfFrameWidth || x >= kFieldWidth - kHalfFrameWidth) Put(picture, x, y, team);
    }
    // The halfway line, Y = 0, lies between the two middle rows; it is drawn on both.
    for (int x = 0; x < kFieldWidth; ++x) {
        Put(picture, x, kQuarterRows - 1, kHalfwayLine);
        Put(picture, x, kQuarterRows, kHalfwayLine);
    }
    return picture;
}

}  // namespace fendrake
