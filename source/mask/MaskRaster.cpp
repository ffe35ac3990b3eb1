#include "MaskRaster.h"

#include "FileInMemory.h"
#include "LockedPixels.h"
#include "MaskRules.h"
#include "PictureHeader.h"
#include "Stretch.h"

#include <cstdint>
#include <new>
#include <utility>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace fendrake {
namespace {

using image::LockedPixels;

// Writes a picture over every pixel of a raster, or 0 over all of them when
// there is no picture or its pixels cannot be read. False, with the raster as
// it was, when the raster cannot be locked for writing.
bool WriteOver(Gdiplus::Bitmap& raster, Gdiplus::Bitmap* picture) noexcept {
    const LockedPixels target(raster, Gdiplus::ImageLockModeWrite);
    if (!target.Locked()) return false;
    if (picture != nullptr) {
        // A picture of the raster's own size is decoded straight into the
        // raster's rows: no picture's worth of memory, and no copy of it.
        if (picture->GetWidth() == target.Width() && picture->GetHeight() == target.Height()) {
            Gdiplus::BitmapData rows = target.Data();
            const Gdiplus::Rect whole(0, 0, int(rows.Width), int(rows.Height));
            if (picture->LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                  PixelFormat32bppARGB, &rows) == Gdiplus::Ok) {
                picture->UnlockBits(&rows);
                return true;
            }
        }
        const LockedPixels source(*picture, Gdiplus::ImageLockModeRead);
        if (source.Locked()) {
            Stretch(source.Rows(), target.MutableRows());
            return true;
        }
    }
    Stretch(PixelRows{}, target.MutableRows());  // no picture: every pixel 0
    return true;
}

}  // namespace

#if defined(_WIN32)
namespace {
// The platform decodes whatever picture it can read, however much memory that
// takes (a small 16-bit PNG can ask for gigabytes). A picture whose decoded
// pixels alone would take more than kDecodeBudget is not handed to it: the
// same limit as our own image layer's, there counted exactly.
// Enough of a file for the size of any picture whose header is not padded out.
constexpr std::size_t kHeaderBytes = std::size_t{256} << 10;
}  // namespace

bool WithinDecodeBudget(const image::FileInMemory& file) noexcept {
    const std::size_t head = file.size() < kHeaderBytes ? file.size() : kHeaderBytes;
    const PictureHeader header = ReadPictureHeader(file.data(), head, file.size());
    if (header.width <= 0 || header.height <= 0) return true;  // the platform's own checks apply
    // Up to 32 bits a pixel decode to 4 bytes, deeper pictures to 8.
    const std::uint64_t bytesPerPixel = header.bitsPerPixel > 32 ? 8 : 4;
    return std::uint64_t(header.width) * std::uint64_t(header.height) * bytesPerPixel <= std::uint64_t{kDecodeBudget};
}
#else
// Our own layer counts its memory against the same limit as it decodes.
bool WithinDecodeBudget(const image::FileInMemory&) noexcept { return true; }
#endif

void MaskRaster::FileDigest::Add(const unsigned char* data, std::size_t size) noexcept {
    const XXH128_hash_t hash = XXH3_128bits(data, size);
    pieces.push_back({hash.low64, hash.high64});  // reserved: never grows
    length += size;
}

bool MaskRaster::Unchanged(const std::filesystem::path& file, const FileDigest& digest) {
    std::size_t piece = 0;
    std::uint64_t length = 0;
    const bool whole = image::ReadInChunks(file, image::kReadPiece, [&](const unsigned char* data, std::size_t size) {
        const XXH128_hash_t hash = XXH3_128bits(data, size);
        length += size;
        return piece < digest.pieces.size() && digest.pieces[piece++] == Digest128{hash.low64, hash.high64};
    });
    return whole && length == digest.length && piece == digest.pieces.size();
}

