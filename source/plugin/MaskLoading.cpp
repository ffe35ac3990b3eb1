#include "MaskLoading.h"

#include "Log.h"
#include "MaskRules.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fendrake {
namespace {

// The logged form of a path: forward slashes, UTF-8. Never throws on a path
// that is not valid text: whatever cannot be converted is left as raw bytes.
std::string LoggedPath(const std::filesystem::path& path) {
#if defined(_WIN32)
    try {
        const std::u8string text = path.generic_u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        std::string text;
        for (wchar_t c : path.native()) text += c == L'\\' ? '/' : (c < 0x80 ? char(c) : '?');
        return text;
    }
#else
    // File names are bytes here, and the generic form is the native one.
    return path.generic_string();
#endif
}

// Whether a failed existence test means that nothing is at the path: a name
// the system cannot have (invalid, too long) or a network path that is not
// there counts as not found.
bool MeansNotFound(const std::error_code& error) noexcept {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
        error == std::errc::filename_too_long || error == std::errc::invalid_argument)
        return true;
#if defined(_WIN32)
    if (error.category() == std::system_category()) {
        switch (error.value()) {
        case 2:    // ERROR_FILE_NOT_FOUND
        case 3:    // ERROR_PATH_NOT_FOUND
        case 15:   // ERROR_INVALID_DRIVE
        case 53:   // ERROR_BAD_NETPATH
        case 67:   // ERROR_BAD_NET_NAME
        case 123:  // ERROR_INVALID_NAME
        case 161:  // ERROR_BAD_PATHNAME
        case 206:  // ERROR_FILENAME_EXCED_RANGE
            return true;
        default: break;
        }
    }
#endif
    return false;
}

}  // namespace

void LoadMask(GameWrapper& game, MaskRaster& mask) {
    const std::string map = game.GetCurrentMap();
    if (map != kDuskMap && map != kDayMap) {
        mask.Release();
        return;
    }
    Log("On utopia!");

    const std::filesystem::path path = MaskPathIn(game.GetDataFolder());
    // The non-throwing form: a failed status query must not leave the hook.
    std::error_code error;
    const bool found = std::filesystem::exists(path, error);
    if (error && !MeansNotFound(error)) {
        Log("Could not check map image at {}: {}", LoggedPath(path), error.message());
        return;
    }
    if (!found) {
        Log("No map image found!");
        mask.Release();
        return;
    }
    const std::string shownPath = LoggedPath(path);
    Log("Attempting to load image at {}", shownPath);

    switch (mask.Load(path)) {
    case MaskRaster::Outcome::NoPicture: Log("Null origmapimage!"); break;
    case MaskRaster::Outcome::Undecoded: Log("Could not decode map image at {}", shownPath); break;
    case MaskRaster::Outcome::Loaded:
    case MaskRaster::Outcome::NoRaster: break;
    }
}

}  // namespace fendrake
