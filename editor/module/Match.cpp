#include "Match.h"

#include "Play.h"
#include "PluginHost.h"
#include "Scenario.h"
#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace fendrake::editor {
namespace {

namespace fs = std::filesystem;

// The files of one play in the module's file system, and the folders made for
// them; all taken away when the play ends, so that the next play sees only its own.
class PlacedFiles {
public:
    PlacedFiles() = default;
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;
    ~PlacedFiles() {
        std::error_code ignored;
        for (const fs::path& file : files_) fs::remove(file, ignored);
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) fs::remove(*folder, ignored);
    }

    // Writes `bytes` at `file`, an absolute and normal path, making its folders.
    void Place(const fs::path& file, const std::string& bytes) {
        MakeFolders(file.parent_path());
        // Every play's files are gone when it ends: what is there is the module's own (its /dev, /tmp).
        std::error_code error;
        if (fs::exists(file, error) && std::find(files_.begin(), files_.end(), file) == files_.end())
            throw std::runtime_error("files: " + text::Utf8Of(file) + " is one of the module's own files");
        // One write of the whole: a stream's buffer would hand the in-memory file
        // system a mask of 60 MB in thousands of pieces, each growing the file
        // by an eighth and copying it, which took the page a second a play.
        std::FILE* out = std::fopen(file.c_str(), "wb");
        bool placed = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out != nullptr) placed = std::fclose(out) == 0 && placed;
        if (!placed) throw std::runtime_error("cannot place " + text::Utf8Of(file) + " in the page's files");
        files_.push_back(file);
    }

private:
    void MakeFolders(const fs::path& folder) {
        if (folder.empty() || fs::is_directory(folder)) return;
        MakeFolders(folder.parent_path());
        std::error_code error;
        if (!fs::create_directory(folder, error) && !fs::is_directory(folder))
            throw std::runtime_error("cannot make the folder " + text::Utf8Of(folder) +
                                     " in the page's files: " + error.message());
        folders_.push_back(folder);
    }

    std::vector<fs::path> files_;
    std::vector<fs::path> folders_;  // in the order made
};

// A file's place under the scenario's folder; refused when it names no file there.
fs::path PlaceOf(const fs::path& folder, const std::string& given) {
    const fs::path path = text::PathFromUtf8(given);
    if (given.empty() || path.is_absolute())
        throw std::runtime_error("files: \"" + given + "\" is not a path from the scenario file's folder");
    const fs::path place = (folder / path).lexically_normal();
    if (!place.has_filename() || place == place.root_path())
        throw std::runtime_error("files: \"" + given + "\" names a folder, not a file");
    return place;
}

// Places the files, reads the scenario back as tarvex-sim reads its file (the
// same limit, the same words) and plays it by `play`, taking the files away after.
template <typename Play>
auto WithPlacedScenario(const std::string& text, const std::vector<ScenarioFile>& files, const std::string& folder,
                        const std::string& name, Play play) -> Outcome<decltype(play(sim::Scenario{}))> {
    try {
        const fs::path base = text::PathFromUtf8(folder).lexically_normal();
        if (!base.is_absolute()) return Refusal{"folder: \"" + folder + "\" is not an absolute path"};
        PlacedFiles placed;
        for (const ScenarioFile& file : files) placed.Place(PlaceOf(base, file.path), file.bytes);
        const fs::path scenarioFile = PlaceOf(base, name);
        placed.Place(scenarioFile, text);
        return play(sim::LoadScenario(scenarioFile));
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

}  // namespace

Outcome<PlayedScenario> PlayScenarioText(const std::string& text, const std::vector<ScenarioFile>& files,
                                         const std::string& folder, const std::string& name) {
    return WithPlacedScenario(text, files, folder, name, [](const sim::Scenario& scenario) {
        PlayedScenario played;
        sim::Played match;
        sim::PlayScenario(scenario, sim::DefaultPluginPath(), match, {}, [&played](const std::string& records) {
            if (records.size() > kPageDrawBytes - played.draws.size())
                throw std::runtime_error("the scenario's draw records pass " + std::to_string(kPageDrawBytes >> 20) +
                                         " MiB, more than the page keeps; draw fewer frames, or play it with "
                                         "tarvex-sim run --draws FILE");
            played.draws += records;
        });
        played.console = std::move(match.console);
        played.summary = sim::SummaryText(match.report, {});
        return played;
    });
}

Outcome<Timeline> PlayTimeline(const std::string& text, const std::vector<ScenarioFile>& files,
                               const std::string& folder, const std::string& name, long long every,
                               const TimelineSink& sink) {
    return WithPlacedScenario(text, files, folder, name, [&](const sim::Scenario& scenario) {
        Timeline timeline;
        timeline.ticks = scenario.TickCount();
        timeline.ticksPerSecond = scenario.ticksPerSecond;
        // The world's time is its tick over the ticks a second, so the tick comes back exactly.
        const auto tickOf = [&](double time) { return std::llround(time * scenario.ticksPerSecond); };
        // For each car off the field, the tick it was demolished in.
        std::vector<std::optional<long long>> away(scenario.cars.size());
        sim::MatchObserver observer;
        observer.onLine = [&](double time, const std::string& line) {
            timeline.lines.push_back({tickOf(time), time, sim::StampedLine(time, line)});
        };
        observer.onDemolished = [&](double time, std::size_t car, const ::Vector& at) {
            timeline.demolitions.push_back({car, tickOf(time), time, at});
            away[car] = tickOf(time);
        };
        observer.onCarMoved = [&](double time, std::size_t car, const ::Vector&) {
            const long long tick = tickOf(time);
            if (away[car]) {
                timeline.offField.push_back({car, *away[car], tick});
                away[car].reset();
            }
            // The first car moved in a tick tells the ticks before it are played.
            if (tick > timeline.played) {
                timeline.played = tick;
                if (sink && every > 0 && tick % every == 0) sink(timeline);
            }
        };
        sim::Played match;
        sim::PlayScenario(scenario, sim::DefaultPluginPath(), match, observer);
        for (std::size_t car = 0; car < away.size(); ++car)
            if (away[car]) timeline.offField.push_back({car, *away[car], timeline.ticks});
        timeline.summary = sim::SummaryText(match.report, {});
        timeline.played = timeline.ticks;
        if (sink) sink(timeline);
        return timeline;
    });
}

}  // namespace fendrake::editor
