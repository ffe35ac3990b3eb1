/*
 * Turns the JSON text of a scenario into a checked Scenario, refusing bad input with a message
 * that names the field. LoadScenario and BuiltinScenario differ only in where text and base folder
 * come from; both pass through ParseScenario, which parses the text and hands the tree to Parse.
 * Parse starts from the defaults of Scenario and overwrites what the text gives. The tick rate and
 * the length must be read before the frames, because each frame's time is checked against the
 * ticks they make.
 */
#include "Scenario.h"

#include "Fields.h"
#include "Numbers.h"
#include "FileRead.h"
#include "Utf8.h"

#include "BuiltinScenario.inc"

#include <cmath>
#include <limits>
#include <sstream>

namespace sim {

namespace {

using Json = fendrake::fields::Json;
using fendrake::fields::FieldReader;
using fendrake::fields::KindOf;
using fendrake::fields::ShortestText;

using Limits = ScenarioLimits;

Vector VectorOf(const FieldReader& r) {
    const auto n = r.Floats(3);
    return {float(n[0]), float(n[1]), float(n[2])};
}

// A field's number, or `fallback` when the field is missing.
double NumberOr(const FieldReader& r, const char* field, double fallback) {
    return r.Has(field) ? r.Field(field).Number() : fallback;
}

std::string StringOr(const FieldReader& r, const char* field, std::string fallback) {
    return r.Has(field) ? r.Field(field).String() : fallback;
}

// How far from a whole tick a frame's time may be, in ticks: far above a
// double's error in seconds times ticks a second, far below any tick apart.
constexpr double kTickTolerance = 1e-6;

// Used as a wide first range for Whole, so that a value such as 200000 ticks a second gets past it
// and meets the field's own check, which has the more telling message.
constexpr long long kWholeLimit = 9'000'000'000'000'000;  // the whole numbers a double still tells apart, and more

// The camera passed in supplies whatever the object leaves out: {"fov": 60} changes the angle and
// keeps the location and rotation it came with.
Camera ReadCamera(const FieldReader& r, Camera camera) {
    if (!r.Value().is_object()) r.Fail("expected an object or null, found " + KindOf(r.Value()));
    r.RequireObject({"location", "rotation", "fov"});
    if (r.Has("location")) camera.location = VectorOf(r.Field("location"));
    if (r.Has("rotation")) {
        const FieldReader rotation = r.Field("rotation");
        // The numbers returned are dropped: the call is there for its check of the array, and the
        // loop reads each item again as a whole number.
        rotation.Floats(3);
        int units[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const FieldReader item = rotation.Item(i);
            const long long whole = item.Whole(-kWholeLimit, kWholeLimit);
            // Must come before the cast to int below, which could not hold more: 2147483647 passes
            // and 2147483648 is refused.
            if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
                item.Fail("outside the range of rotator units");
            units[i] = int(whole);
        }
        camera.rotation = {units[0], units[1], units[2]};
    }
    camera.fov = float(NumberOr(r, "fov", camera.fov));
    // Tested after the narrowing to float, so 179.9999999, which becomes 180, is refused like 180
    // itself. The negated form refuses a NaN too, as every comparison with one is false.
    if (!(camera.fov > 0.0f && camera.fov < 180.0f)) r.Fail("fov", "must lie between 0 and 180 degrees");
    return camera;
}

CarSpec ReadCar(const FieldReader& r) {
    r.RequireObject({"player", "team", "path"});
    CarSpec car;
    // A null player means the same as none given: car.player stays unset. Any other value that is
    // not a string is refused.
    if (r.Has("player")) {
        const FieldReader player = r.Field("player");
        if (player.Value().is_string())
            car.player = player.String();
        else if (!player.Value().is_null())
            player.Fail("expected a name or null, found " + KindOf(player.Value()));
    }
    // The range given to Whole keeps the cast to eight bits from wrapping.
    if (r.Has("team")) car.team = std::uint8_t(r.Field("team").Whole(0, 255));
    if (!r.Has("path")) r.Fail("a car needs a path (\"path\": [ { \"t\": 0, \"at\": [x, y, z] } ])");
    const FieldReader points = r.Field("path");
    const std::size_t count = points.ArrayOf("points");
    if (count == 0) points.Fail("a car needs at least one point");
    for (std::size_t i = 0; i < count; ++i) {
        const FieldReader p = points.Item(i);
        p.RequireObject({"t", "at"});
        PathPoint point;
        point.time = NumberOr(p, "t", 0.0);
        if (!p.Has("at")) p.Fail("a point needs its position \"at\": [x, y, z]");
        point.at = VectorOf(p.Field("at"));
        // Equal times are allowed: 0, 2, 2 passes and 0, 2, 1 fails. A point without "t" counts as
        // time 0, so it is refused after a point at 2.
        if (!car.path.empty() && point.time < car.path.back().time) p.Fail("t", "times along a path must not decrease");
        car.path.push_back(point);
    }
    return car;
}

Scenario Parse(const Json& root, const std::string& file, const std::filesystem::path& folder) {
    const FieldReader r(file, root);
    r.RequireObject({"description", "map", "match", "dataFolder", "ticksPerSecond", "seconds", "respawnSeconds",
                     "settings", "cars", "camera", "canvas", "frames"});
    Scenario s;
    s.name = file;
    // The description is not kept; it is read only so that one of the wrong type is refused.
    StringOr(r, "description", "");
    s.map = StringOr(r, "map", s.map);

    const std::string match = StringOr(r, "match", "local");
    if (match == "local")
        s.match = Match::Local;
    else if (match == "online")
        s.match = Match::Online;
    else if (match == "none")
        s.match = Match::None;
    else
        r.Fail("match", "\"" + match + "\" is not one of \"local\", \"online\", \"none\"");

    std::error_code error;
    const std::filesystem::path data = fendrake::text::PathFromUtf8(StringOr(r, "dataFolder", "."));
    // A relative dataFolder starts at the scenario's folder, and an absolute one replaces it, as
    // the path operator does. With the folder /s, "../data" gives /data and the default "." gives
    // /s. The normalising works on the text alone, so the folder need not exist.
    std::filesystem::path folderPath = std::filesystem::absolute(folder / data, error).lexically_normal();
    if (error)
        r.Fail("dataFolder",
               "cannot make an absolute path of \"" + fendrake::text::Utf8Of(data) + "\": " + error.message());
    // "a/b/.." normalises to "a/"; the same folder without its closing separator reads better in reports.
    if (!folderPath.has_filename() && folderPath.has_relative_path()) folderPath = folderPath.parent_path();
    s.dataFolder = folderPath;

    if (r.Has("ticksPerSecond")) {
        // Read before any time, since ticksOf and TickCount both multiply by s.ticksPerSecond.
        const long long tps = r.Field("ticksPerSecond").Whole(-kWholeLimit, kWholeLimit);
        if (tps < 1 || tps > 100'000) r.Fail("ticksPerSecond", "must be a whole number from 1 to 100000");
        s.ticksPerSecond = int(tps);
    }
    // A match of at most an hour's ticks at the game's rate: the stand-in plays
    // every tick, and each tick runs the check once for every car.
    auto ticksOf = [&](const char* field, double seconds) {
        if (seconds < 0) r.Fail(field, "must not be negative");
        // A product equal to the limit passes. By the message's own measure, an hour at 120 a
        // second, the limit is 432000 ticks, so at 100000 ticks a second a match can last 4.32
        // seconds. The respawn time is held to the same limit.
        if (seconds * s.ticksPerSecond > double(Limits::kTicks)) {
            std::ostringstream text;
            // A stream writes 3600.5 as it stands, where std::to_string would give 3600.500000.
            text << seconds << " s at " << s.ticksPerSecond << " ticks a second is more than the limit of "
                 << Limits::kTicks << " ticks (an hour at 120 a second)";
            r.Fail(field, text.str());
        }
    };
    s.seconds = NumberOr(r, "seconds", s.seconds);
    ticksOf("seconds", s.seconds);
    s.respawnSeconds = NumberOr(r, "respawnSeconds", s.respawnSeconds);
    ticksOf("respawnSeconds", s.respawnSeconds);

    if (r.Has("settings")) {
        const FieldReader settings = r.Field("settings");
        if (!settings.Value().is_object())
            settings.Fail("expected an object of check-box labels, found " + KindOf(settings.Value()));
        // The labels are free text, so none is refused as unknown here; only the values are
        // checked, each through a reader that knows its label.
        for (const auto& item : settings.Value().items())
            s.settings.emplace_back(item.key(), settings.Field(item.key()).Boolean());
    }

    if (r.Has("cars")) {
        const FieldReader cars = r.Field("cars");
        // The count is checked before the first car is read, so that a list over the limit costs
        // no reading of its cars.
        const std::size_t count = cars.ArrayOf("cars");
        if (count > Limits::kCars)
            cars.Fail(std::to_string(count) + " cars are more than the limit of " + std::to_string(Limits::kCars));
        for (std::size_t i = 0; i < count; ++i) s.cars.push_back(ReadCar(cars.Item(i)));
    }

    // Left out: the built-in camera over the field; null: no camera at all.
    s.camera = Camera{{0.0f, -6000.0f, 2000.0f}, {-3000, 16384, 0}, 90.0f};
    if (r.Has("camera")) {
        if (r.Field("camera").Value().is_null())
            s.camera.reset();
        else
            s.camera = ReadCamera(r.Field("camera"), *s.camera);
    }

    if (r.Has("canvas")) {
        const FieldReader canvas = r.Field("canvas");
        // As for the rotation, called for its check alone; the items are read again as whole
        // numbers. They stay long long until the limits have been tested, so the casts to int lose
        // nothing.
        canvas.Floats(2);
        const long long w = canvas.Item(0).Whole(-kWholeLimit, kWholeLimit);
        const long long h = canvas.Item(1).Whole(-kWholeLimit, kWholeLimit);
        // At most an 8K screen: the picture of a frame takes 4 bytes a pixel.
        if (w < 1 || w > Limits::kCanvasWidth)
            r.Fail("canvas[0]", "the width " + std::to_string(w) + " is outside the limit of 1 to " +
                                    std::to_string(Limits::kCanvasWidth) + " pixels (an 8K screen)");
        if (h < 1 || h > Limits::kCanvasHeight)
            r.Fail("canvas[1]", "the height " + std::to_string(h) + " is outside the limit of 1 to " +
                                    std::to_string(Limits::kCanvasHeight) + " pixels (an 8K screen)");
        s.canvasWidth = int(w);
        s.canvasHeight = int(h);
    }

    if (r.Has("frames")) {
        const FieldReader frames = r.Field("frames");
        const std::size_t count = frames.ArrayOf("times in seconds");
        if (count > Limits::kFrames)
            frames.Fail(std::to_string(count) + " frames are more than the limit of " +
                        std::to_string(Limits::kFrames) + " (ten seconds at 60 frames a second)");
        for (std::size_t i = 0; i < count; ++i) {
            const FieldReader frame = frames.Item(i);
            const double time = frame.Number();
            // Far outside the match, a tick number would not fit the rounding.
            const bool far = !(std::fabs(time * s.ticksPerSecond) <= double(Limits::kTicks));
            // The -1 stands for a time too far out and is refused by the next test. Rounding such
            // a value directly could exceed long long, where the result of llround is unspecified.
            const long long tick = far ? -1 : RoundTicks(time * s.ticksPerSecond);
            // The end of the match is not a tick of it: 5 s at 120 a second has ticks 0 to 599, so
            // a frame at 5.0 is refused. A match of no ticks accepts no frame.
            if (tick < 0 || tick >= s.TickCount()) {
                std::ostringstream text;
                text << time << " s falls on no tick of the match (ticks run from 0 to "
                     << (s.TickCount() > 0 ? std::to_string(s.TickCount() - 1) : std::string("none")) << ", at "
                     << s.ticksPerSecond << " a second)";
                frame.Fail(text.str());
            }
            // A frame is drawn in the tick it falls on; a time that only comes
            // near one is a mistake in the file, not a rounding of its writer's.
            const double ticks = time * s.ticksPerSecond;
            // At 120 ticks a second, 0.33333333 s makes 39.9999996 ticks and passes as tick 40,
            // while 0.3333333 s makes 39.999996, which is 0.000004 away, and is refused.
            if (std::fabs(ticks - double(tick)) > kTickTolerance) {
                // Rounded down rather than taken from tick, which is the nearest and may be the
                // one above: 0.33 s at 120 a second is 39.6 ticks, so tick is 40, but the message
                // must name 39 and 40.
                const long long before = std::llround(std::floor(ticks));
                frame.Fail(ShortestText(time) + " s falls between ticks " + std::to_string(before) + " (" +
                           ShortestText(double(before) / s.ticksPerSecond) + " s) and " + std::to_string(before + 1) +
                           " (" + ShortestText(double(before + 1) / s.ticksPerSecond) + " s), at " +
                           std::to_string(s.ticksPerSecond) + " a second");
            }
            // The time is kept in seconds as written. Order and repeats are not checked, so 2, 1,
            // 1 stays in that order.
            s.frames.push_back(time);
        }
    }
    return s;
}

}  // namespace

// Turns a read failure into a ScenarioError that names the file, so that callers see one kind of
// error for a file that cannot be read and one that cannot be resolved.
std::string ReadScenarioFile(const std::filesystem::path& file) {
    try {
        return fendrake::program::ReadRegularFile(file, ScenarioLimits::kFileBytes, fendrake::program::ReadMode::Whole)
            .bytes;
    } catch (const fendrake::program::FileReadError& e) {
        throw ScenarioError("cannot read scenario file " + fendrake::text::Utf8Of(file) + ": " + e.what());
    }
}

// The one rounding rule for the match's length and its frames, so that the two agree. Cutting off
// instead would lose ticks to the error of doubles: 0.29 * 100 comes out just below 29 and must
// still give 29. Halves go away from zero.
long long RoundTicks(double ticks) { return std::llround(ticks); }

// Worked out anew at each call, so it follows changes to either field. A length under half a tick
// gives 0: 0.004 s at 120 a second is 0.48 ticks.
long long Scenario::TickCount() const { return RoundTicks(seconds * ticksPerSecond); }

const char* MatchName(Match match) {
    switch (match) {
    case Match::Local: return "local";
    case Match::Online: return "online";
    case Match::None: return "none";
    }
    // Reached only by a value that is none of the enumerators; without it the function would end
    // with no result, which is undefined.
    return "?";
}

// A new field must be added both to the list here and to the matching RequireObject call, or one
// of the two refuses it. The settings object has no entry because its keys are check-box labels.
// The name given becomes the scenario's name as well as the file named in messages.
Scenario ParseScenario(const std::string& text, const std::string& name, const std::filesystem::path& folder) {
    // Unknown fields are refused as the parser meets them: a file of a million
    // misspelt fields is refused at the first, not after all are read.
    static const std::vector<fendrake::fields::KnownFields> known = {
        {"",
         {"description", "map", "match", "dataFolder", "ticksPerSecond", "seconds", "respawnSeconds", "settings",
          "cars", "camera", "canvas", "frames"}},
        {"cars[]", {"player", "team", "path"}},
        {"cars[].path[]", {"t", "at"}},
        {"camera", {"location", "rotation", "fov"}}};
    return Parse(fendrake::fields::Parse(text, name, ScenarioLimits::kDepth, known), name, folder);
}

Scenario LoadScenario(const std::filesystem::path& file) {
    const std::string text = ReadScenarioFile(file);
    std::error_code error;
    // Made absolute before the parent is taken: a bare "m.json" has an empty parent, while its
    // absolute path gives the current folder.
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (error)
        throw ScenarioError("cannot resolve scenario file " + fendrake::text::Utf8Of(file) + ": " + error.message());
    return ParseScenario(text, fendrake::text::Utf8Of(file), folder);
}

Scenario BuiltinScenario() {
    Scenario s = ParseScenario(kBuiltinScenarioText, "built-in scenario", kBuiltinScenarioFolder);
    // Parse has set the name to the text used in error messages; reports get this shorter one.
    s.name = "built-in";
    return s;
}

}  // namespace sim
