// The debug overlay: the working mask drawn over one quarter of the field as a
// grid of short diagonal strokes, one per sampled pixel, in the pixel's colour.

#include "Fendrake.h"
#include "Geometry.h"
#include "Mask.h"

namespace {

constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 20000.0f;
// One sample every 30 pixels, i.e. every 30 world units: 137 columns by 171 rows.
constexpr int kGridStep = 30;
constexpr float kStrokeHeight = 100.0f;
constexpr float kStrokeThickness = 3.0f;
constexpr Gdiplus::ARGB kUnreadColor = 0xFF000000;
constexpr float kOpaque = 255.0f;

}  // namespace

void Fendrake::DrawOverlay(CanvasWrapper canvas) {
    if (!enabled || !drawDebug) return;

    CameraWrapper camera = game->GetCamera();
    if (camera.IsNull()) {
        Log("Null camera");
        return;
    }
    if (mapImage == nullptr) {
        Log("Null mapImage(render)");
        return;
    }
    Log("Rendering!");

    const float fov = camera.GetFOV();
    const Vector location = camera.GetLocation();
    const Quaternion rotation = Quaternion::FromRotator(camera.GetRotation());
    const ViewFrustum frustum(canvas, rotation, location, fov, kNearDistance, kFarDistance);

    for (int y = 0; y < fendrake::kMaskHeight; y += kGridStep) {
        for (int x = 0; x < fendrake::kMaskWidth; x += kGridStep) {
            Gdiplus::Color color(kUnreadColor);
            mapImage->GetPixel(x, y, &color);
            // The pixel's own alpha is ignored: a mark must show even where the
            // picture is transparent.
            canvas.SetColor(LinearColor{float(color.GetR()), float(color.GetG()), float(color.GetB()), kOpaque});

            const WorldSegment stroke{{float(x), float(y), kStrokeHeight},
                                      {float(x + kGridStep), float(y + kGridStep), kStrokeHeight},
                                      kStrokeThickness};
            stroke.DrawClipped(canvas, frustum);
        }
    }
}
