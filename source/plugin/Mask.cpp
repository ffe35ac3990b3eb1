// Finding, decoding and stretching the mask picture for the current map.

#include "Fendrake.h"
#include "FileName.h"
#include "Mask.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kDuskMap = "UtopiaStadium_Dusk_P";
constexpr std::string_view kDayMap = "UtopiaStadium_P";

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

}  // namespace

void Fendrake::LoadMask() {
    if (GetLocalServer().IsNull()) return;

    const std::string map = game->GetCurrentMap();
    if (map != kDuskMap && map != kDayMap) {
        ReleaseMask();
        return;
    }
    Log("On utopia!");

    const std::filesystem::path path = game->GetDataFolder() / "assets" / "Fendrake" / "UtopiaStadium_P.bmp";
    // The non-throwing form: a failed status query must not leave the hook.
    std::error_code error;
    const bool found = std::filesystem::exists(path, error);
    if (error) {
        Log("Could not check map image at {}: {}", LoggedPath(path), error.message());
        return;
    }
    if (!found) {
        Log("No map image found!");
        ReleaseMask();
        return;
    }
    const std::string shownPath = LoggedPath(path);
    Log("Attempting to load image at {}", shownPath);

    // Owned here until the end, whatever leaves this function early.
    const std::unique_ptr<Gdiplus::Bitmap> picture(new Gdiplus::Bitmap(fendrake::image::WideFileName(path).c_str()));
    if (picture == nullptr) {
        Log("Null origmapimage!");
        ReleaseMask();
        return;
    }
    const unsigned width = picture->GetWidth();
    const unsigned height = picture->GetHeight();
    if (width == 0 || height == 0) Log("Could not decode map image at {}", shownPath);
    const Gdiplus::REAL sx = float(fendrake::kMaskWidth) / float(width);
    const Gdiplus::REAL sy = float(fendrake::kMaskHeight) / float(height);

    // At most one raster at a time: the old one goes before the new one is made.
    ReleaseMask();
    mapImage = new Gdiplus::Bitmap(fendrake::kMaskWidth, fendrake::kMaskHeight, PixelFormat32bppARGB);
    if (mapImage != nullptr) {
        Gdiplus::Graphics graphics(mapImage);
        // Each raster pixel takes the picture's pixel under its centre, so a
        // channel of 255 stays 255 and a zone keeps its sharp border.
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.ScaleTransform(sx, sy, Gdiplus::MatrixOrderPrepend);
        // At the picture's own pixel size: a plain draw would size it by the
        // resolution in its header instead.
        graphics.DrawImage(picture.get(), 0, 0, int(width), int(height));
    }
}
