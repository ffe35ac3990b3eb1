/*
 * Simulates the match a plug-in sees: cars on timed paths, demolitions and returns, a console, and
 * a canvas that projects points and records drawing. World owns the cars and the clock, and Step
 * moves both forward by one tick. FireEvent and DrawFrame run the registered callbacks and collect
 * what they throw, while Called counts operations and can make chosen ones fail. The wrappers
 * carry the plain address of the world, console or canvas, so these objects must stay in place
 * while a wrapper is in use.
 */
#include "World.h"

#include "Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace sim {

// Both vectors grow together, so times[i] belongs to lines[i]. Without a clock, the time is 0.
void Console::Write(std::string line) {
    times.push_back(clock != nullptr ? *clock : 0.0);
    lines.push_back(std::move(line));
    if (echo) echo(lines.back());
}

// A full turn is 65536 units. A yaw of 16384 is 90 degrees: forward turns from +x to +y and right
// from +y to -x, apart from rounding.
CameraFrame CameraFrame::FromRotator(Rotator rotation) {
    constexpr double kRadiansPerUnit = 2.0 * std::numbers::pi / 65536.0;
    const double p = rotation.pitch * kRadiansPerUnit;
    const double y = rotation.yaw * kRadiansPerUnit;
    const double r = rotation.roll * kRadiansPerUnit;
    // The frame is worked out in double precision from the shared float
    // sines, so that every platform builds the same camera.
    const double sp = fendrake::SineOf(p), cp = fendrake::CosineOf(p);
    const double sy = fendrake::SineOf(y), cy = fendrake::CosineOf(y);
    const double sr = fendrake::SineOf(r), cr = fendrake::CosineOf(r);
    CameraFrame f{};
    f.forward[0] = cp * cy;
    f.forward[1] = cp * sy;
    f.forward[2] = sp;
    f.right[0] = sr * sp * cy - cr * sy;
    f.right[1] = sr * sp * sy + cr * cy;
    f.right[2] = -sr * cp;
    f.up[0] = -(cr * sp * cy + sr * sy);
    f.up[1] = cy * sr - cr * sp * sy;
    f.up[2] = cr * cp;
    return f;
}

Canvas::Canvas(int width, int height) : width_(width), height_(height) { SetCamera(Camera{}); }

// The frame and focal length are derived from the camera here, so a camera change has to come
// through this method. fov is the full horizontal angle in degrees: 90 at a width of 1920 gives
// 960 / tan(45°), a focal length of 960 pixels.
void Canvas::SetCamera(const Camera& camera) {
    camera_ = camera;
    frame_ = CameraFrame::FromRotator(camera.rotation);
    const double halfFov = camera.fov * std::numbers::pi / 360.0;
    focal_ = (width_ / 2.0) / fendrake::TangentOf(halfFov);
}

void Canvas::Clear() {
    ops.clear();
    projectedOutside.clear();
    lineCount = 0;
    colorCount = 0;
}

namespace {
// Distances from the camera along its forward, right and up axes.
struct CameraPoint {
    double f, r, u;
};

CameraPoint ToCamera(const Camera& camera, const CameraFrame& frame, Vector p) {
    const double d[3] = {double(p.x) - camera.location.x, double(p.y) - camera.location.y,
                         double(p.z) - camera.location.z};
    auto dot = [&](const double* axis) { return d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]; };
    return {dot(frame.forward), dot(frame.right), dot(frame.up)};
}
}  // namespace

// Gives 0 inside the view, otherwise the distance past the face that is exceeded most; beyond an
// edge or corner this is less than the true distance. With tanH at 1, a point 100 ahead and 150 to
// the right is 50 / sqrt(2), about 35.4, past the right face.
double Canvas::DistanceOutside(Vector location) const {
    const CameraPoint c = ToCamera(camera_, frame_, location);
    const double tanH = (width_ / 2.0) / focal_;
    const double tanV = tanH * height_ / width_;
    // Each side face passes through the camera; its outward normal in the
    // (forward, across) plane is (-tan, 1) scaled to unit length.
    const double side = std::sqrt(1.0 + tanH * tanH);
    const double vert = std::sqrt(1.0 + tanV * tanV);
    double outside = 0.0;
    outside = std::max(outside, nearDistance - c.f);
    outside = std::max(outside, c.f - farDistance);
    outside = std::max(outside, (c.r - c.f * tanH) / side);
    outside = std::max(outside, (-c.r - c.f * tanH) / side);
    outside = std::max(outside, (c.u - c.f * tanV) / vert);
    outside = std::max(outside, (-c.u - c.f * tanV) / vert);
    // std::max keeps its first argument when the second is NaN, so without this check such a point
    // would count as inside.
    if (std::isnan(c.f) || std::isnan(c.r) || std::isnan(c.u)) return INFINITY;
    return outside;
}

