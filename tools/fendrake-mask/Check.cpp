#include "Check.h"

#include "FileName.h"
#include "FileRead.h"
#include "GdiPlus.h"
#include "GdiPlusSession.h"
#include "MaskRaster.h"
#include "MaskRules.h"
#include "Utf8.h"

#include <algorithm>

namespace fendrake::mask_tool {
namespace {

// How much of the head of a file is read for its header.
constexpr std::size_t kHeaderBytes = std::size_t{1} << 20;

std::string StatusText(Gdiplus::Status status) {
    switch (status) {
    case Gdiplus::Ok: return "it gave an empty picture";
    case Gdiplus::UnknownImageFormat: return "not a format, or a variant of one, that it decodes";
    case Gdiplus::OutOfMemory: return "too large for it, or out of memory";
    case Gdiplus::FileNotFound: return "file not found";
    case Gdiplus::AccessDenied: return "access denied";
    case Gdiplus::InvalidParameter: return "it refused the file";
    default: return "it failed with status " + std::to_string(int(status));
    }
}

// Why this platform's facility would not decode the file, in its own words and
// in the header's.
std::string UndecodedReason(const std::filesystem::path& file, const PictureHeader& header) {
    std::string reason = "this platform's image facility (the plug-in's decoder) cannot decode it: ";
    {
        Gdiplus::Bitmap probe(image::WideFileName(file).c_str());
        reason += StatusText(probe.GetLastStatus());
    }
    if (header.format.empty()) {
        reason += "; the file is not a BMP, PNG, GIF or JPEG picture";
    } else {
        reason += "; the header says " + header.format;
        if (header.bitsPerPixel > 0) reason += ", " + std::to_string(header.bitsPerPixel) + " bits a pixel";
        if (!header.encoding.empty()) reason += ", " + header.encoding;
        if (!header.fault.empty()) reason += "; " + header.fault;
    }
    return reason;
}

}  // namespace

zones::CheckReport CheckMask(const std::filesystem::path& file) {
    zones::CheckReport report;
    report.file = fendrake::text::Utf8Of(file);
    program::FileContent head;
    try {
        head = program::ReadRegularFile(file, kHeaderBytes, program::ReadMode::Head);
    } catch (const program::FileReadError& e) {
        report.reason = e.what();
        return report;
    }
    report.readable = true;
    report.header =
        ReadPictureHeader(reinterpret_cast<const unsigned char*>(head.bytes.data()), head.bytes.size(), head.size);
    report.width = report.header.width;
    report.height = report.header.height;

    const GdiPlusSession session;
    MaskRaster raster;
    switch (raster.Load(file)) {
    case MaskRaster::Outcome::Loaded: report.decodable = true; break;
    case MaskRaster::Outcome::Undecoded: report.reason = UndecodedReason(file, report.header); return report;
    case MaskRaster::Outcome::NoPicture:
    case MaskRaster::Outcome::NoRaster: report.reason = "out of memory"; return report;
    }
    report.width = raster.PictureWidth();
    report.height = raster.PictureHeight();
    const bool read = raster.ReadRows([&](const PixelRows& rows) { zones::SurveyInto(report, rows); });
    if (!read) {
        report.decodable = false;
        report.reason = "the working raster could not be read back";
    }
    return report;
}

}  // namespace fendrake::mask_tool
