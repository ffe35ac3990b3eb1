#include "Match.h"

#include "Play.h"
#include "PluginHost.h"
#include "Scenario.h"
#include "Utf8.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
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
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot place " + text::Utf8Of(file) + " in the page's files");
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

}  // namespace

Outcome<PlayedScenario> PlayScenarioText(const std::string& text, const std::vector<ScenarioFile>& files,
                                         const std::string& folder, const std::string& name) {
    try {
        const fs::path base = text::PathFromUtf8(folder).lexically_normal();
        if (!base.is_absolute()) return Refusal{"folder: \"" + folder + "\" is not an absolute path"};
        PlacedFiles placed;
        for (const ScenarioFile& file : files) placed.Place(PlaceOf(base, file.path), file.bytes);
        const fs::path scenarioFile = PlaceOf(base, name);
        placed.Place(scenarioFile, text);

        // Read back as tarvex-sim reads its file: the same limit, the same words.
        const sim::Scenario scenario = sim::LoadScenario(scenarioFile);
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
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

}  // namespace fendrake::editor
