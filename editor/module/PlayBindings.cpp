// playScenario as the page calls it: the scenario's files read out of
// JavaScript's bytes, the match's console, draw records and summary made
// JavaScript values. Bound apart from the document's calls, which it shares
// nothing with but the replies' shape.

#include "Bindings.h"
#include "Match.h"

#include <emscripten/bind.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fendrake::editor {

namespace {

// Bytes given as a typed array, a DataView or an ArrayBuffer, copied into the module.
std::optional<std::string> BytesIn(const val& value) {
    const val arrayBuffer = val::global("ArrayBuffer");
    val bytes = val::undefined();
    // A view is wrapped again over its own buffer, offset and length, so a Uint16Array of 3
    // elements gives its 6 raw bytes and a subarray gives its own part of the buffer, not the
    // whole.
    if (value.instanceof (arrayBuffer))
        bytes = val::global("Uint8Array").new_(value);
    else if (!value.isUndefined() && !value.isNull() && arrayBuffer.call<bool>("isView", value))
        bytes = val::global("Uint8Array").new_(value["buffer"], value["byteOffset"], value["byteLength"]);
    else
        return std::nullopt;
    std::string out(bytes["length"].as<std::size_t>(), '\0');
    // The memory view aliases `out` rather than copying it, so `set` writes the JavaScript bytes
    // straight into the string. It is used at once because growth of the module's memory would
    // detach it.
    val(emscripten::typed_memory_view(out.size(), reinterpret_cast<unsigned char*>(out.data())))
        .call<void>("set", bytes);
    return out;
}

// A missing options object or an undefined field gives the fallback. Other values go through
// JavaScript's String, so 5 becomes "5" and a null field becomes the text "null".
std::string StringOr(const val& options, const char* key, const char* fallback) {
    if (options.isUndefined() || options.isNull()) return fallback;
    const val field = options[key];
    return field.isUndefined() ? fallback : val::global("String")(field).as<std::string>();
}

// The files given as {path: bytes}, or the refusal's words.
std::optional<std::string> FilesIn(const val& files, std::vector<ScenarioFile>& placed) {
    // Having no files is allowed. An empty optional means success here, the reverse of BytesIn,
    // where it means the value held no bytes.
    if (files.isUndefined() || files.isNull()) return std::nullopt;
    const val paths = val::global("Object").call<val>("keys", files);
    const auto count = paths["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = paths[i].as<std::string>();
        std::optional<std::string> bytes = BytesIn(files[path]);
        // The first bad entry ends the reading, with the earlier files already in `placed`; both
        // callers then return without playing.
        if (!bytes) return "files[\"" + path + "\"]: expected bytes (a Uint8Array or an ArrayBuffer)";
        placed.push_back({path, std::move(*bytes)});
    }
    return std::nullopt;
}

val Triple(const ::Vector& at) {
    val out = val::array();
    out.call<void>("push", double(at.x), double(at.y), double(at.z));
    return out;
}

// The timeline's items from `from` on, as JavaScript values: a chunk of it, or all of it.
struct Sent {
    // Counts of items already handed over, used as the first indexes to send. All zero sends the
    // whole timeline.
    std::size_t lines = 0, demolitions = 0, offField = 0;
};
val TimelineValue(const Timeline& timeline, Sent from) {
    val out = Field("ticks", val(double(timeline.ticks)));
    out.set("ticksPerSecond", timeline.ticksPerSecond);
    out.set("played", double(timeline.played));
    val lines = val::array();
    for (std::size_t i = from.lines; i < timeline.lines.size(); ++i) {
        const TimedLine& line = timeline.lines[i];
        val item = Field("tick", val(double(line.tick)));
        item.set("time", line.time);
        item.set("text", line.text);
        lines.call<void>("push", item);
    }
    out.set("lines", lines);
    val demolitions = val::array();
    for (std::size_t i = from.demolitions; i < timeline.demolitions.size(); ++i) {
        const TimedDemolition& d = timeline.demolitions[i];
        val item = Field("car", val(d.car));
        item.set("tick", double(d.tick));
        item.set("time", d.time);
        item.set("at", Triple(d.at));
        demolitions.call<void>("push", item);
    }
    out.set("demolitions", demolitions);
    val offField = val::array();
    for (std::size_t i = from.offField; i < timeline.offField.size(); ++i) {
        const OffField& off = timeline.offField[i];
        val item = Field("car", val(off.car));
        item.set("from", double(off.from));
        item.set("back", double(off.back));
        offField.call<void>("push", item);
    }
    out.set("offField", offField);
    // The summary is set only once the play has reached the last tick; until then the property is
    // absent from a chunk.
    if (timeline.played >= timeline.ticks) out.set("summary", timeline.summary);
    return out;
}

}  // namespace

