// A mask traced into zones beside `check` of the same file, both as the tool
// runs them: read, decoded by the image facility, then traced or surveyed.

#include "Bmp.h"
#include "Check.h"
#include "MaskRules.h"
#include "TraceFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr double kDiscRadius = 1000.0;

// Each instance gets a folder of its own under the system's temporary one, told apart by a random
// number, so removing the whole folder at the end does not reach the files of another run.
class DiscFile {
public:
    DiscFile() {
        folder_ = std::filesystem::temp_directory_path() / ("fendrake-trace-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        // The folder has to exist by now, and Path() reads folder_, so both earlier steps must
        // stay ahead of the write.
        fendrake::test::WriteBmp(
            Path(), fendrake::test::AntiAliasedDisc(fendrake::kMaskWidth, fendrake::kMaskHeight, kDiscRadius));
    }
    ~DiscFile() {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path Path() const { return folder_ / "disc.bmp"; }

private:
    std::filesystem::path folder_;
};

// The picture is written on the first call and shared by both disc benchmarks. Each calls this
// before its loop, so the writing is never timed; the folder goes when the static is destroyed at
// exit.
const DiscFile& Disc() {
    static const DiscFile disc;
    return disc;
}

void BM_TracePaintedDisc(benchmark::State& state) {
    const std::filesystem::path disc = Disc().Path();
    fendrake::zones::TracedMask traced;
    // Only the last pass's result is kept, and the refusal and the label are dealt with after the
    // loop, outside the timing.
    for (auto _ : state) traced = fendrake::mask_tool::TraceMaskFile(disc);
    if (traced.Refused()) state.SkipWithError(traced.refusal.c_str());
    state.SetLabel("4096 by 5120 BMP, disc of radius 1000: " + std::to_string(traced.Zones()) + " zone, " +
                   std::to_string(traced.points) + " points");
}
BENCHMARK(BM_TracePaintedDisc)->Unit(benchmark::kMillisecond);

void BM_CheckPaintedDisc(benchmark::State& state) {
    const std::filesystem::path disc = Disc().Path();
    for (auto _ : state) benchmark::DoNotOptimize(fendrake::mask_tool::CheckMask(disc).survey.zoneCount);
    state.SetLabel("the same file");
}
BENCHMARK(BM_CheckPaintedDisc)->Unit(benchmark::kMillisecond);

void BM_TraceSampleMask(benchmark::State& state) {
    const std::filesystem::path sample =
        std::filesystem::path(FENDRAKE_SOURCE_DIR) / "assets" / "Fendrake" / "UtopiaStadium_P.bmp";
    // The sample is read where it lies in the source tree, so nothing is written or removed here.
    fendrake::zones::TracedMask traced;
    for (auto _ : state) traced = fendrake::mask_tool::TraceMaskFile(sample);
    if (traced.Refused()) state.SkipWithError(traced.refusal.c_str());
    state.SetLabel("the repository's sample mask: " + std::to_string(traced.Zones()) + " zones");
}
BENCHMARK(BM_TraceSampleMask)->Unit(benchmark::kMillisecond);

}  // namespace
