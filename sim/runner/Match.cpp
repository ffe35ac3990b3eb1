#include "Match.h"

#include "PluginHost.h"
#include "SettingsWindow.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

constexpr const char* kEnabledLabel = "Enabled";

// Clicks the panel until it shows the wanted states. The team boxes are only
// shown while "Enabled" is ticked, so it is ticked first and set last.
void ApplySettings(SettingsWindow& window, const Scenario& s) {
    auto set = [&](const std::string& label, bool ticked) {
        PanelFrame frame;
        try {
            frame = window.SetTicked(label, ticked);
        } catch (const std::runtime_error& e) {
            throw ScenarioError(s.name + ": settings." + label + ": " + e.what());
        }
        const PanelItem* box = frame.Find(label);
        if (box == nullptr || box->ticked != ticked)
            throw ScenarioError(s.name + ": settings." + label + ": clicking did not " + (ticked ? "tick" : "untick") +
                                " the box; the panel shows: " + frame.Describe());
    };

    const PanelFrame first = window.DrawFrame();
    const PanelItem* enabledBox = first.Find(kEnabledLabel);
    std::optional<bool> enabledWanted;
    if (enabledBox != nullptr) enabledWanted = enabledBox->ticked;  // left alone unless asked for
    bool others = false;
    for (const auto& [label, ticked] : s.settings) {
        if (label == kEnabledLabel)
            enabledWanted = ticked;
        else
            others = true;
    }
    if (others && enabledBox != nullptr) set(kEnabledLabel, true);
    for (const auto& [label, ticked] : s.settings)
        if (label != kEnabledLabel) set(label, ticked);
    if (enabledWanted) set(kEnabledLabel, *enabledWanted);
}

std::vector<CarMark> MarkCars(const World& world, const Scenario& s) {
    std::vector<CarMark> marks;
    if (!world.camera) return marks;
    // A canvas of its own, so that marking cars leaves the frame's record alone.
    Canvas projector(s.canvasWidth, s.canvasHeight);
    projector.record = false;
    projector.SetCamera(*world.camera);
    const CameraFrame axes = CameraFrame::FromRotator(world.camera->rotation);
    const Vector eye = world.camera->location;
    for (const Car* car : world.field) {
        if (car->handedOutNull) continue;
        const double ahead = (double(car->location.x) - eye.x) * axes.forward[0] +
                             (double(car->location.y) - eye.y) * axes.forward[1] +
                             (double(car->location.z) - eye.z) * axes.forward[2];
        if (!(ahead > 0.0)) continue;  // behind the camera: a projection would mirror it onto the screen
        marks.push_back({car->label, car->team, projector.Project(car->location)});
    }
    return marks;
}

// The frames of a scenario in the order they fall due, as (tick, time); frames
// of one tick keep the scenario's order.
std::vector<std::pair<long long, double>> FramesDue(const Scenario& s) {
    std::vector<std::pair<long long, double>> due;
    for (double time : s.frames) due.emplace_back(RoundTicks(time * s.ticksPerSecond), time);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return due;
}

// A car's place in the scenario, which is its place in the world's cars.
std::size_t IndexOf(const World& world, const Car* car) {
    const auto found = std::find_if(world.cars.begin(), world.cars.end(),
                                    [car](const std::unique_ptr<Car>& c) { return c.get() == car; });
    return std::size_t(found - world.cars.begin());
}

// Shows the observer each demolition the world recorded, once, with the place
// where the car stood: it keeps that place until the next step moves it.
class DemolitionFeed {
public:
    DemolitionFeed(const World& world, const MatchObserver& observer) : world_(world), observer_(observer) {}
    void Pass() {
        for (; passed_ < world_.demolitions.size(); ++passed_) {
            const World::Demolition& d = world_.demolitions[passed_];
            if (observer_.onDemolished) observer_.onDemolished(d.time, IndexOf(world_, d.car), d.car->location);
        }
    }

private:
    const World& world_;
    const MatchObserver& observer_;
    std::size_t passed_ = 0;
};

