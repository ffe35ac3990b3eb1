/*
 * Records where the cars of a match go and draws it over a picture of the field. Attach hooks
 * callbacks into the match's observer, and these fill the tracks and demolitions while the match
 * runs; WriteFieldPicture reads them afterwards. It copies the field into a cairo surface, strokes
 * tracks and then crosses, paints the names straight into the pixels and hands the surface on to
 * be written as PNG. Built without cairo, recording still works but WriteFieldPicture throws.
 */
#include "FieldRecording.h"

#include "FieldView.h"
#include "MaskRaster.h"
#include "MaskRules.h"

#if defined(TARVEX_HAVE_CAIRO)
#  include "CairoCanvas.h"
#  include "Captions.h"
#  include "PictureText.h"

#  include <cairo.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace sim {

// Both callbacks keep a pointer to this recording, so it must stay where it is and outlive the
// observer's use of them. Tracks are made in the scenario's car order, because the callbacks find
// a car's track by its index. Attaching again starts from nothing.
void FieldRecording::Attach(MatchObserver& observer, const Scenario& scenario) {
    tracks.clear();
    demolitions.clear();
    for (const CarSpec& car : scenario.cars)
        tracks.push_back({car.player.value_or("(no player)"), car.team, {}, false});
    // A point is kept only when the car has moved a pixel of the picture from
    // the last one kept: what the picture can show, whatever the match's length
    // and tick rate.
    observer.onCarMoved = [this](double, std::size_t car, const Vector& at) {
        Track& track = tracks.at(car);
        // A car's first move, and its first after a demolition, opens a new piece, so no line
        // joins the place of a demolition to where the car next appears.
        if (!track.onField) track.pieces.emplace_back();
        track.onField = true;
        std::vector<Vector>& piece = track.pieces.back();
        // Each axis is measured from the last kept point, not the last reported one, so slow
        // movement still adds up: in steps of 0.4 of the scale along x, the third step (1.2) is
        // kept.
        if (!piece.empty() && std::fabs(at.x - piece.back().x) < float(fendrake::kFieldScale) &&
            std::fabs(at.y - piece.back().y) < float(fendrake::kFieldScale))
            return;
        piece.push_back(at);
    };
    observer.onDemolished = [this](double time, std::size_t car, const Vector& at) {
        demolitions.push_back({car, time, at});
        // Ends the current piece; the next move starts another.
        tracks.at(car).onField = false;
    };
}

#if defined(TARVEX_HAVE_CAIRO)

