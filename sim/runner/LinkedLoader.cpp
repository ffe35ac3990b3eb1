// The editor's module has no loader of libraries, and a side module would
// need the whole page built as a main module: the plug-in is linked in, and
// its entry points are found here by name, as a loader finds them in a
// library's table of symbols. Whatever the path, it is this plug-in.

#include "Loader.h"

#include "PluginExport.h"

#include <cstring>

extern "C" {
extern const PluginExportRecord exports;
void* getPlugin() noexcept;
void deleteMe() noexcept;
}

namespace sim {
namespace {

// Not null, and not the address of anything: the one library there is.
int linkedLibrary = 0;

}  // namespace

void* OpenLibrary(const std::filesystem::path& /*path*/, std::string& /*why*/) { return &linkedLibrary; }

void* FindSymbol(void* library, const char* name) {
    if (library != &linkedLibrary) return nullptr;
    if (std::strcmp(name, "exports") == 0) return const_cast<PluginExportRecord*>(&exports);
    if (std::strcmp(name, "getPlugin") == 0) return reinterpret_cast<void*>(&getPlugin);
    if (std::strcmp(name, "deleteMe") == 0) return reinterpret_cast<void*>(&deleteMe);
    return nullptr;
}

// A library linked in stays: the plug-in's deleteMe has already let go of its object.
void CloseLibrary(void* /*library*/) {}

}  // namespace sim
