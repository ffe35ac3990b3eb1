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
            throw ScenarioError(s.name + ": settings." + label + ": clicking did not " +
                                (ticked ? "tick" : "untick") + " the box; the panel shows: " + frame.Describe());
    };

    const PanelFrame first = window.DrawFrame();
    const PanelItem* enabledBox = first.Find(kEnabledLabel);
    std::optional<bool> enabledWanted;
    if (enabledBox != nullptr) enabledWanted = enabledBox->ticked;   // left alone unless asked for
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
        const double ahead = (double(car->location.x) - eye.x) * axes.forward[0] +
                             (double(car->location.y) - eye.y) * axes.forward[1] +
                             (double(car->location.z) - eye.z) * axes.forward[2];
        if (!(ahead > 0.0)) continue;   // behind the camera: a projection would mirror it onto the screen
        marks.push_back({car->label, car->team, projector.Project(car->location)});
    }
    return marks;
}

}  // namespace

MatchReport RunMatch(const Scenario& s, const std::filesystem::path& plugin, const MatchObserver& observer) {
    MatchReport report;
    World world;
    world.map = s.map;
    world.match = s.match;
    world.dataFolder = s.dataFolder;
    world.camera = s.camera;

    double now = 0.0;
    long long tick = 0;
    world.console.echo = [&](const std::string& line) {
        if (observer.onLine) observer.onLine(now, line);
    };
    std::size_t errorsReported = 0;
    auto reportErrors = [&] {
        for (; errorsReported < world.callbackErrors.size(); ++errorsReported) {
            report.callbackErrors.push_back({now, world.callbackErrors[errorsReported]});
            if (observer.onCallbackError) observer.onCallbackError(now, world.callbackErrors[errorsReported]);
        }
    };

    std::map<const Car*, std::size_t> indexOf;
    for (std::size_t i = 0; i < s.cars.size(); ++i) {
        const CarSpec& setup = s.cars[i];
        indexOf[&world.AddCar(setup.team, PathPosition(setup.path, 0.0), setup.player)] = i;
    }
    const long long respawnTicks = RoundTicks(s.respawnSeconds * s.ticksPerSecond);
    // -1: on the field, or never demolished.
    std::vector<long long> returnTick(s.cars.size(), -1);
    world.onDemolished = [&](Car& car) {
        returnTick[indexOf.at(&car)] = tick + respawnTicks;
        if (observer.onDemolished) observer.onDemolished(now, indexOf.at(&car), car.location);
    };

    PluginHost host(world);
    host.Load(plugin);
    reportErrors();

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
    reportErrors();

    for (int team = 0; team < 2; ++team) {
        world.FireEvent(Tarvex::Events::kTeamBeginPlay);
        reportErrors();
    }

    // Frames in the order they fall due; frames of one tick keep the scenario's order.
    std::vector<std::pair<long long, double>> due;
    for (double time : s.frames) due.emplace_back(RoundTicks(time * s.ticksPerSecond), time);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto nextFrame = due.begin();

    Canvas canvas(s.canvasWidth, s.canvasHeight);
    if (s.camera) canvas.SetCamera(*s.camera);

    const long long ticks = s.TickCount();
    for (tick = 0; tick < ticks; ++tick) {
        now = double(tick) / s.ticksPerSecond;
        for (std::size_t i = 0; i < returnTick.size(); ++i) {
            if (returnTick[i] >= 0 && returnTick[i] <= tick) {
                world.PutOnField(*world.cars[i]);
                returnTick[i] = -1;
            }
        }
        for (Car* car : world.field) car->location = PathPosition(s.cars[indexOf.at(car)].path, now);
        if (observer.onCarMoved)
            for (const Car* car : world.field) observer.onCarMoved(now, indexOf.at(car), car->location);

        // The game runs the vehicle input once per car; a car demolished on the
        // way still had its turn counted.
        const std::size_t turns = world.field.size();
        for (std::size_t i = 0; i < turns; ++i) {
            world.FireEvent(Tarvex::Events::kVehicleInput);
            reportErrors();
        }

        for (; nextFrame != due.end() && nextFrame->first == tick; ++nextFrame) {
            canvas.Clear();
            world.DrawFrame(canvas);
            DrawnFrame frame;
            frame.index = int(report.frames.size());
            frame.tick = tick;
            frame.time = now;
            frame.width = s.canvasWidth;
            frame.height = s.canvasHeight;
            frame.ops = &canvas.ops;
            frame.cars = MarkCars(world, s);
            frame.strokes = canvas.lineCount;
            frame.colors = canvas.colorCount;
            report.frames.push_back({frame.index, frame.time, frame.strokes, frame.colors});
            if (observer.onFrame) observer.onFrame(frame);
            reportErrors();
        }
    }

    now = double(ticks) / s.ticksPerSecond;
    window.reset();
    host.Unload();
    reportErrors();

    for (const auto& car : world.cars)
        report.cars.push_back({car->label, car->team, car->player.has_value(), car->demolitions});
    report.console = world.console.lines;
    return report;
}

}  // namespace sim
