// playScenario as the page calls it: the scenario's files read out of
// JavaScript's bytes, the match's console, draw records and summary made
// JavaScript values. Bound apart from the document's calls, which it shares
// nothing with but the replies' shape.

#include "Bindings.h"
#include "Match.h"

#include <emscripten/bind.h>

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
    if (value.instanceof (arrayBuffer))
        bytes = val::global("Uint8Array").new_(value);
    else if (!value.isUndefined() && !value.isNull() && arrayBuffer.call<bool>("isView", value))
        bytes = val::global("Uint8Array").new_(value["buffer"], value["byteOffset"], value["byteLength"]);
    else
        return std::nullopt;
    std::string out(bytes["length"].as<std::size_t>(), '\0');
    val(emscripten::typed_memory_view(out.size(), reinterpret_cast<unsigned char*>(out.data())))
        .call<void>("set", bytes);
    return out;
}

std::string StringOr(const val& options, const char* key, const char* fallback) {
    if (options.isUndefined() || options.isNull()) return fallback;
    const val field = options[key];
    return field.isUndefined() ? fallback : val::global("String")(field).as<std::string>();
}

}  // namespace

val playScenario(const std::string& text, const val& files, const val& options) {
    std::vector<ScenarioFile> placed;
    if (!files.isUndefined() && !files.isNull()) {
        const val paths = val::global("Object").call<val>("keys", files);
        const auto count = paths["length"].as<std::size_t>();
        for (std::size_t i = 0; i < count; ++i) {
            const std::string path = paths[i].as<std::string>();
            std::optional<std::string> bytes = BytesIn(files[path]);
            if (!bytes) return Failure("files[\"" + path + "\"]: expected bytes (a Uint8Array or an ArrayBuffer)");
            placed.push_back({path, std::move(*bytes)});
        }
    }
    const std::string folder = StringOr(options, "folder", kScenarioFolder);
    const std::string name = StringOr(options, "name", kScenarioName);
    return Reply(PlayScenarioText(text, placed, folder, name), [](const PlayedScenario& played) {
        val out = Field("console", val(played.console));
        val draws = val::global("Uint8Array").new_(played.draws.size());
        draws.call<void>("set", val(emscripten::typed_memory_view(
                                    played.draws.size(), reinterpret_cast<const unsigned char*>(played.draws.data()))));
        out.set("draws", draws);
        out.set("summary", val(played.summary));
        return out;
    });
}

}  // namespace fendrake::editor

EMSCRIPTEN_BINDINGS(fendrake_editor_play) { emscripten::function("playScenario", &fendrake::editor::playScenario); }