// Does no clipping: a point behind the camera has a negative c.f and lands mirrored. At width 1920
// and focal length 960, a point 100 ahead and 50 to the right gets x = 960 + 0.5 * 960 = 1440.
Vector2F Canvas::Project(Vector location) {
    const CameraPoint c = ToCamera(camera_, frame_, location);
    if (record && DistanceOutside(location) > outsideTolerance) projectedOutside.push_back(location);
    const double x = width_ / 2.0 + (c.r / c.f) * focal_;
    // Subtracted because screen y grows downwards.
    const double y = height_ / 2.0 - (c.u / c.f) * focal_;
    return {static_cast<float>(x), static_cast<float>(y)};
}

// The counter grows even when recording is off; only the entry in ops depends on `record`.
// DrawLine works the same way.
void Canvas::SetColor(LinearColor color) {
    ++colorCount;
    if (!record) return;
    CanvasOp op;
    op.kind = CanvasOp::Kind::SetColor;
    op.color = color;
    ops.push_back(op);
}

void Canvas::DrawLine(Vector2F from, Vector2F to, std::optional<float> width) {
    ++lineCount;
    if (!record) return;
    CanvasOp op;
    op.kind = CanvasOp::Kind::DrawLine;
    op.from = from;
    op.to = to;
    op.width = width;
    ops.push_back(op);
}

// The console reads the time through this pointer, so its lines carry the match time of the moment
// they are written.
World::World() { console.clock = &now; }

// Each car is allocated on its own, so its address stays the same as `cars` grows; field,
// demolitions and the returned reference rely on that. The new car starts on the field.
Car& World::AddCar(std::uint8_t team, Vector location, std::optional<std::string> player) {
    auto car = std::make_unique<Car>();
    car->world = this;
    car->team = team;
    car->location = location;
    car->label = player ? *player : "(no player)";
    if (player) car->player = Player{*player};
    cars.push_back(std::move(car));
    field.push_back(cars.back().get());
    return *cars.back();
}

Car& World::AddCar(std::uint8_t team, std::vector<PathPoint> path, std::optional<std::string> player) {
    // The start position is read before the path is moved into the car on the next line.
    Car& car = AddCar(team, PathPosition(path, 0.0), std::move(player));
    car.path = std::move(path);
    return car;
}

Car& World::AddNullCar() {
    Car& car = AddCar(0, Vector{}, std::nullopt);
    car.label = "(null car)";
    car.handedOutNull = true;
    return car;
}

// Time is computed from the tick count, not summed, so rounding errors do not build up: tick 360
// at 120 per second is 3.0. Cars return before the field is moved, so a returning car is on its
// path position in the same tick.
void World::Step() {
    ++tick;
    now = double(tick) / ticksPerSecond;
    for (auto& car : cars) {
        if (car->returnTick && *car->returnTick <= tick) {
            PutOnField(*car);
            car->returnTick.reset();
        }
    }
    for (Car* car : field)
        if (!car->path.empty()) car->location = PathPosition(car->path, now);
}

// The car is off the field and the demolition recorded before onDemolished runs, so the callback
// sees the finished state. At tick 600 with respawnTicks of 360, the car returns in the step that
// reaches tick 960.
void World::Demolish(Car& car) {
    if (!OnField(car)) return;  // a car off the field cannot be demolished again
    ++car.demolitions;
    TakeOffField(car);
    car.returnTick = tick + respawnTicks;
    demolitions.push_back({&car, tick, now});
    if (onDemolished) onDemolished(car);
}

bool World::OnField(const Car& car) const { return std::find(field.begin(), field.end(), &car) != field.end(); }

void World::PutOnField(Car& car) {
    if (OnField(car)) return;
    // Rebuild in the order of the match's cars, so the list keeps its order.
    std::vector<Car*> next;
    // With cars A, B, C and a field of A, C, the return of B gives A, B, C rather than A, C, B.
    for (auto& c : cars)
        if (c.get() == &car || OnField(*c)) next.push_back(c.get());
    field = std::move(next);
}

void World::TakeOffField(Car& car) { field.erase(std::remove(field.begin(), field.end(), &car), field.end()); }

// nth counts from 1, so 3 lets two calls pass first. A count of zero or less is stored as -1,
// meaning no limit. A new plan replaces the earlier one.
void World::FailCall(std::string operation, int nth, int count) {
    planned_ = {std::move(operation), nth > 1 ? nth - 1 : 0, count > 0 ? count : -1};
}

