#pragma once
// Symbol visibility of the host interface.
//
// TARVEX_SDK_API marks the wrapper classes that the host's library implements and
// the plug-in imports. TARVEX_PLUGIN_API marks the base class that every plug-in
// library compiles into itself and exports whole; the host compiles its own hidden
// copy so that it can cast between the plug-in's interfaces.

#if defined(_WIN32)
#  if defined(TARVEX_BUILDING_SDK)
#    define TARVEX_SDK_API __declspec(dllexport)
#  else
#    define TARVEX_SDK_API __declspec(dllimport)
#  endif
#  if defined(TARVEX_BUILDING_PLUGIN)
#    define TARVEX_PLUGIN_API __declspec(dllexport)
#  else
#    define TARVEX_PLUGIN_API
#  endif
// An interface without code of its own has nothing to export from a DLL.
#  define TARVEX_PLUGIN_INTERFACE_API
#  define TARVEX_C_EXPORT extern "C" __declspec(dllexport)
#else
#  define TARVEX_SDK_API __attribute__((visibility("default")))
#  if defined(TARVEX_BUILDING_PLUGIN)
#    define TARVEX_PLUGIN_API __attribute__((visibility("default")))
#  else
#    define TARVEX_PLUGIN_API
#  endif
// Its type information is shared, so the host can reach the interface.
#  define TARVEX_PLUGIN_INTERFACE_API TARVEX_PLUGIN_API
#  define TARVEX_C_EXPORT extern "C" __attribute__((visibility("default")))
#endif
