#include "Scenario.h"

#include "BuiltinScenario.inc"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

namespace sim {

namespace {

using Json = nlohmann::ordered_json;

// Beyond this a run would take hours; such a number is a typing mistake.
constexpr long long kMaxTicks = 10'000'000;
// Cairo's surfaces stop at 32767 pixels a side.
constexpr int kMaxCanvasSide = 16384;

// Reads fields of one JSON object, naming each in its errors by its full path.
class Reader {
public:
    Reader(const std::string& file, const Json& value, std::string path)
        : file_(file), value_(value), path_(std::move(path)) {}

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        throw ScenarioError(file_ + ": " + Join(field) + ": " + problem);
    }
    [[noreturn]] void FailHere(const std::string& problem) const {
        throw ScenarioError(file_ + ": " + (path_.empty() ? "the top level" : path_) + ": " + problem);
    }

    void RequireObject() const {
        if (!value_.is_object()) FailHere("expected an object, found " + Kind(value_));
    }
    // A misspelt field would otherwise be left out silently and take its default.
    void AllowOnly(std::initializer_list<const char*> fields) const {
        for (const auto& [key, unused] : value_.items()) {
            bool known = false;
            for (const char* field : fields) known = known || key == field;
            if (!known) {
                std::string list;
                for (const char* field : fields) list += std::string(list.empty() ? "" : ", ") + field;
                Fail(key, "unknown field (known fields: " + list + ")");
            }
        }
    }

    bool Has(const char* field) const { return value_.contains(field); }
    const Json& At(const char* field) const { return value_.at(field); }
    std::string Join(const std::string& field) const { return path_.empty() ? field : path_ + "." + field; }
    const std::string& File() const { return file_; }

    std::string String(const char* field, std::string fallback) const {
        if (!Has(field)) return fallback;
        const Json& v = At(field);
        if (!v.is_string()) Fail(field, "expected a string, found " + Kind(v));
        return v.get<std::string>();
    }

    double Number(const char* field, double fallback) const {
        if (!Has(field)) return fallback;
        return NumberOf(At(field), Join(field));
    }

    double NumberOf(const Json& v, const std::string& where) const {
        if (!v.is_number()) throw ScenarioError(file_ + ": " + where + ": expected a number, found " + Kind(v));
        const double d = v.get<double>();
        if (!std::isfinite(d)) throw ScenarioError(file_ + ": " + where + ": not a finite number");
        return d;
    }

    long long WholeOf(const Json& v, const std::string& where) const {
        const double d = NumberOf(v, where);
        if (d != std::floor(d) || std::fabs(d) > 9.0e15)
            throw ScenarioError(file_ + ": " + where + ": expected a whole number, found " + v.dump());
        return static_cast<long long>(d);
    }

    static std::string Kind(const Json& v) {
        switch (v.type()) {
            case Json::value_t::null: return "null";
            case Json::value_t::object: return "an object";
            case Json::value_t::array: return "an array";
            case Json::value_t::string: return "a string (" + v.dump() + ")";
            case Json::value_t::boolean: return std::string("a boolean (") + (v.get<bool>() ? "true" : "false") + ")";
            case Json::value_t::binary: return "binary data";
            case Json::value_t::discarded: return "nothing";
            default: return "a number (" + v.dump() + ")";
        }
    }

private:
    const std::string& file_;
    const Json& value_;
    std::string path_;
};

// An array of exactly `count` numbers, each fitting a float.
std::vector<double> Numbers(const Reader& r, const Json& v, const std::string& where, std::size_t count) {
    if (!v.is_array() || v.size() != count)
        throw ScenarioError(r.File() + ": " + where + ": expected an array of " + std::to_string(count) +
                            " numbers, found " + (v.is_array() ? "an array of " + std::to_string(v.size()) : Reader::Kind(v)));
    std::vector<double> numbers;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string item = where + "[" + std::to_string(i) + "]";
        const double d = r.NumberOf(v[i], item);
        if (std::fabs(d) > std::numeric_limits<float>::max())
            throw ScenarioError(r.File() + ": " + item + ": " + v[i].dump() + " is too large for a float");
        numbers.push_back(d);
    }
    return numbers;
}

Vector VectorOf(const Reader& r, const Json& v, const std::string& where) {
    const auto n = Numbers(r, v, where, 3);
    return {float(n[0]), float(n[1]), float(n[2])};
}

