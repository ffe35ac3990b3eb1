// PNG, with libpng: the reference decoder, checked against its chunk CRCs and
// the zlib stream, and fuzzed for years. Every allocation it makes goes
// through the decode's budget.

#include "Budget.h"
#include "Decoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

// zlib's inflate state and window, libpng's own structures and small chunks.
constexpr std::uint64_t kFixedWorkingBytes = std::uint64_t{256} << 10;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

struct Reader {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void ReadBytes(png_structp png, png_bytep out, std::size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->at) png_error(png, "the file ends early");
    std::memcpy(out, reader->data + reader->at, length);
    reader->at += length;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warn(png_structp, png_const_charp) {}
png_voidp Allocate(png_structp, png_alloc_size_t size) { return BudgetAlloc(size); }
void Free(png_structp, png_voidp memory) { BudgetFree(memory); }

// Reads the picture as 8-bit BGRA, which in memory is the layer's 0xAARRGGBB.
// 16-bit channels keep their high byte. Nothing here may need a destructor:
// libpng leaves by longjmp.
Status Read(png_structp png, png_infop info, Reader& reader, Picture& picture) {
    if (setjmp(png_jmpbuf(png))) return UnknownImageFormat;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Only the chunks that decide the pixels are read; text, profiles and the
    // rest are skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kTransparency[] = "tRNS";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kTransparency, 1);
    png_set_read_fn(png, &reader, ReadBytes);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const std::uint64_t storedRowBytes = png_get_rowbytes(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::uint64_t{width} * 4) return UnknownImageFormat;

    // libpng holds the stored row and the one before it, and a row of the
    // widest form the transformations pass through.
    const std::uint64_t working = 2 * (storedRowBytes + 1) + 8 * std::uint64_t{width} + kFixedWorkingBytes;
    if (const Status status = picture.Allocate(width, height, working); status != Ok) return status;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(picture.Row(y)), nullptr);
    return Ok;
}

}  // namespace

Status DecodePng(const unsigned char* data, std::size_t size, Picture& picture) noexcept {
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn, nullptr, Allocate, Free);
    if (!png) return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return OutOfMemory;
    }
    Reader reader{data, size, 0};
    const Status status = Read(png, info, reader, picture);
    png_destroy_read_struct(&png, &info, nullptr);
    return status;
}

}  // namespace fendrake::image
