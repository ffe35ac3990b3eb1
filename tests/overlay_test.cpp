// The debug overlay: the working mask drawn as a grid of strokes through the
// frame's camera, on the stand-in host's recording canvas.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using fendrake::test::BmpOptions;
using fendrake::test::BmpPicture;
using fendrake::test::Filled;
using fendrake::test::LoadedPlugin;

namespace {

// 4080 / 30 + 1 = 137, as both ends are sampled; likewise 5100 / 30 + 1 = 171 rows, which gives
// 23427 strokes.
constexpr int kColumns = 137;  // x = 0, 30, ..., 4080
constexpr int kRows = 171;     // y = 0, 30, ..., 5100
constexpr int kStrokes = kColumns * kRows;

// High above the middle of the drawn quarter, looking straight down: every
// stroke is in view.
const sim::Camera kOverhead{{2048, 2560, 8000}, {-16384, 0, 0}, 90.0f};

// Copies of what the canvas recorded, since the canvas itself ends with Draw.
struct Frame {
    std::vector<sim::CanvasOp> ops;
    std::vector<Vector> projectedOutside;
};

// Each call uses a new canvas, so the result holds one frame only. The camera given here sets just
// the canvas; world.camera is separate, and a test that moves the view must change both.
Frame Draw(LoadedPlugin& p, const sim::Camera& camera = kOverhead) {
    sim::Canvas canvas(1920, 1080);
    canvas.SetCamera(camera);
    p.world.DrawFrame(canvas);
    return {canvas.ops, canvas.projectedOutside};
}

// Keeps drawing order, so where every stroke has its colour, the index is the stroke's number.
std::vector<LinearColor> Colours(const Frame& frame) {
    std::vector<LinearColor> colours;
    for (const sim::CanvasOp& op : frame.ops)
        if (op.kind == sim::CanvasOp::Kind::SetColor) colours.push_back(op.color);
    return colours;
}

std::vector<sim::CanvasOp> Lines(const Frame& frame) {
    std::vector<sim::CanvasOp> lines;
    for (const sim::CanvasOp& op : frame.ops)
        if (op.kind == sim::CanvasOp::Kind::DrawLine) lines.push_back(op);
    return lines;
}

// Channels run from 0 to 255, not 0 to 1, and alpha must be 255 whatever the picture's own alpha
// is.
void ExpectColour(const LinearColor& c, float r, float g, float b) {
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, 255.0f);
}

// Ticks both boxes and sets the camera, but writes no mask and does not call BeginPlay; a test
// that needs a mask must write it first and then call BeginPlay.
struct Overlay : LoadedPlugin {
    Overlay() {
        world.camera = kOverhead;
        Enable();
        Set("Draw Debug Rendering", true);
    }
};

}  // namespace

TEST(OverlayGate, NeedsBothBoxes) {
    for (bool enabled : {false, true}) {
        LoadedPlugin p;
        p.world.camera = kOverhead;
        p.WriteMask(Filled(4, 4, 0xFFFFFFFF));
        p.BeginPlay();
        // Drops what loading logged, so the check below sees only lines from the two frames.
        p.Lines().clear();
        p.Enable(enabled);
        // Exactly one box is ticked in each round: debug alone first, then Enabled alone.
        p.Set("Draw Debug Rendering", !enabled);
        Draw(p);
        Draw(p);
        SCOPED_TRACE(enabled ? "debug off" : "not enabled");
        // The boxes are tested before the camera is even asked for.
        EXPECT_EQ(p.Calls("GetCamera"), 0);
        EXPECT_TRUE(p.Lines().empty());
    }
}

// The mask is missing throughout, yet the first two frames report only the camera: the camera is
// checked first, and each failing frame logs one line and draws nothing.
TEST(OverlayGate, ReportsAMissingCameraThenAMissingMask) {
    Overlay p;
    p.world.camera.reset();
    EXPECT_TRUE(Draw(p).ops.empty());
    EXPECT_TRUE(Draw(p).ops.empty());
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"Null camera", "Null camera"}));

    p.Lines().clear();
    p.world.camera = kOverhead;
    EXPECT_TRUE(Draw(p).ops.empty());
    EXPECT_TRUE(Draw(p).ops.empty());
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"Null mapImage(render)", "Null mapImage(render)"}));
}