Camera ReadCamera(const Reader& parent, const Json& v, Camera camera) {
    Reader r(parent.File(), v, "camera");
    if (!v.is_object()) r.FailHere("expected an object or null, found " + Reader::Kind(v));
    r.AllowOnly({"location", "rotation", "fov"});
    if (r.Has("location")) camera.location = VectorOf(r, r.At("location"), "camera.location");
    if (r.Has("rotation")) {
        const Json& rotation = r.At("rotation");
        const auto n = Numbers(r, rotation, "camera.rotation", 3);
        int units[3];
        for (int i = 0; i < 3; ++i) {
            const std::string item = "camera.rotation[" + std::to_string(i) + "]";
            const long long whole = r.WholeOf(rotation[std::size_t(i)], item);
            if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
                throw ScenarioError(r.File() + ": " + item + ": outside the range of rotator units");
            units[i] = int(whole);
        }
        camera.rotation = {units[0], units[1], units[2]};
    }
    camera.fov = float(r.Number("fov", camera.fov));
    if (!(camera.fov > 0.0f && camera.fov < 180.0f)) r.Fail("fov", "must lie between 0 and 180 degrees");
    return camera;
}

CarSpec ReadCar(const Reader& parent, const Json& v, std::size_t index) {
    const std::string path = "cars[" + std::to_string(index) + "]";
    Reader r(parent.File(), v, path);
    r.RequireObject();
    r.AllowOnly({"player", "team", "path"});
    CarSpec car;
    if (r.Has("player")) {
        const Json& player = r.At("player");
        if (player.is_string())
            car.player = player.get<std::string>();
        else if (!player.is_null())
            r.Fail("player", "expected a name or null, found " + Reader::Kind(player));
    }
    if (r.Has("team")) {
        const long long team = r.WholeOf(r.At("team"), r.Join("team"));
        if (team < 0 || team > 255) r.Fail("team", std::to_string(team) + " is outside 0 to 255");
        car.team = std::uint8_t(team);
    }
    if (!r.Has("path")) r.FailHere("a car needs a path (\"path\": [ { \"t\": 0, \"at\": [x, y, z] } ])");
    const Json& points = r.At("path");
    if (!points.is_array()) r.Fail("path", "expected an array of points, found " + Reader::Kind(points));
    if (points.empty()) r.Fail("path", "a car needs at least one point");
    for (std::size_t i = 0; i < points.size(); ++i) {
        Reader p(parent.File(), points[i], r.Join("path") + "[" + std::to_string(i) + "]");
        p.RequireObject();
        p.AllowOnly({"t", "at"});
        PathPoint point;
        point.time = p.Number("t", 0.0);
        if (!p.Has("at")) p.FailHere("a point needs its position \"at\": [x, y, z]");
        point.at = VectorOf(p, p.At("at"), p.Join("at"));
        if (!car.path.empty() && point.time < car.path.back().time)
            p.Fail("t", "times along a path must not decrease");
        car.path.push_back(point);
    }
    return car;
}

