// One overlay frame through the real plug-in, beside the same strokes drawn
// without clipping, on a canvas that records nothing.

#include "GdiPlus.h"
#include "Geometry.h"
#include "PluginHost.h"
#include "SettingsWindow.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

const std::filesystem::path kDataFolder = FENDRAKE_SOURCE_DIR;
const std::filesystem::path kMask = kDataFolder / "assets" / "Fendrake" / "UtopiaStadium_P.bmp";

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

// The same frame with every stroke drawn whole: same mask, same pixel reads,
// same volume built, `Draw` in place of `DrawClipped`.
void BM_OverlayUnclipped(benchmark::State& state) {
    std::unique_ptr<Gdiplus::Bitmap> picture(new Gdiplus::Bitmap(kMask.wstring().c_str()));
    std::unique_ptr<Gdiplus::Bitmap> raster(new Gdiplus::Bitmap(4096, 5120, Gdiplus::PixelFormat32bppARGB));
    {
        Gdiplus::Graphics graphics(raster.get());
        graphics.ScaleTransform(4096.0f / float(picture->GetWidth()), 5120.0f / float(picture->GetHeight()));
        graphics.DrawImage(picture.get(), 0, 0);
    }
    sim::Camera camera = kCamera;
    Frame frame;
    CanvasWrapper canvas = frame.Wrapper();
    for (auto _ : state) {
        const ViewFrustum frustum(canvas, Quaternion::FromRotator(camera.rotation), camera.location, camera.fov,
                                  50.0f, 20000.0f);
        benchmark::DoNotOptimize(frustum);
        for (int y = 0; y < 5120; y += 30) {
            for (int x = 0; x < 4096; x += 30) {
                Gdiplus::Color color(0xFF000000);
                raster->GetPixel(x, y, &color);
                canvas.SetColor(LinearColor{float(color.GetR()), float(color.GetG()), float(color.GetB()), 255.0f});
                const WorldSegment stroke{{float(x), float(y), 100.0f}, {float(x + 30), float(y + 30), 100.0f}, 3.0f};
                stroke.Draw(canvas);
            }
        }
    }
    state.counters["strokes"] = double(frame.canvas.lineCount) / double(state.iterations());
}
BENCHMARK(BM_OverlayUnclipped)->Unit(benchmark::kMicrosecond);

}  // namespace
