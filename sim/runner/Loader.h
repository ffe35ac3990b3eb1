#pragma once
// The loader of plug-in libraries that PluginHost opens a library through: the
// platform's (dlopen, LoadLibrary) in native builds; in the editor's module,
// which has no loader of libraries, the plug-in linked into the module.

#include <filesystem>
#include <string>

namespace sim {

// The library at `path`, or null with why it could not be opened in `why`.
void* OpenLibrary(const std::filesystem::path& path, std::string& why);
// The address of the library's symbol `name`; null when it has none.
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace sim
