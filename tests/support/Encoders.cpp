/*
 * Encodes ARGB pictures as PNG, GIF and JPEG through libpng, giflib and libjpeg, and lays out
 * palette BMPs byte by byte. The indexed formats share one step that numbers the picture's
 * colours; the resulting map fills the colour table and then translates each pixel. libpng and
 * giflib pass their output to callbacks that append to a byte vector, while libjpeg fills a buffer
 * of its own that is copied out at the end. The picture encoders index pixels by width and height,
 * so the vector must hold width * height entries.
 */
#include "Encoders.h"

#include "BmpFile.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace fendrake::test {
namespace {

std::uint8_t Red(std::uint32_t argb) { return std::uint8_t(argb >> 16); }
std::uint8_t Green(std::uint32_t argb) { return std::uint8_t(argb >> 8); }
std::uint8_t Blue(std::uint32_t argb) { return std::uint8_t(argb); }
std::uint8_t Alpha(std::uint32_t argb) { return std::uint8_t(argb >> 24); }

// Each distinct colour (alpha dropped) and its index, in order of first use.
std::map<std::uint32_t, int> Palette(const BmpPicture& picture) {
    std::map<std::uint32_t, int> palette;
    for (std::uint32_t argb : picture.pixels) {
        const std::uint32_t rgb = argb & 0xFFFFFF;
        if (!palette.count(rgb)) {
            // Read before the insertion, so the first colour gets 0 and the indices have no gaps.
            const int index = int(palette.size());
            palette[rgb] = index;
        }
    }
    // With 256 colours the highest index is 255, so an index fits the single byte the encoders
    // store it in.
    if (palette.size() > 256) throw std::invalid_argument("more than 256 colours");
    return palette;
}

// The io pointer is the vector given to png_set_write_fn, so the file grows in memory as libpng
// emits it.
void PngWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// An empty function rather than null, for which libpng would use its default and flush the io
// pointer as if it were a FILE.
void PngFlush(png_structp) {}

// Appends one channel sample, high byte first as PNG stores them. At 16 bits 0xFF becomes FF A5,
// at 8 bits just FF.
void PutSample(Bytes& row, int depth, std::uint8_t value) {
    row.push_back(value);
    // 16 bits: a low byte that differs from the high one, so that a decoder
    // that keeps the wrong byte shows.
    if (depth == 16) row.push_back(std::uint8_t(value ^ 0x5A));
}

}  // namespace