namespace {

constexpr double kTrackWidth = 2.0;
constexpr double kTrackEdgeWidth = 4.0;
constexpr double kMarkHalf = 7.0;
constexpr double kMarkWidth = 3.0;

// Lets unique_ptr release the surface when an exception leaves the function early.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

void SetColour(cairo_t* cr, fendrake::Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

fendrake::FieldPicture FieldOfScenario(const Scenario& scenario) {
    const std::filesystem::path mask = fendrake::MaskPathIn(scenario.dataFolder);
    std::error_code error;
    fendrake::MaskRaster raster;
    fendrake::FieldPicture picture;
    // The error code keeps a failed file check from throwing. A mask that is absent, does not load
    // or cannot be read leads to the field drawn from no rows.
    if (std::filesystem::is_regular_file(mask, error) && raster.Load(mask) == fendrake::MaskRaster::Outcome::Loaded &&
        raster.ReadRows([&](const fendrake::PixelRows& rows) { picture = fendrake::DrawField(rows); }))
        return picture;
    return fendrake::DrawField({});
}

// Picture coordinates of a world position; points far off the picture are
// pulled in, since cairo's fixed-point coordinates would wrap.
void MoveOrLine(cairo_t* cr, const Vector& at, bool move) {
    const fendrake::FieldPoint p = fendrake::FieldPointOf(at.x, at.y);
    constexpr double kLimit = 1.0e5;
    // Clamping alone would let a NaN through, so non-finite values become 0 first; a finite
    // 3000000 becomes 100000.
    const double x = std::isfinite(p.x) ? std::clamp(p.x, -kLimit, kLimit) : 0.0;
    const double y = std::isfinite(p.y) ? std::clamp(p.y, -kLimit, kLimit) : 0.0;
    if (move)
        cairo_move_to(cr, x, y);
    else
        cairo_line_to(cr, x, y);
}

}  // namespace

void WriteFieldPicture(const Scenario& scenario, const FieldRecording& recording, const PngSink& sink) {
    using fendrake::annotation::Swatch;
    fendrake::FieldPicture field = FieldOfScenario(scenario);
    // Taken before the caption is added, since the clip and the label area below need the height
    // of the field alone.
    const int fieldHeight = field.height;
    const fendrake::annotation::Font font;
    const fendrake::annotation::LegendEntry marks[] = {
        {{Swatch::Kind::Line, kBlueTrack}, "a blue car's track"},
        {{Swatch::Kind::Line, kOrangeTrack}, "an orange car's track"},
        {{Swatch::Kind::Cross, kDemolitionMark}, "a demolition"},
    };
    fendrake::annotation::AddCaption(field, font, "map " + scenario.map, marks);

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, field.width, field.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make the field picture");
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < field.height; ++y) {
        // Rows are stepped by the stride in bytes, as cairo may make a row longer than its pixels
        // need.
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < field.width; ++x) {
            const fendrake::Rgb c = field.At(x, y);
            // Red 16, green 32, blue 48 gives 0xFF102030.
            row[x] = 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
        }
    }
    cairo_surface_mark_dirty(surface.get());

    std::unique_ptr<cairo_t, ContextDeleter> owner(cairo_create(surface.get()));
    cairo_t* cr = owner.get();
    // Tracks and marks stay on the field, off the caption.
    cairo_rectangle(cr, 0.0, 0.0, field.width, fieldHeight);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const FieldRecording::Track& track : recording.tracks) {
        for (const std::vector<Vector>& piece : track.pieces) {
            if (piece.empty()) continue;
            cairo_new_path(cr);
            for (std::size_t i = 0; i < piece.size(); ++i) MoveOrLine(cr, piece[i], i == 0);
            // A line back to the same point has no length, and only the round caps set above make
            // it visible.
            if (piece.size() == 1) MoveOrLine(cr, piece[0], false);  // a car that stood still is a dot
            SetColour(cr, kTrackEdge);
            cairo_set_line_width(cr, kTrackEdgeWidth);
            // Keeps the path for the second stroke. The edge, 4 wide, goes first, so the 2 wide
            // colour over it leaves 1 pixel of edge on either side.
            cairo_stroke_preserve(cr);
            SetColour(cr, fendrake::IsBlueTeam(track.team) ? kBlueTrack : kOrangeTrack);
            cairo_set_line_width(cr, kTrackWidth);
            cairo_stroke(cr);
        }
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const FieldRecording::Demolition& d : recording.demolitions) {
        const fendrake::FieldPoint p = fendrake::FieldPointOf(d.at.x, d.at.y);
        // A track point can fall back to 0, but a cross there would show a demolition where none
        // happened.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        cairo_new_path(cr);
        cairo_move_to(cr, p.x - kMarkHalf, p.y - kMarkHalf);
        cairo_line_to(cr, p.x + kMarkHalf, p.y + kMarkHalf);
        cairo_move_to(cr, p.x - kMarkHalf, p.y + kMarkHalf);
        cairo_line_to(cr, p.x + kMarkHalf, p.y - kMarkHalf);
        SetColour(cr, kDemolitionMark);
        cairo_set_line_width(cr, kMarkWidth);
        cairo_stroke(cr);
    }
    // A cairo context holds on to its first error and ignores later drawing, so one check after
    // all the strokes is enough.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot draw the field picture: ") +
                                 cairo_status_to_string(cairo_status(cr)));
    owner.reset();

    // The names, over every track and mark so that none is hidden: each
    // player's where the car's track starts, and beside each place where the
    // car was demolished.
    cairo_surface_flush(surface.get());
    fendrake::annotation::Labels labels(font, CanvasOfSurface(surface.get()), {0, 0, field.width, fieldHeight});
    for (const FieldRecording::Track& track : recording.tracks) {
        // A car that was never reported as moving has no piece, and so no starting place to name.
        if (track.pieces.empty() || track.pieces.front().empty()) continue;
        const std::vector<Vector>& first = track.pieces.front();
        const fendrake::FieldPoint p = fendrake::FieldPointOf(first.front().x, first.front().y);
        // On the side the track does not leave by, so that the name hides none of it.
        const bool leavesUpwards = first.size() > 1 && first[1].y < first.front().y;
        // If y goes from 100 to 60 the track leaves upwards, and the name goes below its start.
        labels.Paint(
            track.label, p.x, p.y,
            leavesUpwards ? fendrake::annotation::Labels::Side::Below : fendrake::annotation::Labels::Side::Above);
    }
    for (const FieldRecording::Demolition& d : recording.demolitions) {
        const fendrake::FieldPoint p = fendrake::FieldPointOf(d.at.x, d.at.y);
        labels.Paint(recording.tracks.at(d.car).label, p.x, p.y, fendrake::annotation::Labels::Side::Beside,
                     int(kMarkHalf));
    }
    // Tells cairo that the pixels were changed behind its back, before the surface is written out.
    cairo_surface_mark_dirty(surface.get());

    WriteSurfacePng(surface.get(), sink);
}

#else

void WriteFieldPicture(const Scenario&, const FieldRecording&, const PngSink&) {
    throw std::runtime_error("pictures need cairo, which this build of tarvex-sim goes without");
}

#endif

}  // namespace sim
