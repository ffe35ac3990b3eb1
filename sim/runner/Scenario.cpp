#include "Scenario.h"

#include "Utf8.h"

#include "BuiltinScenario.inc"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace sim {

namespace {

using Json = nlohmann::ordered_json;

using Limits = ScenarioLimits;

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
                            " numbers, found " +
                            (v.is_array() ? "an array of " + std::to_string(v.size()) : Reader::Kind(v)));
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
        if (!car.path.empty() && point.time < car.path.back().time) p.Fail("t", "times along a path must not decrease");
        car.path.push_back(point);
    }
    return car;
}

Scenario Parse(const Json& root, const std::string& file, const std::filesystem::path& folder) {
    Reader r(file, root, "");
    r.RequireObject();
    r.AllowOnly({"description", "map", "match", "dataFolder", "ticksPerSecond", "seconds", "respawnSeconds", "settings",
                 "cars", "camera", "canvas", "frames"});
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
    const std::filesystem::path data = fendrake::text::PathFromUtf8(r.String("dataFolder", "."));
    std::filesystem::path folderPath = std::filesystem::absolute(folder / data, error).lexically_normal();
    if (error)
        r.Fail("dataFolder",
               "cannot make an absolute path of \"" + fendrake::text::Utf8Of(data) + "\": " + error.message());
    // "a/b/.." normalises to "a/"; the same folder without its closing separator reads better in reports.
    if (!folderPath.has_filename() && folderPath.has_relative_path()) folderPath = folderPath.parent_path();
    s.dataFolder = folderPath;

    if (r.Has("ticksPerSecond")) {
        const long long tps = r.WholeOf(r.At("ticksPerSecond"), "ticksPerSecond");
        if (tps < 1 || tps > 100'000) r.Fail("ticksPerSecond", "must be a whole number from 1 to 100000");
        s.ticksPerSecond = int(tps);
    }
    // A match of at most an hour's ticks at the game's rate: the stand-in plays
    // every tick, and each tick runs the check once for every car.
    auto ticksOf = [&](const char* field, double seconds) {
        if (seconds < 0) r.Fail(field, "must not be negative");
        if (seconds * s.ticksPerSecond > double(Limits::kTicks)) {
            std::ostringstream text;
            text << seconds << " s at " << s.ticksPerSecond << " ticks a second is more than the limit of "
                 << Limits::kTicks << " ticks (an hour at 120 a second)";
            r.Fail(field, text.str());
        }
    };
    s.seconds = r.Number("seconds", s.seconds);
    ticksOf("seconds", s.seconds);
    s.respawnSeconds = r.Number("respawnSeconds", s.respawnSeconds);
    ticksOf("respawnSeconds", s.respawnSeconds);

    if (r.Has("settings")) {
        const Json& settings = r.At("settings");
        if (!settings.is_object())
            r.Fail("settings", "expected an object of check-box labels, found " + Reader::Kind(settings));
        for (const auto& [label, value] : settings.items()) {
            if (!value.is_boolean())
                r.Fail("settings." + label, "expected true or false, found " + Reader::Kind(value));
            s.settings.emplace_back(label, value.get<bool>());
        }
    }

    if (r.Has("cars")) {
        const Json& cars = r.At("cars");
        if (!cars.is_array()) r.Fail("cars", "expected an array of cars, found " + Reader::Kind(cars));
        if (cars.size() > Limits::kCars)
            r.Fail("cars",
                   std::to_string(cars.size()) + " cars are more than the limit of " + std::to_string(Limits::kCars));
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
        const Json& frames = r.At("frames");
        if (!frames.is_array())
            r.Fail("frames", "expected an array of times in seconds, found " + Reader::Kind(frames));
        if (frames.size() > Limits::kFrames)
            r.Fail("frames", std::to_string(frames.size()) + " frames are more than the limit of " +
                                 std::to_string(Limits::kFrames) + " (ten seconds at 60 frames a second)");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::string where = "frames[" + std::to_string(i) + "]";
            const double time = r.NumberOf(frames[i], where);
            // Far outside the match, a tick number would not fit the rounding.
            const bool far = !(std::fabs(time * s.ticksPerSecond) <= double(Limits::kTicks));
            const long long tick = far ? -1 : RoundTicks(time * s.ticksPerSecond);
            if (tick < 0 || tick >= s.TickCount()) {
                std::ostringstream text;
                text << time << " s falls on no tick of the match (ticks run from 0 to "
                     << (s.TickCount() > 0 ? std::to_string(s.TickCount() - 1) : std::string("none")) << ", at "
                     << s.ticksPerSecond << " a second)";
                throw ScenarioError(file + ": " + where + ": " + text.str());
            }
            s.frames.push_back(time);
        }
    }
    return s;
}

