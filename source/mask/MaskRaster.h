#pragma once
// The working mask's raster, owned here alone: made from a picture file,
// released, and read one pixel at a time. With it, the pixels under the
// overlay's grid, read once when the raster is made: only a load changes them,
// and every drawn frame needs all of them, as the colours they are drawn in.

#include "FileInMemory.h"
#include "GdiPlus.h"
#include "OverlayGrid.h"
#include "Stretch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fendrake {

// Whether a load hands these bytes to the image facility at all: on Windows a
// picture whose pixels alone would pass the decode budget is taken as one that
// does not decode, as our own layer takes it.
bool WithinDecodeBudget(const image::FileInMemory& file) noexcept;

class MaskRaster {
public:
    enum class Outcome {
        Loaded,     // the raster holds the picture, stretched
        Undecoded,  // the picture has no pixels: a raster of 0, if one could be had
        NoPicture,  // no raster: the picture object could not be allocated
        NoRaster,   // no raster: none was held and none could be allocated
    };

    // Reads the file and, unless its bytes are those of the picture the raster
    // held was made from, decodes them and stretches the picture onto the
    // raster: the one held, written over whole, or a new one. At most one is
    // held at a time.
    Outcome Load(const std::filesystem::path& file);
    void Release() noexcept { raster_.reset(); }
    bool Empty() const noexcept { return raster_ == nullptr; }

    // The pixel at (x, y) as 0xAARRGGBB, or `unread` where it cannot be read.
    std::uint32_t PixelOr(int x, int y, std::uint32_t unread) const noexcept;
    // Hands every row of the raster to `read` at once, locked for reading:
    // what a whole-mask survey needs, where one call a pixel would be slow.
    // False when there is no raster or it cannot be locked.
    bool ReadRows(const std::function<void(const PixelRows&)>& read) const;
    // The size of the picture the raster was stretched from; 0 by 0 when
    // there is no raster or the picture could not be decoded.
    int PictureWidth() const noexcept { return raster_ ? raster_->pictureWidth : 0; }
    int PictureHeight() const noexcept { return raster_ ? raster_->pictureHeight : 0; }

    // The colour of the stroke of grid point (column, row) of the overlay's
    // grid, from the pixel PixelOr(column * kGridStep, row * kGridStep,
    // kUnreadPixel) reads. Only while the raster is not empty.
    const StrokeColour& GridColour(int column, int row) const noexcept {
        return raster_->gridColours[std::size_t(row) * kGridColumns + std::size_t(column)];
    }

private:
    // A picture file's bytes, known by their length and the 128-bit XXH3
    // digest of each piece of image::kReadPiece bytes: two files that differ yet
    // agree in all of these are not made by chance (one in 2^128), and nobody
    // who can write the mask file gains anything by making one on purpose.
    // Pieces, so that a changed file is told apart at its first changed piece.
    struct Digest128 {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool operator==(const Digest128&) const = default;
    };
    struct FileDigest {
        std::uint64_t length = 0;
        std::vector<Digest128> pieces;
        // The next piece, into room reserved for it.
        void Add(const unsigned char* data, std::size_t size) noexcept;
    };
    // Whether the file's bytes now are those `digest` was taken of.
    static bool Unchanged(const std::filesystem::path& file, const FileDigest& digest);

    struct Raster {
        std::unique_ptr<Gdiplus::Bitmap> bitmap;
        std::array<StrokeColour, std::size_t(kGridColumns) * kGridRows> gridColours;
        int pictureWidth = 0;
        int pictureHeight = 0;
        // The bytes the raster was made from, when it holds their picture whole.
        std::optional<FileDigest> source;
        // The memory those bytes were read into, for the next load to read into.
        std::unique_ptr<image::FileInMemory> readMemory;
    };
    void SampleGrid() noexcept;

    // One pointer wide, as the plug-in object's layout asks.
    std::unique_ptr<Raster> raster_;
};

}  // namespace fendrake
