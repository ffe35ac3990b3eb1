// The platform's loader: a library file opened by path.

#include "Loader.h"

#include "FileRead.h"

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace sim {

void* OpenLibrary(const std::filesystem::path& path, std::string& why) {
    // The loader would wait for ever on a FIFO; the plug-in is refused like
    // every other input that is not a regular file.
    try {
        fendrake::program::CheckRegularFile(path);
    } catch (const fendrake::program::FileReadError& e) {
        why = e.what();
        return nullptr;
    }
#if defined(_WIN32)
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) why = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        why = error ? error : "unknown error";
    }
    return handle;
#endif
}

void* FindSymbol(void* library, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void CloseLibrary(void* library) {
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

}  // namespace sim
