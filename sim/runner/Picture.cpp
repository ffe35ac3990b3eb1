/*
 * Replays a frame's recorded canvas operations onto a cairo image in their order, so a colour
 * holds for the strokes after it until the next one is set. Car discs go over the strokes, the key
 * is painted last, and the finished image is streamed as PNG to the caller's sink. Colours, widths
 * and positions may be NaN or far out of range, so they are clamped, clipped or skipped before
 * cairo gets them. In a build without cairo, asking for a picture throws.
 */
#include "Picture.h"

#include "MaskRules.h"

#if defined(TARVEX_HAVE_CAIRO)
#  include "CairoCanvas.h"
#  include "Captions.h"

#  include <cairo.h>
#endif

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <stdexcept>

#if defined(TARVEX_HAVE_CAIRO)

namespace sim {

namespace {

constexpr double kBackground[3] = {0.07, 0.08, 0.10};
constexpr double kBlueTeam[3] = {0.20, 0.55, 1.00};
constexpr double kOrangeTeam[3] = {1.00, 0.55, 0.10};
constexpr double kCarRadius = 7.0;
constexpr double kCarRing = 2.0;
constexpr double kDefaultWidth = 1.0;
// Wider than any screen; a stroke asking for more is drawn this wide.
constexpr double kMaxWidth = 1000.0;

// Scales 0 to 255 down to 0 to 1: 127.5 gives 0.5, 300 gives 1 and -20 gives 0. NaN compares false
// with both bounds and would pass through the clamp, so it becomes 0 first.
double Channel(float value) {
    const double v = double(value) / 255.0;
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// Cuts the segment to the rectangle (Liang-Barsky). Cairo keeps coordinates
// in 24.8 fixed point, so a point far off the canvas would wrap around
// instead of running off the edge.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double minX, double minY, double maxX, double maxY) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    // One entry per edge, in the order left, right, top, bottom: p is negative where the segment
    // heads inward across that edge, and q is negative where its start lies outside. With x from
    // -100 to 100 and bounds 0 to 50, the left edge gives t0 = -100 / -200 = 0.5 and the right
    // gives t1 = 150 / 200 = 0.75, which cuts x to 0 and 50.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - minX, maxX - x0, y0 - minY, maxY - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: no crossing to compute, and a start outside means the whole
        // segment is outside.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // It would leave the rectangle before entering it, so it misses.
        if (t0 > t1) return false;
    }
    // The new start waits in ax and ay because the new end is still computed from the old start.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Carries the sink through cairo's C callback; an error stops the encoder
// there and is thrown again once cairo has unwound.
struct SinkCall {
    const PngSink* sink;
    std::exception_ptr error;
};

// No exception may unwind through cairo's C frames, so it is stored here and the error status
// makes cairo stop writing.
extern "C" cairo_status_t ToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* call = static_cast<SinkCall*>(closure);
    try {
        (*call->sink)(data, length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        call->error = std::current_exception();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

}  // namespace

void WriteSurfacePng(cairo_surface_t* surface, const PngSink& sink) {
    SinkCall call{&sink, nullptr};
    const cairo_status_t written = cairo_surface_write_to_png_stream(surface, ToSink, &call);
    // Looked at before the status: a throwing sink also yields a write error, and the caller
    // should get the sink's own exception.
    if (call.error) std::rethrow_exception(call.error);
    if (written != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot encode the picture: ") + cairo_status_to_string(written));
}

void WriteFramePicture(const DrawnFrame& frame, const PngSink& sink) {
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height));
    // Cairo reports failure through the surface's status and never returns null, so a pointer test
    // would miss a bad size.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make a picture of " + std::to_string(frame.width) + " by " +
                                 std::to_string(frame.height) + ": " +
                                 cairo_status_to_string(cairo_surface_status(surface.get())));
    std::unique_ptr<cairo_t, ContextDeleter> owner(cairo_create(surface.get()));
    cairo_t* cr = owner.get();

    cairo_set_source_rgb(cr, kBackground[0], kBackground[1], kBackground[2]);
    cairo_paint(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Strokes drawn before any colour is set show in white rather than vanish.
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0);
    if (frame.ops != nullptr) {
        for (const CanvasOp& op : *frame.ops) {
            if (op.kind == CanvasOp::Kind::SetColor) {
                cairo_set_source_rgba(cr, Channel(op.color.r), Channel(op.color.g), Channel(op.color.b),
                                      Channel(op.color.a));
                continue;
            }
            const double width = op.width ? double(*op.width) : kDefaultWidth;
            // Written as a negation so that a NaN width is skipped along with zero and negative
            // ones.
            if (!(width > 0.0)) continue;
            const double drawn = std::min(width, kMaxWidth);
            double x0 = op.from.x, y0 = op.from.y, x1 = op.to.x, y1 = op.to.y;
            // Cuts are made outside the picture by more than half the stroke's width: a stroke 4
            // wide is cut 6 pixels out and reaches 2 to each side, so its cut ends stay out of
            // sight.
            const double margin = drawn + 2.0;
            if (!ClipSegment(x0, y0, x1, y1, -margin, -margin, frame.width + margin, frame.height + margin)) continue;
            cairo_set_line_width(cr, drawn);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
            cairo_stroke(cr);
        }
    }

    for (const CarMark& car : frame.cars) {
        const double x = car.at.x, y = car.at.y;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (x < -kCarRadius || y < -kCarRadius || x > frame.width + kCarRadius || y > frame.height + kCarRadius)
            continue;
        const double* colour = fendrake::IsBlueTeam(car.team) ? kBlueTeam : kOrangeTeam;
        cairo_new_path(cr);
        cairo_arc(cr, x, y, kCarRadius, 0.0, 2.0 * std::numbers::pi);
        cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
        // Keeps the circle's path for the ring, which is stroked along the same edge, half inside
        // and half outside.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, kCarRing);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_stroke(cr);
    }

    // A cairo context holds on to its first error and ignores later drawing, so one check here
    // covers all the calls above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot draw the picture: ") + cairo_status_to_string(cairo_status(cr)));
    // Pending drawing must reach the pixels before the key is painted through another canvas, and
    // cairo must be told afterwards that they changed.
    cairo_surface_flush(surface.get());
    const fendrake::annotation::Font font;
    fendrake::annotation::PaintOverlayKey(CanvasOfSurface(surface.get()), font);
    cairo_surface_mark_dirty(surface.get());
    WriteSurfacePng(surface.get(), sink);
}

}  // namespace sim

#else

#  include <stdexcept>

namespace sim {

void WriteFramePicture(const DrawnFrame&, const PngSink&) {
    throw std::runtime_error("pictures need cairo, which this build of tarvex-sim goes without");
}

}  // namespace sim

#endif