// Hands each error the world caught to the report and the observer, once,
// after the step of the match that caused it.
class ErrorFeed {
public:
    ErrorFeed(const World& world, MatchReport& report, const MatchObserver& observer)
        : world_(world), report_(report), observer_(observer) {}
    void Pass() {
        for (; passed_ < world_.callbackErrors.size(); ++passed_) {
            report_.callbackErrors.push_back(world_.callbackErrors[passed_]);
            if (observer_.onCallbackError) observer_.onCallbackError(world_.callbackErrors[passed_]);
        }
    }

private:
    const World& world_;
    MatchReport& report_;
    const MatchObserver& observer_;
    std::size_t passed_ = 0;
};

}  // namespace

MatchReport RunMatch(const Scenario& s, const std::filesystem::path& plugin, const MatchObserver& observer) {
    MatchReport report;
    World world;
    world.map = s.map;
    world.match = s.match;
    world.dataFolder = s.dataFolder;
    world.camera = s.camera;
    world.ticksPerSecond = s.ticksPerSecond;
    world.respawnTicks = RoundTicks(s.respawnSeconds * s.ticksPerSecond);
    for (const CarSpec& car : s.cars) world.AddCar(car.team, car.path, car.player);
    if (observer.onLine)
        world.console.echo = [&world, &observer](const std::string& line) { observer.onLine(world.now, line); };
    ErrorFeed errors(world, report, observer);
    DemolitionFeed demolitions(world, observer);

    PluginHost host(world);
    host.Load(plugin);
    errors.Pass();

    // Destroyed before the host unloads the library that the panel lives in.
    std::unique_ptr<SettingsWindow> window;
    if (host.settings != nullptr) {
        window = std::make_unique<SettingsWindow>(*host.settings);
        ApplySettings(*window, s);
        report.settingsPanel = window->DrawFrame().Describe();
        if (observer.onSettings) observer.onSettings(report.settingsPanel);
    } else if (!s.settings.empty()) {
        throw ScenarioError(s.name + ": settings: the plug-in has no settings window to click in");
    }
    errors.Pass();

    for (int team = 0; team < 2; ++team) {
        world.FireEvent(Tarvex::Events::kTeamBeginPlay);
        errors.Pass();
    }

    const auto due = FramesDue(s);
    auto nextFrame = due.begin();
    Canvas canvas(s.canvasWidth, s.canvasHeight);
    if (s.camera) canvas.SetCamera(*s.camera);

    // After the last tick the world stands at the match's end.
    for (const long long ticks = s.TickCount(); world.tick < ticks; world.Step()) {
        if (observer.onCarMoved)
            for (const Car* car : world.field) observer.onCarMoved(world.now, IndexOf(world, car), car->location);
        // The game runs the vehicle input once per car; a car demolished on the
        // way still had its turn counted.
        const std::size_t turns = world.field.size();
        for (std::size_t i = 0; i < turns; ++i) {
            world.FireEvent(Tarvex::Events::kVehicleInput);
            errors.Pass();
            demolitions.Pass();
        }
        for (; nextFrame != due.end() && nextFrame->first == world.tick; ++nextFrame) {
            canvas.Clear();
            const std::size_t linesBefore = world.console.lines.size();
            world.DrawFrame(canvas);
            DrawnFrame frame;
            frame.index = int(report.frames.size());
            frame.tick = world.tick;
            frame.time = world.now;
            frame.width = s.canvasWidth;
            frame.height = s.canvasHeight;
            frame.ops = &canvas.ops;
            frame.cars = MarkCars(world, s);
            frame.strokes = canvas.lineCount;
            frame.colors = canvas.colorCount;
            report.frames.push_back(
                {frame.index,
                 frame.tick,
                 frame.time,
                 frame.strokes,
                 frame.colors,
                 {world.console.lines.begin() + std::ptrdiff_t(linesBefore), world.console.lines.end()}});
            if (observer.onFrame) observer.onFrame(frame);
            errors.Pass();
        }
    }

    window.reset();
    host.Unload();
    errors.Pass();

    std::map<const Car*, std::size_t> indexOf;
    for (const auto& car : world.cars) {
        indexOf[car.get()] = report.cars.size();
        report.cars.push_back({car->label, car->team,
                               car->player ? std::optional<std::string>(car->player->name) : std::nullopt,
                               car->demolitions});
    }
    for (const World::Demolition& d : world.demolitions)
        report.demolitions.push_back({indexOf.at(d.car), d.tick, d.time});
    for (std::size_t i = 0; i < world.console.lines.size(); ++i)
        report.console.push_back({world.console.times[i], world.console.lines[i]});
    return report;
}

}  // namespace sim
