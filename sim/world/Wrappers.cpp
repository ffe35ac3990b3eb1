// The host interface's wrapper operations, over the simulated world.

#include "World.h"

#include <stdexcept>
#include <string>

namespace {

// Turns a wrapper's address back into the object it stands for. Address 0 is the null wrapper and
// throws std::logic_error. The type is not checked, so T must be the type whose address was put
// into the wrapper.
template <typename T>
T& As(std::uintptr_t address) {
    if (address == 0) throw std::logic_error("operation on a null wrapper");
    return *reinterpret_cast<T*>(address);
}

// Every actor handed out as an ActorWrapper in this host is a car.
sim::Car& CarAt(std::uintptr_t address) { return As<sim::Car>(address); }

}  // namespace

// --- actors -------------------------------------------------------------------

Vector ActorWrapper::GetLocation() const {
    sim::Car& car = CarAt(memory_address);
    // The read is counted before Called, so a call that is planned to fail still shows up in the
    // car's own counts.
    ++car.reads.location;
    car.world->Called(sim::Operation::GetLocation);
    return car.location;
}

std::uint8_t ActorWrapper::GetTeamNum2() const {
    sim::Car& car = CarAt(memory_address);
    ++car.reads.team;
    car.world->Called(sim::Operation::GetTeamNum2);
    return car.team;
}

// The handle to a player record is the address of the car itself, which is why GetPlayerName finds
// its car with CarAt. A car without a player gives a null handle, and using that one throws in As.
PriWrapper VehicleWrapper::GetPRI() const {
    sim::Car& car = CarAt(memory_address);
    ++car.reads.pri;
    car.world->Called(sim::Operation::GetPRI);
    return PriWrapper(car.player ? reinterpret_cast<std::uintptr_t>(&car) : 0);
}

void CarWrapper::Demolish2(RBActorWrapper demolisher) {
    sim::Car& car = CarAt(memory_address);
    sim::World& world = *car.world;
    world.Called(sim::Operation::Demolish2);
    // The operation has been counted by now, so a call with another demolisher appears in the
    // counts although the car stays on the field.
    if (demolisher.memory_address != memory_address)
        throw std::logic_error("Demolish2: the demolisher is not the car itself");
    world.Demolish(car);
}

// Relies on a handle from GetPRI, which is non-null only when the car has a player; the optional
// is dereferenced here without another test.
UnrealStringWrapper PlayerReplicationInfoWrapper::GetPlayerName() const {
    sim::Car& car = CarAt(memory_address);
    ++car.reads.name;
    car.world->Called(sim::Operation::GetPlayerName);
    // Hands out the address of the stored name, not a copy. The handle holds as long as the car
    // keeps this player; ToString makes the copy.
    return UnrealStringWrapper(reinterpret_cast<std::uintptr_t>(&car.player->name));
}

std::string UnrealStringWrapper::ToString() const { return As<std::string>(memory_address); }

// --- the match ------------------------------------------------------------------

ArrayWrapper<CarWrapper> GameEventWrapper::GetCars() const {
    sim::World& world = *As<sim::World::GameEvent>(memory_address).world;
    world.Called(sim::Operation::GetCars);
    // With carListExists off the call itself succeeds and gives a null list; Count or Get on that
    // list then throws std::logic_error.
    return ArrayWrapper<CarWrapper>(world.carListExists ? reinterpret_cast<std::uintptr_t>(&world.carList) : 0);
}

// Counts what is on the field now, including entries that Get hands out as null cars, so that
// count and indices agree.
template <>
int ArrayWrapper<CarWrapper>::Count() const {
    sim::World& world = *As<sim::World::CarList>(memory_address).world;
    world.Called(sim::Operation::Count);
    return static_cast<int>(world.field.size());
}

template <>
CarWrapper ArrayWrapper<CarWrapper>::Get(int index) const {
    sim::World& world = *As<sim::World::CarList>(memory_address).world;
    world.Called(sim::Operation::Get);
    // The callback runs before the bounds check because it may change the field. If it takes one
    // of three cars off, Get(2) finds a size of 2 and throws instead of reading past the end.
    if (world.beforeGetCar) world.beforeGetCar(index);
    // Reading past the end is a fault of the caller, as it would be in the game.
    if (index < 0 || static_cast<std::size_t>(index) >= world.field.size())
        throw std::out_of_range("car list index " + std::to_string(index) + " out of range");
    sim::Car* car = world.field[static_cast<std::size_t>(index)];
    // A null car is a wrapper with address 0 in its normal place; the indices of the cars after it
    // do not shift.
    return CarWrapper(car->handedOutNull ? 0 : reinterpret_cast<std::uintptr_t>(car));
}

