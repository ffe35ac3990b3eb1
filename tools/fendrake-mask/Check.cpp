/*
 * Builds the report on a mask file in stages: the header bytes, the decode onto the working
 * raster, then a survey of the raster's rows. A stage that fails puts its words into the report's
 * reason and returns with whatever the earlier stages filled in. CheckUndecoded fills the same
 * header fields from bytes and a status that the caller already holds.
 */
#include "Check.h"

#include "DecodeInMemory.h"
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

// Why this platform's facility would not decode the file, in its own words and
// in the header's.
std::string UndecodedReason(const std::filesystem::path& file, const PictureHeader& header) {
    // Load's outcome carries no status, so the file is opened once more to get one. CheckMask's
    // session is still alive at this point.
    Gdiplus::Bitmap probe(image::WideFileName(file).c_str());
    return zones::UndecodedReason(image::StatusText(probe.GetLastStatus()), header);
}

}  // namespace

zones::CheckReport CheckUndecoded(const std::filesystem::path& file, const unsigned char* bytes, std::size_t size,
                                  Gdiplus::Status status) {
    zones::CheckReport report;
    report.file = fendrake::text::Utf8Of(file);
    report.readable = true;
    // The smaller of the two sizes keeps a short file from being read past its end.
    report.header = ReadPictureHeader(bytes, std::min(size, zones::kCheckHeaderBytes), size);
    report.width = report.header.width;
    report.height = report.header.height;
    report.reason = zones::UndecodedReason(image::StatusText(status), report.header);
    return report;
}

zones::CheckReport CheckMask(const std::filesystem::path& file) {
    zones::CheckReport report;
    report.file = fendrake::text::Utf8Of(file);
    program::FileContent head;
    try {
        head = program::ReadRegularFile(file, zones::kCheckHeaderBytes, program::ReadMode::Head);
    } catch (const program::FileReadError& e) {
        report.reason = e.what();
        return report;
    }
    report.readable = true;
    report.header =
        ReadPictureHeader(reinterpret_cast<const unsigned char*>(head.bytes.data()), head.bytes.size(), head.size);
    report.width = report.header.width;
    report.height = report.header.height;

    // Declared before the raster so that it is destroyed after it.
    const GdiPlusSession session;
    MaskRaster raster;
    switch (raster.Load(file)) {
    case MaskRaster::Outcome::Loaded: report.decodable = true; break;
    case MaskRaster::Outcome::Undecoded: report.reason = UndecodedReason(file, report.header); return report;
    case MaskRaster::Outcome::NoPicture:
    case MaskRaster::Outcome::NoRaster: report.reason = "out of memory"; return report;
    }
    // The decoded picture's size replaces the one the header claimed.
    report.width = raster.PictureWidth();
    report.height = raster.PictureHeight();
    const bool read = raster.ReadRows([&](const PixelRows& rows) { zones::SurveyInto(report, rows); });
    if (!read) {
        // Takes back what the Loaded case set above.
        report.decodable = false;
        report.reason = "the working raster could not be read back";
    }
    return report;
}

}  // namespace fendrake::mask_tool