Bytes EncodePng(const BmpPicture& picture, const PngOptions& options) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handling jumps back here, so a call that fails below frees both
    // structures and becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    using Kind = PngOptions::Kind;
    // The palette kind ignores bitDepth, because its rows hold one whole byte per index.
    const int depth = options.kind == Kind::Palette ? 8 : options.bitDepth;
    const int type = options.kind == Kind::Rgba   ? PNG_COLOR_TYPE_RGBA
                     : options.kind == Kind::Rgb  ? PNG_COLOR_TYPE_RGB
                     : options.kind == Kind::Gray ? PNG_COLOR_TYPE_GRAY
                                                  : PNG_COLOR_TYPE_PALETTE;
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), depth, type,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::map<std::uint32_t, int> palette;
    std::vector<png_color> colours;
    // The palette has to be set before png_write_info, which writes it out ahead of the pixel
    // data.
    if (options.kind == Kind::Palette) {
        palette = Palette(picture);
        colours.resize(palette.size());
        // The map runs in order of colour, not of index, so each entry is placed by its index
        // instead of appended.
        for (const auto& [rgb, index] : palette) colours[std::size_t(index)] = {Red(rgb), Green(rgb), Blue(rgb)};
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    }
    png_write_info(png, info);
    // 7 for Adam7, else 1. libpng picks the pixels of each pass from full-width rows, so the whole
    // picture is handed over once per pass.
    const int passes = png_set_interlace_handling(png);
    // All rows are built up front, since an interlaced picture needs them again in every pass.
    std::vector<Bytes> rows(std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        Bytes& row = rows[std::size_t(y)];
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)];
            switch (options.kind) {
            case Kind::Rgba:
            case Kind::Rgb:
                PutSample(row, depth, Red(p));
                PutSample(row, depth, Green(p));
                PutSample(row, depth, Blue(p));
                if (options.kind == Kind::Rgba) PutSample(row, depth, Alpha(p));
                break;
            case Kind::Gray: PutSample(row, depth, Green(p)); break;
            case Kind::Palette: row.push_back(std::uint8_t(palette.at(p & 0xFFFFFF))); break;
            }
        }
    }
    for (int pass = 0; pass < passes; ++pass)
        for (Bytes& row : rows) png_write_row(png, row.data());
    // Writes what closes the file, so out is complete only after this call.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes BlankGrayPng(int width, int height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // One row of zeros serves for the whole height, so the memory for pixels grows with the width
    // alone.
    const Bytes row(std::size_t(width), 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// UserData is the vector given to EGifOpen. Returning the full length tells giflib that the write
// succeeded; a smaller number would count as an error.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

Bytes EncodeGif(const BmpPicture& picture, const GifOptions& options) {
    const std::map<std::uint32_t, int> palette = Palette(picture);
    // giflib only makes colour tables whose size is a power of two, so this finds the smallest
    // that fits, with at least 2 entries. 5 colours give 3 bits and a table of 8.
    int bits = 1;
    while ((1 << bits) < int(palette.size())) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (const auto& [rgb, index] : palette) map->Colors[index] = {Red(rgb), Green(rgb), Blue(rgb)};

    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    const int screenWidth = options.screenWidth ? options.screenWidth : picture.width;
    const int screenHeight = options.screenHeight ? options.screenHeight : picture.height;
    // The graphics control extension belongs to GIF89a. The version is chosen before the screen
    // descriptor, because that call writes the file's signature.
    EGifSetGifVersion(gif, true);
    // From here each step runs only if those before it succeeded, so that success and failure
    // share one clean-up below.
    bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, bits, 0, map) == GIF_OK;
    // A graphics control block applies to the image that follows it, so it goes before the image
    // descriptor.
    if (ok && options.transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = options.transparentIndex;
        GifByteType block[4];
        const std::size_t length = EGifGCBToExtension(&control, block);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_OK;
    }
    // No colour table of its own: the image uses the screen's.
    ok = ok && EGifPutImageDesc(gif, options.left, options.top, picture.width, picture.height, options.interlaced,
                                nullptr) == GIF_OK;
    std::vector<GifPixelType> row(std::size_t(picture.width));
    const auto putRow = [&](int y) {
        for (int x = 0; x < picture.width; ++x)
            row[std::size_t(x)] = GifPixelType(
                palette.at(picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] & 0xFFFFFF));
        return EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
    };
    // giflib writes lines in the order they come, so the interlacing is done here. A picture of 10
    // rows goes out as 0 8, then 4, then 2 6, then 1 3 5 7 9.
    constexpr int kFirst[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; ok && pass < (options.interlaced ? 4 : 1); ++pass)
        for (int y = options.interlaced ? kFirst[pass] : 0; ok && y < picture.height;
             y += options.interlaced ? kStep[pass] : 1)
            ok = putRow(y);
    // The close comes first in the condition, so that it runs after a failure too and releases the
    // handle. Its own result counts, since it still writes the end of the file.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    // giflib keeps its own copy of the table, so this one is still ours to free.
    GifFreeMapObject(map);
    if (!ok) throw std::runtime_error("giflib could not write the picture");
    return out;
}

namespace {

// The manager must stay the first member: libjpeg knows only its address, and JpegExit casts that
// back to the whole struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default version ends the process. The jump
// leads to the clean-up in EncodeJpeg instead.
[[noreturn]] void JpegExit(j_common_ptr common) { std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1); }

}  // namespace

Bytes EncodeJpeg(const BmpPicture& picture, const JpegOptions& options) {
    jpeg_compress_struct encoder{};
    JpegFailure failure{};
    encoder.err = jpeg_std_error(&failure.manager);
    // Set after jpeg_std_error, which fills in every handler and would overwrite it.
    failure.manager.error_exit = JpegExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Created before setjmp, so that a jump back does not skip its destructor. At three bytes a
    // pixel it is large enough for the refills below never to reallocate.
    std::vector<std::uint8_t> row(std::size_t(picture.width) * 3);
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&encoder);
        std::free(buffer);
        throw std::runtime_error("libjpeg could not write the picture");
    }
    jpeg_create_compress(&encoder);
    // Starting from a null buffer, libjpeg allocates the memory itself with malloc and enlarges it
    // as needed; the caller has to free it.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = JDIMENSION(picture.width);
    encoder.image_height = JDIMENSION(picture.height);
    encoder.input_components = options.grayscale ? 1 : 3;
    encoder.in_color_space = options.grayscale ? JCS_GRAYSCALE : JCS_RGB;
    // Picks its defaults from the input colour space, so that comes first; quality and sampling
    // come after, or they would be reset.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, options.quality, TRUE);
    // The defaults for colour give brightness sampling factors of 2 by 2 against 1 by 1 for the
    // colour components, which halves the colour resolution. Lowering component 0 to 1 by 1 puts
    // all three at full resolution.
    if (!options.grayscale && !options.subsampled)
        encoder.comp_info[0].h_samp_factor = encoder.comp_info[0].v_samp_factor = 1;
    if (options.progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is both the loop's counter and the row to
    // read.
    while (encoder.next_scanline < encoder.image_height) {
        row.clear();
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p =
                picture.pixels[std::size_t(encoder.next_scanline) * std::size_t(picture.width) + std::size_t(x)];
            if (options.grayscale) {
                row.push_back(Green(p));
            } else {
                row.push_back(Red(p));
                row.push_back(Green(p));
                row.push_back(Blue(p));
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&encoder, &pointer, 1);
    }
    // The buffer pointer and size are final only after this call, so the copy waits for it.
    jpeg_finish_compress(&encoder);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return out;
}

