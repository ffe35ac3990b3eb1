/*
 * Turns a mask file into a captioned picture of the field, and such a picture into PNG bytes in
 * memory. FieldOfMask goes from the path through the raster to the drawing and its caption;
 * EncodePng works on any finished picture and shares no state with it. Both throw InputError on
 * failure. The PNG writer's implementation is compiled into this unit as static functions.
 */
#include "Preview.h"

#include "Captions.h"
#include "GdiPlusSession.h"
#include "InputError.h"
#include "MaskRaster.h"
#include "MaskRules.h"
#include "Utf8.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#  pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

#include <string>
#include <system_error>
#include <vector>

namespace fendrake::mask_tool {
namespace {

// The writer's callback: context is the vector whose address EncodePng passes, and appending keeps
// the bytes in order however many calls deliver them.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Under the name the plug-in reads, a mask is for both stadium maps; under any
// other it is not in place yet, and its own name says which it is.
std::string TitleOf(const std::filesystem::path& mask) {
    const std::string name = fendrake::text::Utf8Of(mask.filename());
    if (name == kMaskFileName) return "maps " + std::string(kDayMap) + " and " + std::string(kDuskMap);
    return "mask " + name;
}

}  // namespace

FieldPicture FieldOfMask(const std::filesystem::path& mask) {
    std::error_code error;
    // The overload with an error code does not throw, so a missing path ends in the InputError
    // below.
    if (!std::filesystem::is_regular_file(mask, error))
        throw InputError(fendrake::text::Utf8Of(mask) + ": " +
                         (std::filesystem::exists(mask, error) ? "not a file" : "no such file"));
    // Has to be started before the mask is loaded and to outlive the raster, which the order of
    // these two locals ensures.
    const GdiPlusSession session;
    MaskRaster raster;
    if (raster.Load(mask) != MaskRaster::Outcome::Loaded)
        throw InputError(fendrake::text::Utf8Of(mask) +
                         ": this platform's image facility cannot decode it (see fendrake-mask check)");
    FieldPicture picture;
    if (!raster.ReadRows([&](const PixelRows& rows) { picture = DrawField(rows); }))
        throw InputError(fendrake::text::Utf8Of(mask) + ": the working raster could not be read back");
    const annotation::Font font;
    annotation::AddCaption(picture, font, TitleOf(mask));
    return picture;
}

std::vector<unsigned char> EncodePng(const FieldPicture& picture) {
    std::vector<unsigned char> png;
    // Rows are packed at three bytes a pixel without padding: a width of 200 gives 600.
    const int stride = picture.width * 3;
    if (!stbi_write_png_to_func(Append, &png, picture.width, picture.height, 3, picture.rgb.data(), stride))
        throw InputError("the field picture could not be encoded as a PNG");
    return png;
}

}  // namespace fendrake::mask_tool
