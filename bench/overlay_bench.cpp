// One overlay frame through the real plug-in, beside the same strokes drawn
// without clipping, on a canvas that records nothing.

#include "MaskRaster.h"
#include "MaskRules.h"
#include "OverlayGrid.h"
#include "PluginHost.h"
#include "SettingsWindow.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

const std::filesystem::path kDataFolder = FENDRAKE_SOURCE_DIR;
const std::filesystem::path kMask = fendrake::MaskPathIn(kDataFolder);

// In the middle of the drawn quarter, looking down the field: about half of
// the grid lies behind the camera.
const sim::Camera kCamera{{2048, 2560, 300}, {-1500, 16384, 0}, 90.0f};

struct Frame {
    sim::Canvas canvas{1920, 1080};
    Frame() {
        canvas.record = false;
        canvas.SetCamera(kCamera);
    }
    CanvasWrapper Wrapper() { return CanvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas)); }
};

void BM_OverlayClipped(benchmark::State& state) {
    sim::World world;
    world.dataFolder = kDataFolder;
    world.camera = kCamera;
    sim::PluginHost host(world);
    host.Load(FENDRAKE_PLUGIN_PATH);
    {
        sim::SettingsWindow settings(*host.settings);
        settings.SetTicked("Enabled", true);
        settings.SetTicked("Draw Debug Rendering", true);
    }
    world.FireEvent(Tarvex::Events::kTeamBeginPlay);
    Frame frame;
    for (auto _ : state) {
        world.DrawFrame(frame.canvas);
        world.console.lines.clear();
    }
    state.counters["strokes"] = double(frame.canvas.lineCount) / double(state.iterations());
    host.Unload();
}
BENCHMARK(BM_OverlayClipped)->Unit(benchmark::kMicrosecond);

// The same frame with every stroke drawn whole: the plug-in's raster and grid,
// the same pixel reads and colours, the volume built, no clipping.
void BM_OverlayUnclipped(benchmark::State& state) {
    fendrake::MaskRaster raster;
    if (raster.Load(kMask) != fendrake::MaskRaster::Outcome::Loaded) state.SkipWithError("no mask");
    Frame frame;
    CanvasWrapper canvas = frame.Wrapper();
    const fendrake::Vec3 location{kCamera.location.x, kCamera.location.y, kCamera.location.z};
    const fendrake::Rotation rotation{kCamera.rotation.pitch, kCamera.rotation.yaw, kCamera.rotation.roll};
    auto project = [&canvas](fendrake::Vec3 v) { return canvas.ProjectF(Vector{v.x, v.y, v.z}); };
    for (auto _ : state) {
        const fendrake::ViewFrustum frustum(1920.0f / 1080.0f, fendrake::Quaternion::FromRotator(rotation), location,
                                            kCamera.fov, 50.0f, 20000.0f);
        benchmark::DoNotOptimize(frustum);
        for (int row = 0; row < fendrake::kGridRows; ++row) {
            for (int column = 0; column < fendrake::kGridColumns; ++column) {
                const int x = column * fendrake::kGridStep, y = row * fendrake::kGridStep;
                const fendrake::StrokeColour& colour = raster.GridColour(column, row);
                canvas.SetColor(LinearColor{colour.red, colour.green, colour.blue, colour.alpha});
                const fendrake::Segment stroke = fendrake::GridStroke(x, y);
                canvas.DrawLine(project(stroke.start), project(stroke.end), 3.0f);
            }
        }
    }
    state.counters["strokes"] = double(frame.canvas.lineCount) / double(state.iterations());
}
BENCHMARK(BM_OverlayUnclipped)->Unit(benchmark::kMicrosecond);

}  // namespace
