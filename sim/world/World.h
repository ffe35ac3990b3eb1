#pragma once
// The stand-in host's simulated world: what the wrapper classes of the host
// interface show to a plug-in. A wrapper's memory address is the address of one
// of these objects.

#include "Export.h"
#include "GameEvents.h"
#include "Values.h"
#include "Wrappers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class World;

// How often the plug-in asked for each part of a car; lets a test show that a
// check skipped a car before reading what it did not need.
struct ReadCounts {
    int team = 0;
    int location = 0;
    int pri = 0;
    int name = 0;
};

struct TARVEX_SDK_API Player {
    std::string name;
};

// A point of a car's path: where it is at a time of the match.
struct PathPoint {
    double time = 0.0;  // seconds from the start
    Vector at;
};

// Where a car stands at `time`: its first point until that point's time, then
// along the path by linear interpolation, then at its last point.
TARVEX_SDK_API Vector PathPosition(const std::vector<PathPoint>& path, double time);

struct TARVEX_SDK_API Car {
    World* world = nullptr;
    std::string label;  // for reports; the player's name or "(no player)"
    std::uint8_t team = 0;
    Vector location;
    std::optional<Player> player;  // no value: no player record
    std::vector<PathPoint> path;   // empty: the car stays where it is put
    int demolitions = 0;
    std::optional<long long> returnTick;  // off the field until this tick; no value: on it, or never demolished
    bool handedOutNull = false;           // the car list hands out a null car in its place
    ReadCounts reads;
};

struct TARVEX_SDK_API Camera {
    Vector location;
    Rotator rotation;
    float fov = 90.0f;
    World* world = nullptr;  // set when handed out: its operations can be made to fail
};

struct TARVEX_SDK_API Console {
    std::vector<std::string> lines;
    std::vector<double> times;      // the time of each line, from `clock`
    const double* clock = nullptr;  // the world's time; none: every line at 0
    // Called with each line as it is written, after it is recorded.
    std::function<void(const std::string&)> echo;
    void Write(std::string line);
};

// One recorded canvas call.
struct CanvasOp {
    enum class Kind { SetColor, DrawLine };
    Kind kind = Kind::SetColor;
    LinearColor color;           // SetColor
    Vector2F from, to;           // DrawLine
    std::optional<float> width;  // DrawLine with a width
};

// The camera frame in double precision, built from a rotator the way the game
// does (x forward, y right, z up; 65536 rotator units to a turn).
struct TARVEX_SDK_API CameraFrame {
    double forward[3];
    double right[3];
    double up[3];
    static CameraFrame FromRotator(Rotator rotation);
};

// A canvas that projects world points through a perspective camera and records
// what is drawn on it. It also notes every point it was asked to project that
// lies more than `outsideTolerance` world units outside the view volume.
class TARVEX_SDK_API Canvas {
public:
    Canvas(int width, int height);

    void SetCamera(const Camera& camera);
    void Clear();

    Vector2 Size() const { return {width_, height_}; }
    Vector2F Project(Vector location);
    void SetColor(LinearColor color);
    void DrawLine(Vector2F from, Vector2F to, std::optional<float> width);

    // How far outside the view volume a point lies, in world units; 0 inside.
    double DistanceOutside(Vector location) const;

    bool record = true;      // off: a canvas that only projects
    World* world = nullptr;  // set while a frame is drawn: its operations can be made to fail
    double nearDistance = 50.0;
    double farDistance = 20000.0;
    double outsideTolerance = 1.01;
    std::vector<CanvasOp> ops;
    std::vector<Vector> projectedOutside;
    std::size_t lineCount = 0;
    std::size_t colorCount = 0;

private:
    int width_;
    int height_;
    Camera camera_;
    CameraFrame frame_{};
    double focal_ = 0.0;
};

enum class Match { None, Local, Online };

// The host operations that are counted: those on cars, the car list, the game
// and the console's registrations.
enum class Operation {
    GetLocation,
    GetTeamNum2,
    GetPRI,
    Demolish2,
    GetPlayerName,
    GetCars,
    Count,
    Get,
    HookEventPost,
    RegisterDrawable,
    IsInOnlineGame,
    IsInGame,
    GetGameEventAsServer,
    GetCurrentMap,
    GetDataFolder,
    GetCamera,
};
inline constexpr std::size_t kCountedOperations = 16;
// The operation's name in the host interface: "GetCars".
TARVEX_SDK_API const char* NameOf(Operation operation);

// A plug-in callback that let an error out, as the host's dispatch saw it.
struct CallbackError {
    std::string where;
    std::string what;
    double time = 0.0;  // the world's time when it was caught
};

