/*
 * Tallies, for each picture pixel along one axis, how many raster pixels StretchSource assigns to
 * it and where the first lies, then reduces those tallies to the extremes in AxisStretch.
 */
#include "StretchAnalysis.h"

#include "Stretch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace fendrake::zones {

AxisStretch StretchOf(int rasterExtent, int pictureExtent) {
    AxisStretch axis;
    if (pictureExtent <= 0) return axis;
    axis.factor = StretchFactor(rasterExtent, pictureExtent);
    // Without the lower bound a factor of 0, equal to its own floor, would pass as whole.
    axis.whole = axis.factor >= 1.0f && axis.factor == std::floor(axis.factor);
    std::vector<int> spans(std::size_t(pictureExtent), 0), first(std::size_t(pictureExtent), -1);
    for (int i = 0; i < rasterExtent; ++i) {
        const int source = StretchSource(i, rasterExtent, pictureExtent);
        if (source < 0) continue;
        if (spans[std::size_t(source)]++ == 0) first[std::size_t(source)] = i;
    }
    axis.narrowest = std::numeric_limits<int>::max();
    for (int u = 0; u < pictureExtent; ++u) {
        const int span = spans[std::size_t(u)];
        if (span == 0) {
            ++axis.dropped;
            continue;
        }
        axis.narrowest = std::min(axis.narrowest, span);
        axis.widest = std::max(axis.widest, span);
        // With a factor of 1.5, pixel 1 ideally begins at 1.5; first shown at 2, it gives a shift
        // of 0.5.
        axis.borderShift =
            std::max(axis.borderShift, std::fabs(first[std::size_t(u)] - double(u) * double(axis.factor)));
    }
    // Nothing was shown, as with a raster extent of 0, so the starting maximum is still in place.
    if (axis.widest == 0) axis.narrowest = 0;
    return axis;
}

}  // namespace fendrake::zones
