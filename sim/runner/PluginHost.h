#pragma once
// Loads a plug-in library the way the host does: by path, through its exported
// record and entry points only, and drives it through what it registered.

#include "PluginExport.h"
#include "TarvexPlugin.h"
#include "World.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace sim {

using ::PluginExportRecord;
inline constexpr std::int32_t kExportRevision = kPluginExportRevision;
inline constexpr std::int32_t kExportKind = kPluginExportKind;

class PluginLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using PluginHandle = std::shared_ptr<Tarvex::Plugin::TarvexPlugin>;

// The default plug-in library: the one this build produced.
std::filesystem::path DefaultPluginPath();

// The file the host loads for the path it is given: made absolute against the
// current folder, so that a bare name is the file of that name there, never
// one the system's loader would find on its library path.
std::filesystem::path PluginLibraryPath(const std::filesystem::path& given);

class PluginHost {
public:
    explicit PluginHost(World& world);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Opens the library at PluginLibraryPath(library), checks its record,
    // creates the plug-in, fills its handles and calls onLoad. What is not a
    // regular file (a FIFO, a folder, a device) is refused without being
    // opened by the loader. Throws PluginLoadError with a clear message.
    void Load(const std::filesystem::path& library);
    // onUnload, then the host's copies go, deleteMe, and the library is closed.
    void Unload();
    bool Loaded() const { return library_ != nullptr; }

    // The steps of loading and unloading, for a host that wants them one by one.
    void Open(const std::filesystem::path& library);
    PluginHandle* CallGetPlugin();
    void CallDeleteMe();
    void Close();

    const PluginExportRecord& Record() const { return *record_; }
    // The library's bytes of the record, as the host reads them.
    const unsigned char* RecordBytes() const { return reinterpret_cast<const unsigned char*>(record_); }
    void* Symbol(const char* name) const;

    World& world;
    PluginHandle plugin;  // the host's own copy
    Tarvex::Plugin::PluginSettingsWindow* settings = nullptr;

private:
    void* library_ = nullptr;
    const PluginExportRecord* record_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace sim