Scenario Parse(const Json& root, const std::string& file, const std::filesystem::path& folder) {
    Reader r(file, root, "");
    r.RequireObject();
    r.AllowOnly({"description", "map", "match", "dataFolder", "ticksPerSecond", "seconds", "respawnSeconds",
                 "settings", "cars", "camera", "canvas", "frames"});
    Scenario s;
    s.name = file;
    r.String("description", "");
    s.map = r.String("map", s.map);

    const std::string match = r.String("match", "local");
    if (match == "local")
        s.match = Match::Local;
    else if (match == "online")
        s.match = Match::Online;
    else if (match == "none")
        s.match = Match::None;
    else
        r.Fail("match", "\"" + match + "\" is not one of \"local\", \"online\", \"none\"");

    std::error_code error;
    const std::filesystem::path data = r.String("dataFolder", ".");
    std::filesystem::path folderPath = std::filesystem::absolute(folder / data, error).lexically_normal();
    if (error) r.Fail("dataFolder", "cannot make an absolute path of \"" + data.string() + "\": " + error.message());
    // "a/b/.." normalises to "a/"; the same folder without its closing separator reads better in reports.
    if (!folderPath.has_filename() && folderPath.has_relative_path()) folderPath = folderPath.parent_path();
    s.dataFolder = folderPath;

    if (r.Has("ticksPerSecond")) {
        const long long tps = r.WholeOf(r.At("ticksPerSecond"), "ticksPerSecond");
        if (tps < 1 || tps > 100'000) r.Fail("ticksPerSecond", "must be a whole number from 1 to 100000");
        s.ticksPerSecond = int(tps);
    }
    s.seconds = r.Number("seconds", s.seconds);
    if (s.seconds < 0) r.Fail("seconds", "must not be negative");
    if (s.seconds * s.ticksPerSecond > double(kMaxTicks))
        r.Fail("seconds", "seconds times ticksPerSecond is more than " + std::to_string(kMaxTicks) + " ticks");
    s.respawnSeconds = r.Number("respawnSeconds", s.respawnSeconds);
    if (s.respawnSeconds < 0) r.Fail("respawnSeconds", "must not be negative");
    if (s.respawnSeconds * s.ticksPerSecond > double(kMaxTicks))
        r.Fail("respawnSeconds", "respawnSeconds times ticksPerSecond is more than " + std::to_string(kMaxTicks) + " ticks");

    if (r.Has("settings")) {
        const Json& settings = r.At("settings");
        if (!settings.is_object()) r.Fail("settings", "expected an object of check-box labels, found " + Reader::Kind(settings));
        for (const auto& [label, value] : settings.items()) {
            if (!value.is_boolean())
                r.Fail("settings." + label, "expected true or false, found " + Reader::Kind(value));
            s.settings.emplace_back(label, value.get<bool>());
        }
    }

    if (r.Has("cars")) {
        const Json& cars = r.At("cars");
        if (!cars.is_array()) r.Fail("cars", "expected an array of cars, found " + Reader::Kind(cars));
        for (std::size_t i = 0; i < cars.size(); ++i) s.cars.push_back(ReadCar(r, cars[i], i));
    }

    // Left out: the built-in camera over the field; null: no camera at all.
    s.camera = Camera{{0.0f, -6000.0f, 2000.0f}, {-3000, 16384, 0}, 90.0f};
    if (r.Has("camera")) {
        if (r.At("camera").is_null())
            s.camera.reset();
        else
            s.camera = ReadCamera(r, r.At("camera"), *s.camera);
    }

    if (r.Has("canvas")) {
        const Json& canvas = r.At("canvas");
        Numbers(r, canvas, "canvas", 2);
        const long long w = r.WholeOf(canvas[0], "canvas[0]");
        const long long h = r.WholeOf(canvas[1], "canvas[1]");
        if (w < 1 || w > kMaxCanvasSide || h < 1 || h > kMaxCanvasSide)
            r.Fail("canvas", "width and height must be whole numbers from 1 to " + std::to_string(kMaxCanvasSide));
        s.canvasWidth = int(w);
        s.canvasHeight = int(h);
    }

    if (r.Has("frames")) {
        const Json& frames = r.At("frames");
        if (!frames.is_array()) r.Fail("frames", "expected an array of times in seconds, found " + Reader::Kind(frames));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::string where = "frames[" + std::to_string(i) + "]";
            const double time = r.NumberOf(frames[i], where);
            const long long tick = RoundTicks(time * s.ticksPerSecond);
            if (tick < 0 || tick >= s.TickCount()) {
                std::ostringstream text;
                text << time << " s falls on no tick of the match (ticks run from 0 to "
                     << (s.TickCount() > 0 ? std::to_string(s.TickCount() - 1) : std::string("none"))
                     << ", at " << s.ticksPerSecond << " a second)";
                throw ScenarioError(file + ": " + where + ": " + text.str());
            }
            s.frames.push_back(time);
        }
    }
    return s;
}

}  // namespace

long long RoundTicks(double ticks) { return std::llround(ticks); }

long long Scenario::TickCount() const { return RoundTicks(seconds * ticksPerSecond); }

const char* MatchName(Match match) {
    switch (match) {
        case Match::Local: return "local";
        case Match::Online: return "online";
        case Match::None: return "none";
    }
    return "?";
}

Scenario ParseScenario(const std::string& text, const std::string& name, const std::filesystem::path& folder) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag; keep where and why.
        std::string what = e.what();
        if (const auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        throw ScenarioError(name + ": not valid JSON: " + what);
    }
    return Parse(root, name, folder);
}

Scenario LoadScenario(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        throw ScenarioError("cannot read scenario file " + file.string() + ": it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ScenarioError("cannot read scenario file " + file.string() + ": no such file or no permission");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ScenarioError("cannot read scenario file " + file.string());
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (error) throw ScenarioError("cannot resolve scenario file " + file.string() + ": " + error.message());
    return ParseScenario(text.str(), file.string(), folder);
}

Scenario BuiltinScenario() {
    Scenario s = ParseScenario(kBuiltinScenarioText, "built-in scenario", kBuiltinScenarioFolder);
    s.name = "built-in";
    return s;
}

}  // namespace sim