// --- camera and canvas ------------------------------------------------------------

namespace {
// The camera and the canvas are not counted (a frame makes tens of thousands
// of canvas calls), but each of their operations can be made to fail.
template <typename T>
T& Failable(std::uintptr_t address, const char* operation) {
    // The null check comes first, so a null wrapper throws std::logic_error whatever failure is
    // planned. An object without a world, such as a canvas outside a frame, has no plan to ask and
    // simply works.
    T& object = As<T>(address);
    if (object.world != nullptr && object.world->FailureArmed()) object.world->MaybeFail(operation);
    return object;
}
}  // namespace

Vector CameraWrapper::GetLocation() const {
    return Failable<sim::Camera>(memory_address, "Camera.GetLocation").location;
}
Rotator CameraWrapper::GetRotation() const {
    return Failable<sim::Camera>(memory_address, "Camera.GetRotation").rotation;
}
float CameraWrapper::GetFOV() const { return Failable<sim::Camera>(memory_address, "Camera.GetFOV").fov; }

Vector2 CanvasWrapper::GetSize() const { return Failable<sim::Canvas>(memory_address, "Canvas.GetSize").Size(); }
Vector2F CanvasWrapper::ProjectF(Vector location) const {
    return Failable<sim::Canvas>(memory_address, "Canvas.ProjectF").Project(location);
}
void CanvasWrapper::SetColor(LinearColor color) {
    Failable<sim::Canvas>(memory_address, "Canvas.SetColor").SetColor(color);
}
void CanvasWrapper::DrawLine(Vector2F start, Vector2F end) {
    // No width is passed as std::nullopt, so the recorded call can be told apart from one made
    // with an explicit width.
    Failable<sim::Canvas>(memory_address, "Canvas.DrawLine").DrawLine(start, end, std::nullopt);
}
void CanvasWrapper::DrawLine(Vector2F start, Vector2F end, float width) {
    Failable<sim::Canvas>(memory_address, "Canvas.DrawLine").DrawLine(start, end, width);
}

// --- host services -----------------------------------------------------------------

void CVarManagerWrapper::log(std::string text) { As<sim::Console>(memory_address).Write(std::move(text)); }

namespace {
// A GameWrapper's address is that of the World itself, unlike the game-event and car-list handles,
// which point to small members that lead back to it.
sim::World& WorldOf(std::uintptr_t address) { return As<sim::World>(address); }
}  // namespace

void GameWrapper::HookEventPost(std::string eventName, std::function<void(std::string)> callback) {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::HookEventPost);
    // Callbacks for one event add up in the order they were registered. When Called throws, this
    // line is not reached and nothing is registered.
    world.hooks[std::move(eventName)].push_back(std::move(callback));
}

void GameWrapper::RegisterDrawable(std::function<void(CanvasWrapper)> callback) {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::RegisterDrawable);
    world.drawables.push_back(std::move(callback));
}

bool GameWrapper::IsInOnlineGame() {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::IsInOnlineGame);
    return world.match == sim::Match::Online;
}

// True for a local match only: an online match gives false here and true from IsInOnlineGame, and
// with no match both are false.
bool GameWrapper::IsInGame() {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::IsInGame);
    return world.match == sim::Match::Local;
}

ServerWrapper GameWrapper::GetGameEventAsServer() {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::GetGameEventAsServer);
    // Any match, local or online, has a game event unless gameEventExists is switched off.
    const bool exists = world.match != sim::Match::None && world.gameEventExists;
    return ServerWrapper(exists ? reinterpret_cast<std::uintptr_t>(&world.gameEvent) : 0);
}

std::string GameWrapper::GetCurrentMap() {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::GetCurrentMap);
    return world.map;
}

std::filesystem::path GameWrapper::GetDataFolder() {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::GetDataFolder);
    return world.dataFolder;
}

CameraWrapper GameWrapper::GetCamera() {
    sim::World& world = WorldOf(memory_address);
    world.Called(sim::Operation::GetCamera);
    // The link to the world is set before the handle goes out, since the camera's own operations
    // reach the failure plan through it.
    if (world.camera) world.camera->world = &world;
    // The address is that of the value inside the optional, so the handle is good only while
    // world.camera holds a camera. Without one the wrapper is null.
    return CameraWrapper(world.camera ? reinterpret_cast<std::uintptr_t>(&*world.camera) : 0);
}