val playScenario(const std::string& text, const val& files, const val& options) {
    std::vector<ScenarioFile> placed;
    if (std::optional<std::string> refused = FilesIn(files, placed)) return Failure(*refused);
    const std::string folder = StringOr(options, "folder", kScenarioFolder);
    const std::string name = StringOr(options, "name", kScenarioName);
    return Reply(PlayScenarioText(text, placed, folder, name), [](const PlayedScenario& played) {
        val out = Field("console", val(played.console));
        // The array is allocated on JavaScript's side and the records copied into it, so the
        // page's bytes do not depend on module memory that may be reused or grow.
        val draws = val::global("Uint8Array").new_(played.draws.size());
        draws.call<void>("set", val(emscripten::typed_memory_view(
                                    played.draws.size(), reinterpret_cast<const unsigned char*>(played.draws.data()))));
        out.set("draws", draws);
        out.set("summary", val(played.summary));
        return out;
    });
}

val playMatch(const std::string& text, const val& files, const val& options) {
    std::vector<ScenarioFile> placed;
    if (std::optional<std::string> refused = FilesIn(files, placed)) return Failure(*refused);
    const std::string folder = StringOr(options, "folder", kScenarioFolder);
    const std::string name = StringOr(options, "name", kScenarioName);
    // `typeof` of an absent property is "undefined", so leaving out `progress`, or giving
    // something that cannot be called, means no streaming.
    const bool streamed =
        !options.isUndefined() && !options.isNull() && options["progress"].typeOf().as<std::string>() == "function";
    // An `every` of 0.3 rounds to 0 and is raised to 1. Without streaming 0 is passed, along with
    // an empty sink.
    const long long every =
        streamed ? std::max(1LL, std::llround(val::global("Number")(options["every"]).as<double>())) : 0;
    // The sink holds references to `sent` and `options`, so both have to outlive the PlayTimeline
    // call below.
    Sent sent;
    TimelineSink sink;
    if (streamed)
        sink = [&options, &sent](const Timeline& sofar) {
            options["progress"](TimelineValue(sofar, sent));
            sent = {sofar.lines.size(), sofar.demolitions.size(), sofar.offField.size()};
        };
    // The final reply starts from zero, not from `sent`, so it holds the whole timeline again,
    // including what the chunks carried.
    return Reply(PlayTimeline(text, placed, folder, name, every, sink),
                 [](const Timeline& timeline) { return TimelineValue(timeline, {}); });
}

// A car's place on its path at `time`: the path as [t, x, y, z, ...] in a
// Float64Array or an array, the place as [x, y, z].
val pathPosition(const val& points, double time) {
    const std::vector<double> flat = emscripten::convertJSArrayToNumberVector<double>(points);
    std::vector<sim::PathPoint> path;
    // Only whole groups of four are read: 10 numbers give two points and the last two are dropped.
    for (std::size_t i = 0; i + 4 <= flat.size(); i += 4)
        path.push_back({flat[i], {float(flat[i + 1]), float(flat[i + 2]), float(flat[i + 3])}});
    // Without one whole point there is no place to give, so the page gets null and PathPosition is
    // not asked about an empty path.
    if (path.empty()) return val::null();
    return Triple(sim::PathPosition(path, time));
}

}  // namespace fendrake::editor

EMSCRIPTEN_BINDINGS(fendrake_editor_play) {
    emscripten::function("playScenario", &fendrake::editor::playScenario);
    emscripten::function("playMatch", &fendrake::editor::playMatch);
    emscripten::function("pathPosition", &fendrake::editor::pathPosition);
}