namespace {
// The order must follow the Operation enum, whose value is the index. The assertion checks only
// the number of names, not their order.
constexpr const char* kOperationNames[] = {
    "GetLocation",          "GetTeamNum2",      "GetPRI",         "Demolish2",
    "GetPlayerName",        "GetCars",          "Count",          "Get",
    "HookEventPost",        "RegisterDrawable", "IsInOnlineGame", "IsInGame",
    "GetGameEventAsServer", "GetCurrentMap",    "GetDataFolder",  "GetCamera",
};
static_assert(std::size(kOperationNames) == kCountedOperations);
}  // namespace

const char* NameOf(Operation operation) { return kOperationNames[static_cast<std::size_t>(operation)]; }

// Counts before it may throw, so calls that fail on purpose are included in Calls.
void World::Called(Operation operation) {
    ++called_[static_cast<std::size_t>(operation)];
    if (FailureArmed()) MaybeFail(NameOf(operation));
}

std::map<std::string, long long> World::Calls() const {
    std::map<std::string, long long> calls;
    for (std::size_t i = 0; i < kCountedOperations; ++i)
        if (called_[i] > 0) calls.emplace(kOperationNames[i], called_[i]);
    return calls;
}

// For nth 3 and count 2, calls one and two use up `skip`, three and four throw, and later ones
// pass because `remaining` is 0. A `remaining` of -1 is not decremented, so it never runs out.
void World::MaybeFail(const char* operation) {
    const auto fail = [&] { throw std::runtime_error(std::string("simulated failure in ") + operation); };
    if (planned_.remaining == 0 || planned_.operation != operation) return;
    if (planned_.skip > 0) {
        --planned_.skip;
        return;
    }
    if (planned_.remaining > 0) --planned_.remaining;
    ++failuresThrown;
    fail();
}

// Returns how many callbacks ran, counting those that threw; each is caught separately, so the
// rest still run. A hook added during the event is first called at the next one.
int World::FireEvent(const std::string& eventName) {
    auto it = hooks.find(eventName);
    if (it == hooks.end()) return 0;
    int ran = 0;
    // Copy: a callback may register further hooks.
    auto callbacks = it->second;
    for (auto& callback : callbacks) {
        try {
            callback(eventName);
        } catch (const std::exception& e) {
            callbackErrors.push_back({eventName, e.what(), now});
        } catch (...) {
            callbackErrors.push_back({eventName, "unknown error", now});
        }
        ++ran;
    }
    return ran;
}

int World::DrawFrame(Canvas& canvas) {
    canvas.world = this;
    int ran = 0;
    // Copied as in FireEvent: a drawable registered while drawing first runs in the next frame.
    auto callbacks = drawables;
    for (auto& callback : callbacks) {
        try {
            callback(CanvasWrapper(reinterpret_cast<std::uintptr_t>(&canvas)));
        } catch (const std::exception& e) {
            callbackErrors.push_back({"drawable", e.what(), now});
        } catch (...) {
            callbackErrors.push_back({"drawable", "unknown error", now});
        }
        ++ran;
    }
    return ran;
}

// Holds the first position before the path begins and the last one after it ends. In between it
// interpolates: from x 0 at time 1 to x 100 at time 3, time 1.5 gives s = 0.25 and x = 25.
Vector PathPosition(const std::vector<PathPoint>& path, double time) {
    if (path.empty()) return {};
    if (time <= path.front().time) return path.front().at;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const PathPoint& a = path[i];
        const PathPoint& b = path[i + 1];
        // The strict comparison skips segments of zero length, so the division is never by zero.
        // With points at times 0, 2, 2 and 4, time 2 gives exactly the third point, a jump.
        if (time < b.time) {
            const double s = (time - a.time) / (b.time - a.time);
            auto lerp = [s](float from, float to) {
                const double x = double(from) + (double(to) - double(from)) * s;
                return static_cast<float>(x);
            };
            return {lerp(a.at.x, b.at.x), lerp(a.at.y, b.at.y), lerp(a.at.z, b.at.z)};
        }
    }
    return path.back().at;
}

// The shared pointer owns only the wrapper, not this world.
std::shared_ptr<GameWrapper> World::MakeGameWrapper() {
    return std::make_shared<GameWrapper>(reinterpret_cast<std::uintptr_t>(this));
}

std::shared_ptr<CVarManagerWrapper> World::MakeConsoleWrapper() {
    return std::make_shared<CVarManagerWrapper>(reinterpret_cast<std::uintptr_t>(&console));
}

}  // namespace sim