TEST(Overlay, DrawsTheWholeGridOneColourBeforeEachStroke) {
    Overlay p;
    p.WriteMask(Filled(16, 20, 0xFF102030));
    p.BeginPlay();
    p.Lines().clear();
    const Frame frame = Draw(p);
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"Rendering!"}));
    ASSERT_EQ(Colours(frame).size(), std::size_t(kStrokes));
    ASSERT_EQ(Lines(frame).size(), std::size_t(kStrokes)) << "every stroke is in view from overhead";
    // Operation 2n sets the colour of stroke n and operation 2n + 1 draws it.
    for (std::size_t i = 0; i < frame.ops.size(); ++i)
        ASSERT_EQ(frame.ops[i].kind, i % 2 == 0 ? sim::CanvasOp::Kind::SetColor : sim::CanvasOp::Kind::DrawLine) << i;
    // Pixels are written as alpha, red, green, blue: 0xFF102030 has red 0x10, green 0x20 and blue
    // 0x30.
    ExpectColour(Colours(frame).front(), 0x10, 0x20, 0x30);

    // The first and last strokes, projected by the host's own projection.
    sim::Canvas reference(1920, 1080);
    reference.record = false;
    // Size and camera must equal those in Draw, because the points are compared exactly.
    reference.SetCamera(kOverhead);
    const auto expectLine = [&](const sim::CanvasOp& line, Vector from, Vector to) {
        const Vector2F f = reference.Project(from);
        const Vector2F t = reference.Project(to);
        EXPECT_EQ(line.from.x, f.x);
        EXPECT_EQ(line.from.y, f.y);
        EXPECT_EQ(line.to.x, t.x);
        EXPECT_EQ(line.to.y, t.y);
        ASSERT_TRUE(line.width.has_value());
        EXPECT_EQ(*line.width, 3.0f);
    };
    // A stroke runs from its grid point 30 units along both x and y, at height 100. The last one
    // therefore ends at (4110, 5130), past the 4096 by 5120 raster.
    expectLine(Lines(frame).front(), {0, 0, 100}, {30, 30, 100});
    expectLine(Lines(frame).back(), {4080, 5100, 100}, {4110, 5130, 100});
    EXPECT_TRUE(frame.projectedOutside.empty());

    Draw(p);
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"Rendering!", "Rendering!"})) << "once per frame";
}

TEST(Overlay, ShowsEachSampledPixelsRedGreenAndBlue) {
    Overlay p;
    // 1024 by 1280, stretched 4 times: picture pixel (u, v) covers raster
    // columns 4u to 4u+3 and rows 4v to 4v+3.
    BmpPicture picture = Filled(1024, 1280, 0xFF000000);
    auto at = [&](int u, int v) -> std::uint32_t& { return picture.pixels[std::size_t(v) * 1024 + std::size_t(u)]; };
    // Alpha 0 must not hide the pixel: it is still expected as full red.
    at(0, 0) = 0x00FF0000;     // raster (0, 0): red, alpha 0
    at(7, 15) = 0xFF0000FF;    // raster (30, 60): blue
    at(3, 3) = 0xFFFFFFFF;     // raster (12..15, 12..15): between grid points
    at(1022, 0) = 0xFFFFFFFF;  // raster (4088..4091, 0): beyond the last sampled column
    p.WriteMask(picture, BmpOptions{32});
    p.BeginPlay();
    const std::vector<LinearColor> colours = Colours(Draw(p));
    ASSERT_EQ(colours.size(), std::size_t(kStrokes));
    ExpectColour(colours[0], 255, 0, 0);
    // Strokes run along x first, then y. Raster (30, 60) is column 1 of row 2, so its index is 2 *
    // 137 + 1 = 275.
    ExpectColour(colours[2 * kColumns + 1], 0, 0, 255);
    int shown = 0;
    // Adds 1 for each colour that is not black. Either white pixel reaching the grid would raise
    // the count above 2.
    for (const LinearColor& c : colours) shown += c.r + c.g + c.b > 0;
    EXPECT_EQ(shown, 2) << "pixels off the grid never show";
}

// A file that is there but is no picture differs from a missing one: frames are drawn in black
// instead of reporting a null image.
TEST(Overlay, AnEmptyMaskDrawsEveryStrokeInViewBlack) {
    Overlay p;
    // Without the folder the stream would fail silently and leave the missing-file case.
    std::filesystem::create_directories(p.MaskPath().parent_path());
    std::ofstream(p.MaskPath()) << "not a picture";
    p.BeginPlay();
    const Frame frame = Draw(p);
    ASSERT_EQ(Colours(frame).size(), std::size_t(kStrokes));
    for (const LinearColor& c : Colours(frame)) ExpectColour(c, 0, 0, 0);
    EXPECT_EQ(Lines(frame).size(), std::size_t(kStrokes));
}

TEST(Overlay, ClipsStrokesToTheView) {
    Overlay p;
    p.WriteMask(Filled(4, 4, 0xFFFFFFFF));
    p.BeginPlay();
    // Low over the centre line, looking along the field: much of the grid lies
    // behind the camera or outside the sides.
    const sim::Camera low{{2000, -500, 300}, {-1200, 16384, 0}, 90.0f};
    // The plugin's camera has to match the canvas's, or strokes would be clipped for one view and
    // projected through another.
    p.world.camera = low;
    const Frame frame = Draw(p, low);
    const std::size_t drawn = Lines(frame).size();
    // The lower bound matters too: clipping away everything would satisfy the other checks.
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, std::size_t(kStrokes));
    EXPECT_TRUE(frame.projectedOutside.empty()) << "the projection only sees points in view";
}
