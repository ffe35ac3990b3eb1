#include "Overlay.h"

#include "Geometry.h"
#include "HostValues.h"
#include "Log.h"
#include "OverlayGrid.h"

namespace fendrake {
namespace {

constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 20000.0f;
constexpr float kStrokeThickness = 3.0f;
constexpr float kOpaque = 255.0f;

void DrawSegment(CanvasWrapper& canvas, const Segment& segment) {
    const Vector2F start = canvas.ProjectF(Vector{segment.start.x, segment.start.y, segment.start.z});
    const Vector2F end = canvas.ProjectF(Vector{segment.end.x, segment.end.y, segment.end.z});
    canvas.DrawLine(start, end, kStrokeThickness);
}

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
    const GridVisibility visibility(frustum);

    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            const int x = column * kGridStep;
            const int y = row * kGridStep;
            const std::uint32_t argb = mask.PixelOr(x, y, kUnreadPixel);
            // The pixel's own alpha is ignored: a mark must show even where the
            // picture is transparent.
            canvas.SetColor(LinearColor{float((argb >> 16) & 0xFFu), float((argb >> 8) & 0xFFu), float(argb & 0xFFu),
                                        kOpaque});
            if (!visibility.MayShow(column, row)) continue;
            if (const auto clipped = Clip(GridStroke(x, y), frustum)) DrawSegment(canvas, *clipped);
        }
    }
}

}  // namespace fendrake
