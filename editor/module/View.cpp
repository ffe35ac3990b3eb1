/*
 * Paints a rectangle of the world as display pixels, and tells for a single point which team's car
 * is demolished there. Columns and rows are resolved apart, first to the working mask and then to
 * the picture. PictureView asks `pick` for just the distinct picture columns and rows it needs,
 * then spreads the answer over the display pixels. ZonesView and ZonesProbe supply a `pick` that
 * builds those pixels from the zones. The painted result lives in the editor's one set of view
 * buffers, beside the opacities that viewAlpha sets for later paints.
 */
#include "View.h"

#include "Editor.h"
#include "FieldView.h"
#include "MaskRules.h"
#include "Stretch.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace fendrake::editor {
namespace {

using namespace fendrake::zones;

// What the view tells of each display pixel.
constexpr std::uint8_t kBlueCarDemolished = 1;
// A bit of its own, so a pixel where both cars are demolished holds 1 | 2 = 3.
constexpr std::uint8_t kOrangeCarDemolished = 2;
constexpr std::uint8_t kOffTheMask = 4;  // no pixel of the working mask: never a zone

// The picture pixel that the working mask's pixel at this world position
// shows, or -1 along an axis where the position has no pixel or the stretch
// leaves the raster pixel uncovered (it reads 0 there).
struct Source {
    // Negative means off the mask. With this set and `picture` negative, the position is on the
    // mask but uncovered, and is judged as value 0.
    int raster = -1;
    int picture = -1;
};
// PixelOf wants both coordinates, so the other one is held at 0 and x alone decides the column.
Source ColumnOf(float x, int pictureWidth) noexcept {
    const auto pixel = PixelOf(x, 0.0f);
    if (!pixel) return {};
    return {pixel->column, StretchSource(pixel->column, kMaskWidth, pictureWidth)};
}
Source RowOf(float y, int pictureHeight) noexcept {
    const auto pixel = PixelOf(0.0f, y);
    if (!pixel) return {};
    return {pixel->row, StretchSource(pixel->row, kMaskHeight, pictureHeight)};
}

// The ascending distinct pictures indices of `sources`, and for each source its
// place among them (or -1).
std::vector<int> Distinct(const std::vector<Source>& sources, std::vector<int>& place) {
    // For picture indexes 5, 5, -1, 3 the list is 3, 5 and the places are 1, 1, -1, 0.
    std::vector<int> list;
    for (const Source& s : sources)
        if (s.picture >= 0) list.push_back(s.picture);
    // Sorting comes first because `unique` only drops equal neighbours and `lower_bound` needs
    // ascending order.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    place.resize(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        place[i] = sources[i].picture < 0
                       ? -1
                       : int(std::lower_bound(list.begin(), list.end(), sources[i].picture) - list.begin());
    return list;
}

// The Pick holds a reference, so the zones must outlive it.
Pick PickZones(const ZoneFile& zones) {
    return [&zones](const std::vector<int>& c, const std::vector<int>& r) { return BuildMaskAt(zones, c, r); };
}

}  // namespace

