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

// Why the file gives no picture, in the words of check's report.
[[noreturn]] void Unreadable(const std::filesystem::path& file, const zones::CheckReport& report) {
    throw InputError(text::Utf8Of(file) + ": " + (report.readable ? "" : "cannot be read: ") +
                     (report.reason.empty() ? "it gives no picture" : report.reason));
}

// A file read whole that gives no pixels for a reason of its own, not of its bytes.
zones::CheckReport ReadButUnused(const std::string& reason) {
    zones::CheckReport report;
    report.readable = true;
    report.reason = reason;
    return report;
}

}  // namespace

zones::TracedMask TraceMaskFile(const std::filesystem::path& file) {
    const GdiPlusSession session;
    image::FileInMemory bytes;
    // Nothing was read to reuse: check says why it cannot be.
    if (!bytes.Read(file)) Unreadable(file, CheckMask(file));
    // Decoded as the plug-in's load decodes it: from the bytes read, within its
    // budget. A refusal's report is made from these bytes and this decode's
    // status, taken before a later call can overwrite it: the file is decoded once.
    const bool withinBudget = WithinDecodeBudget(bytes);
    const std::unique_ptr<Gdiplus::Bitmap> picture = withinBudget ? bytes.Decode() : nullptr;
    if (picture == nullptr) {
        if (withinBudget) Unreadable(file, ReadButUnused("out of memory"));
        Unreadable(file, CheckUndecoded(file, bytes.data(), bytes.size(), Gdiplus::OutOfMemory));
    }
    const Gdiplus::Status status = picture->GetLastStatus();
    if (picture->GetWidth() == 0 || picture->GetHeight() == 0)
        Unreadable(file, CheckUndecoded(file, bytes.data(), bytes.size(), status));
    const image::LockedPixels pixels(*picture, Gdiplus::ImageLockModeRead);
    if (!pixels.Locked()) Unreadable(file, ReadButUnused(""));
    return zones::TraceMask(pixels.Rows());
}

}  // namespace fendrake::mask_tool
