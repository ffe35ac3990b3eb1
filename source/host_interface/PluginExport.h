#pragma once
// The record a plug-in library exports as `exports`, which the host reads
// before anything else. Its layout is fixed: 64 bytes, little-endian,
// pointers 8 bytes wide, zero padding after `revision` and `kind`.

#include <cstddef>
#include <cstdint>

struct PluginExportRecord {
    std::int32_t revision;
    const char* sourcePath;  // the plug-in's main source file, as the build named it
    const char* className;
    const char* title;
    const char* version;
    std::int32_t kind;
    void* (*getPluginFn)();  // returns the address of the library's handle to the plug-in
    void (*deleteMeFn)();    // gives up the library's reference to the plug-in
};

// A host reads the record from a 64-bit library. The editor's module is
// 32-bit and links the plug-in in: only its own code reads the record there.
#if !defined(__EMSCRIPTEN__)
static_assert(sizeof(void*) == 8, "the host loads 64-bit plug-ins only");
static_assert(sizeof(PluginExportRecord) == 64);
static_assert(offsetof(PluginExportRecord, sourcePath) == 8);
static_assert(offsetof(PluginExportRecord, className) == 16);
static_assert(offsetof(PluginExportRecord, title) == 24);
static_assert(offsetof(PluginExportRecord, version) == 32);
static_assert(offsetof(PluginExportRecord, kind) == 40);
static_assert(offsetof(PluginExportRecord, getPluginFn) == 48);
static_assert(offsetof(PluginExportRecord, deleteMeFn) == 56);
#endif

inline constexpr std::int32_t kPluginExportRevision = 95;
inline constexpr std::int32_t kPluginExportKind = 1;