class TARVEX_SDK_API World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- the match -----------------------------------------------------------
    std::string map = "UtopiaStadium_P";
    Match match = Match::Local;
    bool gameEventExists = true;  // false: in a game, but no game event
    bool carListExists = true;    // false: the game event hands out a null list
    std::filesystem::path dataFolder;
    std::optional<Camera> camera;

    Car& AddCar(std::uint8_t team, Vector location, std::optional<std::string> player);
    // A car that follows `path` (not empty), standing at its start.
    Car& AddCar(std::uint8_t team, std::vector<PathPoint> path, std::optional<std::string> player);
    // An entry of the car list that the list hands out as a null car, as the
    // game's list can hold one; it keeps its place among the cars on the field.
    Car& AddNullCar();
    std::vector<std::unique_ptr<Car>> cars;  // every car of the match
    std::vector<Car*> field;                 // the car list: cars on the field, in order
    void PutOnField(Car& car);               // keeps the order of `cars`
    void TakeOffField(Car& car);
    bool OnField(const Car& car) const;

    // --- time -------------------------------------------------------------------
    // The match runs in ticks; tick n begins at n / ticksPerSecond seconds.
    // Before the first Step the world stands in tick 0 at time 0.
    int ticksPerSecond = 120;
    long long respawnTicks = 0;  // how long a demolished car stays off the field
    long long tick = 0;          // the tick being played
    double now = 0.0;            // seconds from the start: tick / ticksPerSecond
    // Moves on to the next tick: advances the time, puts back every car whose
    // return tick has come, and moves the cars on the field along their paths.
    void Step();

    // Takes a car on the field off it, counts the demolition and notes its
    // return tick; a car already off the field is left alone.
    void Demolish(Car& car);
    struct Demolition {
        const Car* car;
        long long tick;
        double time;
    };
    std::vector<Demolition> demolitions;  // every demolition, in order
    // Called after a car was demolished and taken off the field.
    std::function<void(Car&)> onDemolished;
    // Called before the car at `index` is handed out by the car list.
    std::function<void(int index)> beforeGetCar;

    // Shows that the plug-in keeps errors from its hooks away from the host:
    // from now on, the `nth` call of `operation` throws std::runtime_error, and
    // so do the `count` - 1 calls after it (count 0: every call from the nth on).
    // A new plan replaces the old one.
    void FailCall(std::string operation, int nth = 1, int count = 1);
    int failuresThrown = 0;  // by FailCall's plan
    // Throws when `operation` is to fail. The counted operations call it
    // through Called; the camera's ("Camera.GetLocation", "Camera.GetRotation",
    // "Camera.GetFOV") and the canvas's ("Canvas.GetSize", "Canvas.ProjectF",
    // "Canvas.SetColor", "Canvas.DrawLine") call it too but are not counted.
    void MaybeFail(const char* operation);
    // Counts a call of `operation`, then MaybeFail. Each operation has a
    // counter of its own, so a call costs the same however many there were:
    // an hour's match of 64 cars makes hundreds of millions of them, the
    // plug-in reading the count of cars again for every car of every tick.
    void Called(Operation operation);
    // Whether any operation is set to fail: the canvas's calls, tens of
    // thousands a frame, ask this first.
    bool FailureArmed() const noexcept { return planned_.remaining != 0; }

    // --- what the plug-in registered ------------------------------------------
    std::map<std::string, std::vector<std::function<void(std::string)>>> hooks;
    std::vector<std::function<void(CanvasWrapper)>> drawables;
    // How often the plug-in called each counted operation, by name; those
    // never called are left out.
    std::map<std::string, long long> Calls() const;

    // Runs every hook registered for the event; returns how many ran.
    int FireEvent(const std::string& eventName);
    // Calls every drawable with the canvas; returns how many ran.
    int DrawFrame(Canvas& canvas);
    std::vector<CallbackError> callbackErrors;

    Console console;

    // Handles as the host hands them to a plug-in.
    std::shared_ptr<GameWrapper> MakeGameWrapper();
    std::shared_ptr<CVarManagerWrapper> MakeConsoleWrapper();

    // The objects behind the game-event and car-list handles.
    struct GameEvent {
        World* world;
    };
    struct CarList {
        World* world;
    };
    GameEvent gameEvent{this};
    CarList carList{this};

private:
    struct PlannedFailure {
        std::string operation;
        int skip = 0;       // calls to let through first
        int remaining = 0;  // calls to fail then; negative: every one
    };
    PlannedFailure planned_;
    std::array<long long, kCountedOperations> called_{};
};

}  // namespace sim
