#include "TraceFile.h"

#include "Check.h"
#include "FileInMemory.h"
#include "GdiPlus.h"
#include "GdiPlusSession.h"
#include "InputError.h"
#include "LockedPixels.h"
#include "MaskRaster.h"
#include "Utf8.h"

#include <memory>

namespace fendrake::mask_tool {
namespace {

// Why the file gives no picture, in the words of check, which looks again.
[[noreturn]] void Unreadable(const std::filesystem::path& file) {
    const zones::CheckReport report = CheckMask(file);
    throw InputError(text::Utf8Of(file) + ": " + (report.readable ? "" : "cannot be read: ") +
                     (report.reason.empty() ? "it gives no picture" : report.reason));
}

}  // namespace

zones::TracedMask TraceMaskFile(const std::filesystem::path& file) {
    const GdiPlusSession session;
    image::FileInMemory bytes;
    if (!bytes.Read(file)) Unreadable(file);
    // Decoded as the plug-in's load decodes it: from the bytes read, within its budget.
    const std::unique_ptr<Gdiplus::Bitmap> picture = WithinDecodeBudget(bytes) ? bytes.Decode() : nullptr;
    if (picture == nullptr || picture->GetWidth() == 0 || picture->GetHeight() == 0) Unreadable(file);
    const image::LockedPixels pixels(*picture, Gdiplus::ImageLockModeRead);
    if (!pixels.Locked()) Unreadable(file);
    return zones::TraceMask(pixels.Rows());
}

}  // namespace fendrake::mask_tool
