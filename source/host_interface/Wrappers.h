#pragma once
// The host's game-object wrappers. A wrapper is a handle: it holds the address
// of a game object, is copied and passed by value, and is null when the
// address is 0. The host's library implements every operation.

#include "Export.h"
#include "Values.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class CanvasWrapper;
class CameraWrapper;
class ServerWrapper;
class CarWrapper;
class PriWrapper;

class TARVEX_SDK_API ObjectWrapper {
public:
    explicit ObjectWrapper(std::uintptr_t mem = 0) noexcept : memory_address(mem) {}
    std::uintptr_t memory_address;
};

class TARVEX_SDK_API ActorWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;
    bool IsNull() const noexcept { return memory_address == 0; }
    explicit operator bool() const noexcept { return !IsNull(); }
    Vector GetLocation() const;
    // 0 for blue, any other value for orange.
    std::uint8_t GetTeamNum2() const;
};

class TARVEX_SDK_API RBActorWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
};

class TARVEX_SDK_API VehicleWrapper : public RBActorWrapper {
public:
    using RBActorWrapper::RBActorWrapper;
    // Null for a vehicle that no player drives.
    PriWrapper GetPRI() const;
};

class TARVEX_SDK_API CarWrapper : public VehicleWrapper {
public:
    using VehicleWrapper::VehicleWrapper;
    void Demolish2(RBActorWrapper demolisher);
};

class TARVEX_SDK_API UnrealStringWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;
    bool IsNull() const noexcept { return memory_address == 0; }
    std::string ToString() const;
};

class TARVEX_SDK_API PlayerReplicationInfoWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    UnrealStringWrapper GetPlayerName() const;
};

class TARVEX_SDK_API PriWrapper : public PlayerReplicationInfoWrapper {
public:
    using PlayerReplicationInfoWrapper::PlayerReplicationInfoWrapper;
};

template <typename T>
class ArrayWrapper {
public:
    explicit ArrayWrapper(std::uintptr_t mem = 0) noexcept : memory_address(mem) {}
    bool IsNull() const noexcept { return memory_address == 0; }
    int Count() const;
    T Get(int index) const;
    std::uintptr_t memory_address;
};

// Only the car list is ever handed out; its members live in the host's library.
template <>
TARVEX_SDK_API int ArrayWrapper<CarWrapper>::Count() const;
template <>
TARVEX_SDK_API CarWrapper ArrayWrapper<CarWrapper>::Get(int index) const;

class TARVEX_SDK_API GameEventWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    ArrayWrapper<CarWrapper> GetCars() const;
};

class TARVEX_SDK_API ServerWrapper : public GameEventWrapper {
public:
    using GameEventWrapper::GameEventWrapper;
};

class TARVEX_SDK_API CameraWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;
    Vector GetLocation() const;
    Rotator GetRotation() const;
    // Horizontal field of view in degrees.
    float GetFOV() const;
};

class TARVEX_SDK_API CanvasWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;
    // Canvas size in pixels: x is the width, y the height.
    Vector2 GetSize() const;
    // Screen point of a world point.
    Vector2F ProjectF(Vector location) const;
    void SetColor(LinearColor color);
    void DrawLine(Vector2F start, Vector2F end);
    void DrawLine(Vector2F start, Vector2F end, float width);
};

// The host console.
class TARVEX_SDK_API CVarManagerWrapper {
public:
    explicit CVarManagerWrapper(std::uintptr_t mem = 0) noexcept : memory_address(mem) {}
    void log(std::string text);
    std::uintptr_t memory_address;
};

// The running game as the host shows it.
class TARVEX_SDK_API GameWrapper {
public:
    explicit GameWrapper(std::uintptr_t mem = 0) noexcept : memory_address(mem) {}
    // Calls callback(eventName) after each run of the named game function.
    void HookEventPost(std::string eventName, std::function<void(std::string)> callback);
    // Calls callback with the frame's canvas on every frame drawn.
    void RegisterDrawable(std::function<void(CanvasWrapper)> callback);
    bool IsInOnlineGame();
    bool IsInGame();
    // Null when there is no game event.
    ServerWrapper GetGameEventAsServer();
    std::string GetCurrentMap();
    std::filesystem::path GetDataFolder();
    // Null when there is no camera.
    CameraWrapper GetCamera();
    std::uintptr_t memory_address;
};
