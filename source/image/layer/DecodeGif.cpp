// GIF, with giflib: the first picture of the file, on its logical screen, as
// GDI+ shows a GIF's first frame. giflib reports a picture whose data ends
// before its last pixel, and data blocks cut off by the end of the file.

#include "Budget.h"
#include "Decoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

// giflib's own state: its decoder tables, colour maps and one picture record.
constexpr std::uint64_t kFixedWorkingBytes = std::uint64_t{64} << 10;

struct Reader {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

// Hands giflib what is left; a short count is how it learns the file ended.
int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t count = std::min(std::size_t(length < 0 ? 0 : length), reader->size - reader->at);
    std::memcpy(out, reader->data + reader->at, count);
    reader->at += count;
    return int(count);
}

struct Line {
    GifPixelType* pixels = nullptr;
    ~Line() { BudgetFree(pixels); }
};

Status ReadPicture(GifFileType* gif, int transparent, Picture& picture) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return UnknownImageFormat;
    const GifImageDesc& area = gif->Image;
    if (area.Left < 0 || area.Top < 0 || area.Width <= 0 || area.Height <= 0 || area.Left > gif->SWidth - area.Width ||
        area.Top > gif->SHeight - area.Height)
        return UnknownImageFormat;
    const ColorMapObject* map = area.ColorMap ? area.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256) return UnknownImageFormat;
    ARGB palette[256];
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        palette[i] = 0xFF000000u | (ARGB{c.Red} << 16) | (ARGB{c.Green} << 8) | ARGB{c.Blue};
    }
    // GDI+ keeps a transparent pixel's colour, with alpha 0: a mask painted
    // in a transparent colour still marks its zones.
    if (transparent >= 0 && transparent < map->ColorCount) palette[transparent] &= 0x00FFFFFFu;

    const std::uint64_t working = std::uint64_t(area.Width) + kFixedWorkingBytes;
    if (const Status status = picture.Allocate(std::uint64_t(gif->SWidth), std::uint64_t(gif->SHeight), working);
        status != Ok)
        return status;
    Line line;
    line.pixels = static_cast<GifPixelType*>(BudgetAlloc(std::size_t(area.Width)));
    if (!line.pixels) return OutOfMemory;

    // Interlaced pictures store every eighth row from 0, every eighth from 4,
    // every fourth from 2, then every second from 1.
    constexpr int kFirst[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    const int passes = area.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = area.Interlace ? kFirst[pass] : 0;
        const int step = area.Interlace ? kStep[pass] : 1;
        for (int row = first; row < area.Height; row += step) {
            if (DGifGetLine(gif, line.pixels, area.Width) == GIF_ERROR) return UnknownImageFormat;
            ARGB* out = picture.Row(std::size_t(area.Top + row)) + area.Left;
            for (int x = 0; x < area.Width; ++x) {
                if (line.pixels[x] >= map->ColorCount) return UnknownImageFormat;
                out[x] = palette[line.pixels[x]];
            }
        }
    }
    return Ok;
}

Status ReadFirstPicture(GifFileType* gif, Picture& picture) {
    if (gif->SWidth <= 0 || gif->SHeight <= 0) return UnknownImageFormat;
    const std::uint64_t bytes = PictureBytes(std::uint64_t(gif->SWidth), std::uint64_t(gif->SHeight));
    if (bytes == 0 || bytes > kMaxPixelBytes || !BudgetFits(bytes + kFixedWorkingBytes)) return OutOfMemory;
    int transparent = -1;  // from the graphic control block before the picture
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return UnknownImageFormat;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: return ReadPicture(gif, transparent, picture);
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return UnknownImageFormat;
            GraphicsControlBlock control;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return UnknownImageFormat;
            break;
        }
        default: return UnknownImageFormat;  // the file ends without a picture
        }
    }
}

}  // namespace

Status DecodeGif(const unsigned char* data, std::size_t size, Picture& picture) noexcept {
    Reader reader{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
    if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? OutOfMemory : UnknownImageFormat;
    const Status status = ReadFirstPicture(gif, picture);
    DGifCloseFile(gif, &error);
    return status;
}

}  // namespace fendrake::image