// Builds the document as the library's parser does, keeping the path of the
// value being read, so that a number too large for a double names its field.
class PathKeepingParser {
public:
    explicit PathKeepingParser(Json& root) : dom_(root, false) {}

    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return Value() && dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return Value() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return Value() && dom_.binary(v); }
    bool start_object(std::size_t n) {
        Value();
        if (!Deeper()) return false;
        levels_.push_back({false, {}, -1});
        return dom_.start_object(n);
    }
    bool key(Json::string_t& k) {
        levels_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        levels_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        Value();
        if (!Deeper()) return false;
        levels_.push_back({true, {}, -1});
        return dom_.start_array(n);
    }
    bool end_array() {
        levels_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& e) {
        error = e.what();
        // 406: a number the lexer read but a double cannot hold. It stands where the next value would.
        if (e.id == 406) {
            overflow = true;
            token = lastToken;
            Value();
            failedAt = Path();
        }
        return false;
    }

    std::string error;
    bool tooDeep = false;
    bool overflow = false;
    std::string token;
    std::string failedAt;

private:
    struct Level {
        bool array;
        std::string key;
        long long index;
    };
    bool Value() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
        return true;
    }
    bool Deeper() {
        if (levels_.size() < ScenarioLimits::kDepth) return true;
        tooDeep = true;
        failedAt = Path();
        return false;
    }
    // Written as the scenario's messages write a field: cars[0].path[1].at[2].
    std::string Path() const {
        std::string path;
        for (const Level& level : levels_) {
            if (level.array) {
                path += '[';
                path += std::to_string(level.index);
                path += ']';
            } else {
                if (!path.empty()) path += '.';
                path += level.key;
            }
        }
        return path;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<Level> levels_;
};

}  // namespace

std::string ReadScenarioFile(const std::filesystem::path& file) {
    const std::string refused = "cannot read scenario file " + fendrake::text::Utf8Of(file) + ": ";
    auto tooLarge = [&](std::uintmax_t bytes, bool atLeast) {
        return ScenarioError(refused + (atLeast ? "it holds more than " : "it is ") + std::to_string(bytes) +
                             " bytes, more than the limit of 4 MiB (" + std::to_string(ScenarioLimits::kFileBytes) +
                             " bytes)");
    };
    std::string text;
#if defined(_WIN32)
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::directory) throw ScenarioError(refused + "it is a folder");
    if (status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::not_found && !error)
        throw ScenarioError(refused + "it is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ScenarioError(refused + "no such file or no permission");
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, std::size_t(in.gcount()));
        if (text.size() > ScenarioLimits::kFileBytes) throw tooLarge(ScenarioLimits::kFileBytes, true);
    }
    if (in.bad()) throw ScenarioError("cannot read scenario file " + fendrake::text::Utf8Of(file));
#else
    // Opened without waiting, so that a FIFO or a device is refused, not read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw ScenarioError(refused + "no such file or no permission");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw ScenarioError(refused + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw ScenarioError(refused + "it is a folder");
    if (!S_ISREG(info.st_mode)) {
        const char* kind = S_ISFIFO(info.st_mode)   ? "a FIFO"
                           : S_ISCHR(info.st_mode)  ? "a character device"
                           : S_ISBLK(info.st_mode)  ? "a block device"
                           : S_ISSOCK(info.st_mode) ? "a socket"
                                                    : "something else";
        throw ScenarioError(refused + "it is not a regular file but " + kind);
    }
    if (std::uintmax_t(info.st_size) > ScenarioLimits::kFileBytes) throw tooLarge(std::uintmax_t(info.st_size), false);
    // The file may grow while it is read: read no more than the limit allows.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ScenarioError("cannot read scenario file " + fendrake::text::Utf8Of(file));
        }
        if (n == 0) break;
        text.append(buffer, std::size_t(n));
        if (text.size() > ScenarioLimits::kFileBytes) throw tooLarge(ScenarioLimits::kFileBytes, true);
    }
#endif
    return text;
}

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
    PathKeepingParser parser(root);
    if (!Json::sax_parse(text, &parser)) {
        if (parser.tooDeep)
            throw ScenarioError(name + ": " + parser.failedAt + ": nested more than the limit of " +
                                std::to_string(ScenarioLimits::kDepth) + " levels deep");
        if (parser.overflow) {
            const std::string where = parser.failedAt.empty() ? "the top level" : parser.failedAt;
            throw ScenarioError(name + ": " + where + ": " + parser.token +
                                " is out of the range of a double (magnitudes up to about 1.8e308)");
        }
        // Drop the library's "[json.exception.parse_error.101] " tag; keep where and why.
        std::string what = parser.error;
        if (const auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        throw ScenarioError(name + ": not valid JSON: " + what);
    }
    return Parse(root, name, folder);
}

Scenario LoadScenario(const std::filesystem::path& file) {
    const std::string text = ReadScenarioFile(file);
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (error)
        throw ScenarioError("cannot resolve scenario file " + fendrake::text::Utf8Of(file) + ": " + error.message());
    return ParseScenario(text, fendrake::text::Utf8Of(file), folder);
}

Scenario BuiltinScenario() {
    Scenario s = ParseScenario(kBuiltinScenarioText, "built-in scenario", kBuiltinScenarioFolder);
    s.name = "built-in";
    return s;
}

}  // namespace sim
