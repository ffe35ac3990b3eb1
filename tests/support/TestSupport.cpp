#include "TestSupport.h"

#include "MaskRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>
#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace fendrake::test {

std::filesystem::path PluginPath() {
    if (const char* path = std::getenv("FENDRAKE_PLUGIN"); path != nullptr && *path != '\0') return path;
    return FENDRAKE_PLUGIN_PATH;
}

std::filesystem::path LibraryBesidePlugin(const std::string& name) {
#if defined(_WIN32)
    return PluginPath().parent_path() / (name + ".dll");
#else
    return PluginPath().parent_path() / ("lib" + name + ".so");
#endif
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("fendrake-test-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(counter++) + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ShownPath(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path MaskPathIn(const std::filesystem::path& dataFolder) { return fendrake::MaskPathIn(dataFolder); }

void WriteMask(const std::filesystem::path& dataFolder, const BmpPicture& picture, const BmpOptions& options) {
    const auto path = MaskPathIn(dataFolder);
    std::filesystem::create_directories(path.parent_path());
    WriteBmp(path, picture, options);
}

BmpPicture Filled(int width, int height, std::uint32_t argb) {
    return BmpPicture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb)};
}

LoadedPlugin::LoadedPlugin() {
    world.dataFolder = data.path();
    world.map = "UtopiaStadium_P";
    world.match = sim::Match::Local;
    host.Load(PluginPath());
}

LoadedPlugin::~LoadedPlugin() {
    panel_.reset();
    host.Unload();
}

sim::SettingsWindow& LoadedPlugin::Panel() {
    if (!panel_) {
        if (host.settings == nullptr) throw std::runtime_error("the plug-in has no settings window");
        panel_ = std::make_unique<sim::SettingsWindow>(*host.settings);
        panel_->DrawFrame();
    }
    return *panel_;
}

void LoadedPlugin::Set(const std::string& label, bool ticked) {
    const sim::PanelFrame frame = Panel().SetTicked(label, ticked);
    const sim::PanelItem* box = frame.Find(label);
    if (box == nullptr || box->ticked != ticked)
        throw std::runtime_error("could not set \"" + label + "\"; the panel shows: " + frame.Describe());
}

void LoadedPlugin::TickUntilSettled(int limit) {
    auto total = [this] {
        int sum = 0;
        for (const auto& car : world.cars) sum += car->demolitions;
        return sum;
    };
    for (int i = 0; i < limit; ++i) {
        const int before = total();
        Tick();
        if (total() == before && i > 0) return;
    }
}

std::vector<std::string> LoadedPlugin::ErrorLines() {
    std::vector<std::string> errors;
    for (const std::string& line : world.console.lines)
        if (line.rfind("Fendrake: error", 0) == 0) errors.push_back(line);
    for (const sim::CallbackError& e : world.callbackErrors) errors.push_back(e.where + ": " + e.what);
    return errors;
}

void LoadedPlugin::Enable(bool on) { Set("Enabled", on); }

}  // namespace fendrake::test