MaskRaster::Outcome MaskRaster::Load(const std::filesystem::path& file) {
    // The file has not changed since the raster was made from it: the raster
    // is what a full load would write, without a decode or a write of 80 MiB,
    // and the file is read a piece at a time, into no new memory.
    if (raster_ != nullptr && raster_->source && Unchanged(file, *raster_->source)) return Outcome::Loaded;

    // Read once: the bytes kept track of are the bytes decoded. The memory
    // of the last read is read into again, when there is one: a changed mask
    // of the same size then costs no new pages. Given back to the raster only
    // once the picture, which reads from the bytes, is released.
    std::unique_ptr<image::FileInMemory> bytes =
        raster_ != nullptr && raster_->readMemory != nullptr
            ? std::move(raster_->readMemory)
            : std::unique_ptr<image::FileInMemory>(new (std::nothrow) image::FileInMemory);
    FileDigest taken;
    taken.pieces.reserve(image::kMaxPictureFileBytes / image::kReadPiece + 1);
    std::optional<FileDigest> digest;
    if (bytes != nullptr &&
        bytes->Read(file, [&](const unsigned char* data, std::size_t size) { taken.Add(data, size); }))
        digest = std::move(taken);

    // A file that cannot be read, or a picture over the budget, gets an empty
    // name, which decodes nothing: it then takes the path of any file that
    // cannot be decoded.
    std::unique_ptr<Gdiplus::Bitmap> picture = digest && WithinDecodeBudget(*bytes)
                                                   ? bytes->Decode()
                                                   : std::unique_ptr<Gdiplus::Bitmap>(new Gdiplus::Bitmap(L""));
    if (picture == nullptr) {
        Release();
        return Outcome::NoPicture;
    }
    const bool decoded = picture->GetWidth() != 0 && picture->GetHeight() != 0;
    const int width = decoded ? int(picture->GetWidth()) : 0;
    const int height = decoded ? int(picture->GetHeight()) : 0;

    // A raster already held is written over, every pixel of it: a new one
    // would cost a first touch of all its 80 MiB, a freeze at every kick-off.
    // One that cannot be written is released, and a new one made.
    bool written = false;
    if (raster_ != nullptr) {
        raster_->source.reset();
        written = WriteOver(*raster_->bitmap, decoded ? picture.get() : nullptr);
        if (!written) Release();
    }
    if (raster_ == nullptr) {
        std::unique_ptr<Raster> raster(new (std::nothrow) Raster);
        if (raster != nullptr) raster->bitmap.reset(new Gdiplus::Bitmap(kMaskWidth, kMaskHeight, PixelFormat32bppARGB));
        if (raster == nullptr || raster->bitmap == nullptr) return decoded ? Outcome::NoRaster : Outcome::Undecoded;
        raster_ = std::move(raster);
        // A new raster is all 0, and one that cannot be locked stays so.
        written = decoded && WriteOver(*raster_->bitmap, picture.get());
    }
    picture.reset();
    raster_->pictureWidth = width;
    raster_->pictureHeight = height;
    // Only a picture written whole is kept for the next load of the same
    // bytes; a decode that failed may fail for want of memory, and is tried
    // again. Its memory is kept too, for the next changed file.
    if (decoded && written) {
        raster_->source = std::move(digest);
        bytes->Idle();
        raster_->readMemory = std::move(bytes);
    }
    SampleGrid();
    return decoded ? Outcome::Loaded : Outcome::Undecoded;
}

void MaskRaster::SampleGrid() noexcept {
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            raster_->gridColours[std::size_t(row) * kGridColumns + std::size_t(column)] =
                StrokeColourOf(PixelOr(column * kGridStep, row * kGridStep, kUnreadPixel));
}

bool MaskRaster::ReadRows(const std::function<void(const PixelRows&)>& read) const {
    if (raster_ == nullptr) return false;
    const LockedPixels pixels(*raster_->bitmap, Gdiplus::ImageLockModeRead);
    if (!pixels.Locked()) return false;
    read(pixels.Rows());
    return true;
}

std::uint32_t MaskRaster::PixelOr(int x, int y, std::uint32_t unread) const noexcept {
    Gdiplus::Color color(unread);
    if (raster_ != nullptr) raster_->bitmap->GetPixel(x, y, &color);
    return color.GetValue();
}

}  // namespace fendrake
