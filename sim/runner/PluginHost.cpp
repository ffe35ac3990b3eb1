/*
 * Opens a shared library, accepts it only when its exported record fits, and drives the plug-in
 * object inside it from creation to removal. Load goes through Open, CallGetPlugin and onLoad;
 * Unload goes back through onUnload, CallDeleteMe and Close. Open sets library_ and record_
 * together and Close clears them together, so Loaded also tells whether record_ may be followed.
 */
#include "PluginHost.h"

#include "Loader.h"
#include "Utf8.h"

#include <cstring>

namespace sim {

namespace {
// Gives function pointers and FindSymbol's void pointers one integer type, since the language does
// not compare the two directly.
template <typename P>
std::uintptr_t AddressOf(P pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}
}  // namespace

std::filesystem::path DefaultPluginPath() {
#if defined(FENDRAKE_DEFAULT_PLUGIN)
    return FENDRAKE_DEFAULT_PLUGIN;
#else
#  if defined(_WIN32)
    return "Fendrake.dll";
#  else
    return "libFendrake.so";
#  endif
#endif
}

std::filesystem::path PluginLibraryPath(const std::filesystem::path& given) {
    // Only "." parts go: taking "a/.." away would be wrong where "a" is a link.
    std::filesystem::path path;
    for (const std::filesystem::path& part : std::filesystem::absolute(given))
        if (part != ".") path /= part;
    return path;
}

PluginHost::PluginHost(World& w) : world(w) {}

PluginHost::~PluginHost() {
    // onUnload is plug-in code and may throw, and an exception that leaves a destructor ends the
    // program.
    try {
        if (Loaded()) Unload();
    } catch (...) {
    }
}

void* PluginHost::Symbol(const char* name) const { return library_ ? FindSymbol(library_, name) : nullptr; }

void PluginHost::Open(const std::filesystem::path& given) {
    if (Loaded()) throw PluginLoadError("a plug-in is already loaded");
    const std::filesystem::path library = PluginLibraryPath(given);
    std::string why;
    void* handle = OpenLibrary(library, why);
    if (handle == nullptr)
        throw PluginLoadError("cannot load plug-in library " + fendrake::text::Utf8Of(library) + ": " + why);
    auto* record = static_cast<const PluginExportRecord*>(FindSymbol(handle, "exports"));
    std::string problem;
    // The null test must come first, because each later branch reads through record.
    if (record == nullptr)
        problem = "it exports no record 'exports'";
    else if (record->revision != kExportRevision)
        problem =
            "its record has revision " + std::to_string(record->revision) + ", not " + std::to_string(kExportRevision);
    else if (record->kind != kExportKind)
        problem = "its record has kind " + std::to_string(record->kind);
    else if (record->className == nullptr || record->getPluginFn == nullptr || record->deleteMeFn == nullptr)
        problem = "its record lacks a class name or an entry point";
    else if (AddressOf(record->getPluginFn) != AddressOf(FindSymbol(handle, "getPlugin")) ||
             AddressOf(record->deleteMeFn) != AddressOf(FindSymbol(handle, "deleteMe")))
        problem = "its record's entry points are not its exported getPlugin and deleteMe";
    if (!problem.empty()) {
        // The handle is not in library_ yet, so a later Close would not release it. The members
        // are still unset, and Open can be tried again with another path.
        CloseLibrary(handle);
        throw PluginLoadError("not a plug-in: " + fendrake::text::Utf8Of(library) + ": " + problem);
    }
    library_ = handle;
    record_ = record;
    path_ = library;
}

PluginHandle* PluginHost::CallGetPlugin() { return static_cast<PluginHandle*>(record_->getPluginFn()); }

void PluginHost::CallDeleteMe() { record_->deleteMeFn(); }

void PluginHost::Close() {
    if (library_ == nullptr) return;
    CloseLibrary(library_);
    library_ = nullptr;
    record_ = nullptr;
}

void PluginHost::Load(const std::filesystem::path& library) {
    Open(library);
    PluginHandle* handle = CallGetPlugin();
    if (handle == nullptr || !*handle) {
        Close();
        throw PluginLoadError("plug-in " + fendrake::text::Utf8Of(path_) + " created no plug-in object");
    }
    plugin = *handle;
    // Null when the plug-in object has no settings window. The pointer owns nothing, so Unload
    // clears it before the object goes.
    settings = dynamic_cast<Tarvex::Plugin::PluginSettingsWindow*>(plugin.get());
    // Both wrappers are in place before onLoad, which is plug-in code that may use them at once.
    plugin->console = world.MakeConsoleWrapper();
    plugin->game = world.MakeGameWrapper();
    plugin->onLoad();
}

void PluginHost::Unload() {
    if (!Loaded()) return;
    // plugin is empty when only Open was called. The host's copy is dropped while the library is
    // still open, since the object's destructor is code from there.
    if (plugin) plugin->onUnload();
    settings = nullptr;
    plugin.reset();
    // The plug-in's callbacks point into the library: drop them before it goes.
    world.hooks.clear();
    world.drawables.clear();
    CallDeleteMe();
    Close();
}

}  // namespace sim