namespace {

// A BMP with a palette: compression 0 (none), 1 (RLE8) or 2 (RLE4).
Bytes PaletteBmp(int width, int height, int bitsPerPixel, std::uint32_t compression,
                 const std::vector<std::uint32_t>& palette, const Bytes& data) {
    const std::uint32_t paletteBytes = std::uint32_t(palette.size()) * 4;
    // The file header, the info header and the palette come before the pixels: with 256 colours
    // they start at byte 1078.
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    Bytes out;
    // BMP numbers are little-endian: 1078 goes out as 36 04 00 00.
    const auto put16 = [&](std::uint32_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    put32(offset + std::uint32_t(data.size()));
    put32(0);
    put32(offset);
    put32(40);
    put32(std::uint32_t(width));
    // A positive height means that rows are stored bottom first, the order in which
    // EncodeIndexedBmp produces them.
    put32(std::uint32_t(height));
    put16(1);
    put16(std::uint32_t(bitsPerPixel));
    put32(compression);
    put32(std::uint32_t(data.size()));
    put32(2835);
    put32(2835);
    // The exact count is given, because a reader takes 0 to mean a full table for the bit depth.
    put32(std::uint32_t(palette.size()));
    put32(0);
    for (std::uint32_t argb : palette) {
        out.push_back(Blue(argb));
        out.push_back(Green(argb));
        out.push_back(Red(argb));
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

Bytes EncodeRleBmp(int width, int height, int bitsPerPixel, const std::vector<std::uint32_t>& palette,
                   const Bytes& data) {
    // The data goes in unread, so it may hold any run sequence, well formed or not. Any depth
    // other than 8 is marked RLE4.
    return PaletteBmp(width, height, bitsPerPixel, bitsPerPixel == 8 ? 1 : 2, palette, data);
}

Bytes EncodeIndexedBmp(const BmpPicture& picture, int bitsPerPixel, bool runLength) {
    const std::map<std::uint32_t, int> colours = Palette(picture);
    // 1 bit allows 2 colours, 4 bits 16 and 8 bits 256.
    if (colours.size() > (std::size_t{1} << bitsPerPixel))
        throw std::invalid_argument("more colours than " + std::to_string(bitsPerPixel) + " bits index");
    std::vector<std::uint32_t> palette(colours.size());
    for (const auto& [rgb, index] : colours) palette[std::size_t(index)] = rgb;
    const auto indexAt = [&](int x, int y) {
        return colours.at(picture.pixels[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] & 0xFFFFFF);
    };
    Bytes data;
    // Rows bottom first.
    for (int y = picture.height - 1; y >= 0; --y) {
        // Runs store a whole byte per index and the file is marked RLE8, so this branch goes with
        // 8 bits a pixel only.
        if (runLength) {
            for (int x = 0; x < picture.width;) {
                // A run covers at least one pixel, as a count of 0 would start an escape code, and
                // at most 255, to fit its byte. 300 equal pixels become a run of 255 and one of
                // 45.
                int end = x + 1;
                while (end < picture.width && end - x < 255 && indexAt(end, y) == indexAt(x, y)) ++end;
                data.push_back(std::uint8_t(end - x));
                data.push_back(std::uint8_t(indexAt(x, y)));
                x = end;
            }
            data.push_back(0);
            data.push_back(y == 0 ? 1 : 0);  // end of the bitmap after the top row, else of the line
            continue;
        }
        const std::size_t start = data.size();
        // The row starts out as zeros, so that indices can be ORed in and whatever lies past the
        // last pixel stays 0.
        data.resize(start + std::size_t(bmp::RowBytes(picture.width, bitsPerPixel)), 0);
        for (int x = 0; x < picture.width; ++x) {
            const int bit = x * bitsPerPixel;
            // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 2 goes to byte 1
            // shifted by 4, and x = 3 to the same byte shifted by 0.
            data[start + std::size_t(bit / 8)] |= std::uint8_t(indexAt(x, y) << (8 - bitsPerPixel - bit % 8));
        }
    }
    return PaletteBmp(picture.width, picture.height, bitsPerPixel, runLength ? 1 : 0, palette, data);
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // The close before this flushes the stream, so a disk that fills up at the last moment is
    // noticed too.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace fendrake::test
