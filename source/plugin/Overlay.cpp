#include "Overlay.h"

#include "Geometry.h"
#include "HostValues.h"
#include "Log.h"
#include "OverlayGrid.h"

#include <array>
#include <optional>

namespace fendrake {
namespace {

constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 20000.0f;
constexpr float kStrokeThickness = 3.0f;

Vector ToHost(Vec3 v) noexcept { return {v.x, v.y, v.z}; }

void DrawSegment(CanvasWrapper& canvas, const Segment& segment) {
    canvas.DrawLine(canvas.ProjectF(ToHost(segment.start)), canvas.ProjectF(ToHost(segment.end)), kStrokeThickness);
}

// The screen points of one row of grid points, for the row of strokes that
// starts there: a stroke drawn whole ends on the grid point where the stroke
// of the next row and column starts, and a point projects the same way all
// frame long, so each such point is projected once.
class ProjectedRow {
public:
    // Moves on to the next row: the ends just recorded become its starts.
    void Advance() noexcept { ++row_; }
    // Draws the stroke of grid point `column` whole, through the point cache.
    void DrawWhole(CanvasWrapper& canvas, int column, const Segment& stroke) {
        Point& start = points_[std::size_t(row_ & 1)][std::size_t(column)];
        if (start.row != row_) start = {canvas.ProjectF(ToHost(stroke.start)), row_};
        const Vector2F end = canvas.ProjectF(ToHost(stroke.end));
        points_[std::size_t((row_ + 1) & 1)][std::size_t(column) + 1] = {end, row_ + 1};
        canvas.DrawLine(start.screen, end, kStrokeThickness);
    }

private:
    struct Point {
        Vector2F screen;
        int row = -1;  // the grid row the point lies on; -1: none yet
    };
    // Two rows of grid points, this row's and the next, taking turns.
    std::array<std::array<Point, kGridColumns + 1>, 2> points_{};
    int row_ = 0;
};

}  // namespace

void DrawOverlay(GameWrapper& game, CanvasWrapper canvas, const MaskRaster& mask, const Settings& settings) {
    if (!settings.enabled || !settings.drawDebug) return;

    CameraWrapper camera = game.GetCamera();
    if (camera.IsNull()) {
        Log("Null camera");
        return;
    }
    if (mask.Empty()) {
        Log("Null mapImage(render)");
        return;
    }
    Log("Rendering!");

    const float fov = camera.GetFOV();
    const Vec3 location = ToCore(camera.GetLocation());
    const Quaternion rotation = Quaternion::FromRotator(ToCore(camera.GetRotation()));
    const Vector2 size = canvas.GetSize();
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const ViewFrustum frustum(aspect, rotation, location, fov, kNearDistance, kFarDistance);
    const GridCover cover(frustum);

    ProjectedRow projected;
    for (int row = 0; row < kGridRows; ++row, projected.Advance()) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int x = column * kGridStep;
            const int y = row * kGridStep;
            const StrokeColour& colour = mask.GridColour(column, row);
            canvas.SetColor(LinearColor{colour.red, colour.green, colour.blue, colour.alpha});
            switch (cover.ViewOf(column, row)) {
            case GridCover::View::Hidden: break;
            case GridCover::View::Whole: projected.DrawWhole(canvas, column, GridStroke(x, y)); break;
            case GridCover::View::Partial:
                if (const auto clipped = Clip(GridStroke(x, y), frustum)) DrawSegment(canvas, *clipped);
                break;
            }
        }
    }
}

}  // namespace fendrake