Outcome<const ViewBuffers*> PictureView(int width, int height, const Pick& pick, double x0, double y0,
                                        double unitsPerPixel, int columns, int rows, int show) {
    try {
        ViewBuffers& buffers = TheEditor().view;
        // Negative sizes become 0 before the casts to size_t, where -1 would turn into a huge
        // count.
        columns = std::max(columns, 0);
        rows = std::max(rows, 0);
        std::vector<Source> across(static_cast<std::size_t>(columns)), down(static_cast<std::size_t>(rows));
        std::vector<float> ys(static_cast<std::size_t>(rows));
        // Pixels are sampled at their centres: with x0 = 100 and 10 units per pixel, column 2
        // looks at 125.
        for (int i = 0; i < columns; ++i)
            across[std::size_t(i)] = ColumnOf(float(x0 + (i + 0.5) * unitsPerPixel), width);
        for (int j = 0; j < rows; ++j) {
            ys[std::size_t(j)] = float(y0 + (j + 0.5) * unitsPerPixel);
            down[std::size_t(j)] = RowOf(ys[std::size_t(j)], height);
        }
        std::vector<int> columnAt, rowAt;
        const std::vector<int> pictureColumns = Distinct(across, columnAt);
        const std::vector<int> pictureRows = Distinct(down, rowAt);
        const MaskPicture shown = pick(pictureColumns, pictureRows);

        // The stripes keep to the world, not to the part asked for: a part
        // painted again after an edit meets the pixels around it.
        const int period = 2 * kBothStripeWidth;
        // Gives the origin's place in the stripe pattern, in whole display pixels. `%` keeps a
        // negative sign in C++, so the period is added and the remainder taken again: for a period
        // of 8, -3 becomes 5.
        const auto phase = [&](double origin) {
            const long long at = static_cast<long long>(std::floor(origin / unitsPerPixel + 0.5));
            return static_cast<int>(((at % period) + period) % period);
        };
        const int phaseX = phase(x0), phaseY = phase(y0);
        // A `show` of 1 paints blue's marks alone, 2 orange's alone, and other values both. This
        // affects the colours; `hits` keeps both teams' bits.
        const std::uint8_t showBlue = show == 2 ? 0 : kBlueCarDemolished;
        const std::uint8_t showOrange = show == 1 ? 0 : kOrangeCarDemolished;
        const ViewOpacity opacity = buffers.opacity;
        // Both buffers are resized and cleared for each view, so pointers taken into them earlier
        // may no longer hold.
        buffers.hits.assign(std::size_t(columns) * std::size_t(rows), 0);
        buffers.rgba.assign(buffers.hits.size() * 4, 0);
        for (int j = 0; j < rows; ++j) {
            std::uint8_t* out = buffers.hits.data() + std::size_t(j) * std::size_t(columns);
            std::uint8_t* rgba = buffers.rgba.data() + std::size_t(j) * std::size_t(columns) * 4;
            const float y = ys[std::size_t(j)];
            const bool rowOff = down[std::size_t(j)].raster < 0;
            const int r = rowAt[std::size_t(j)];
            for (int i = 0; i < columns; ++i) {
                std::uint8_t bits = kOffTheMask;
                if (!rowOff && across[std::size_t(i)].raster >= 0) {
                    const int c = columnAt[std::size_t(i)];
                    // An uncovered row or column has no place in `shown`, so it must not be
                    // indexed. It reads 0 and still goes through Forbids.
                    const std::uint32_t argb =
                        r < 0 || c < 0 ? 0u : shown.pixels[std::size_t(r) * std::size_t(shown.width) + std::size_t(c)];
                    bits = std::uint8_t((Forbids(argb, kBlueTeam, y) ? kBlueCarDemolished : 0) |
                                        (Forbids(argb, kOrangeTeam, y) ? kOrangeCarDemolished : 0));
                }
                out[i] = bits;
                const Rgb colour = ZoneColour(bits & showBlue, bits & showOrange, i + phaseX, j + phaseY);
                rgba[4 * i] = colour.r;
                rgba[4 * i + 1] = colour.g;
                rgba[4 * i + 2] = colour.b;
                // Off the mask is fully transparent, whatever the opacities. With `show` at 1, a
                // pixel marked for orange alone gets the unmarked opacity.
                rgba[4 * i + 3] = (bits & kOffTheMask)                    ? 0
                                  : (bits & (showBlue | showOrange)) != 0 ? opacity.marked
                                                                          : opacity.unmarked;
            }
        }
        return &buffers;
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

Outcome<Probed> PictureProbe(int width, int height, const Pick& pick, double worldX, double worldY) {
    try {
        const float x = float(worldX), y = float(worldY);
        const Source column = ColumnOf(x, width), row = RowOf(y, height);
        Probed out;
        out.column = column.raster;
        out.row = row.raster;
        // If either axis is off the mask, both picture indexes are reported as -1, even though the
        // other axis may have found one.
        out.pictureColumn = column.raster < 0 || row.raster < 0 ? -1 : column.picture;
        out.pictureRow = column.raster < 0 || row.raster < 0 ? -1 : row.picture;
        // One column and one row are asked for, so the answer's first pixel is the one wanted.
        // Otherwise `out.argb` keeps its initial value.
        if (column.picture >= 0 && row.picture >= 0 && column.raster >= 0 && row.raster >= 0)
            out.argb = pick({column.picture}, {row.picture}).pixels[0];
        const bool onMask = column.raster >= 0 && row.raster >= 0;
        out.blue = onMask && Forbids(out.argb, kBlueTeam, y);
        out.orange = onMask && Forbids(out.argb, kOrangeTeam, y);
        return out;
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

Outcome<const ViewBuffers*> ZonesView(const ZoneFile& zones, double x0, double y0, double unitsPerPixel, int columns,
                                      int rows, int show) {
    return PictureView(zones.width, zones.height, PickZones(zones), x0, y0, unitsPerPixel, columns, rows, show);
}

Outcome<Probed> ZonesProbe(const ZoneFile& zones, double worldX, double worldY) {
    return PictureProbe(zones.width, zones.height, PickZones(zones), worldX, worldY);
}

void viewAlpha(double marked, double unmarked) {
    const auto alpha = [](double opacity) {
        // 0.5 becomes lround(127.5) = 128. Values outside 0 to 1, and NaN, which fails both
        // comparisons, give 255.
        return opacity >= 0.0 && opacity <= 1.0 ? std::uint8_t(std::lround(opacity * 255.0)) : std::uint8_t{255};
    };
    // Pixels already painted keep their alpha; PictureView reads the new opacities on its next
    // run.
    TheEditor().view.opacity = {alpha(marked), alpha(unmarked)};
}

}  // namespace fendrake::editor
