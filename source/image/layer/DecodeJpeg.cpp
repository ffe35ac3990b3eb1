// JPEG, with libjpeg-turbo. A warning that libjpeg-turbo would paper over
// with made-up data (a damaged Huffman table, a missing marker, data that
// stops early) refuses the file instead; the picture, the decoder's estimated
// memory and its number of scans are held to limits before it starts.

#include "Decoders.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

namespace fendrake::image {
namespace {

using namespace Gdiplus;

// Plain files have one scan, progressive ones about ten. Each scan walks the
// whole picture, so a few bytes per scan could keep the decoder busy for long.
constexpr int kMaxScans = 100;
// libjpeg-turbo's structures, tables and a few rows besides the ones counted.
constexpr std::uint64_t kFixedWorkingBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kBytesPerCoefficientBlock = DCTSIZE2 * sizeof(JCOEF);

struct Session {
    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf failed;
};

[[noreturn]] void Fail(j_common_ptr common) {
    std::longjmp(reinterpret_cast<Session*>(common->client_data)->failed, 1);
}

// Warnings that leave the pixels as the file gives them; every other one
// means that data is missing or damaged and the decoder is making it up.
bool Harmless(int code) noexcept {
    return code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC || code == JWRN_EXTRANEOUS_DATA ||
           code == JWRN_JFIF_MAJOR;
}

void OnMessage(j_common_ptr common, int level) {
    if (level < 0 && !Harmless(common->err->msg_code)) Fail(common);
}

void OnProgress(j_common_ptr common) {
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans) Fail(common);
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) noexcept {
    return unit == 0 ? value : (value + unit - 1) / unit * unit;
}

// What libjpeg-turbo holds while it decodes: the coefficients of the whole
// picture when it comes in more than one scan, and a band of sample rows
// per component.
std::uint64_t WorkingBytes(const jpeg_decompress_struct& decoder) noexcept {
    const bool wholePicture = decoder.progressive_mode || decoder.comps_in_scan < decoder.num_components;
    std::uint64_t bytes = kFixedWorkingBytes;
    for (int c = 0; c < decoder.num_components; ++c) {
        const jpeg_component_info& component = decoder.comp_info[c];
        const std::uint64_t across = RoundUp(component.width_in_blocks, std::uint64_t(component.h_samp_factor));
        const std::uint64_t down = RoundUp(component.height_in_blocks, std::uint64_t(component.v_samp_factor));
        if (wholePicture) bytes += across * down * kBytesPerCoefficientBlock;
        bytes += across * DCTSIZE * std::uint64_t(component.v_samp_factor) * DCTSIZE * 3;
    }
    bytes += std::uint64_t(decoder.output_width) * 4 * std::uint64_t(decoder.max_v_samp_factor) * DCTSIZE * 2;
    return bytes;
}

// Adobe's CMYK, as Photoshop stores it: each channel inverted.
void CmykToArgb(Picture& picture) noexcept {
    for (std::size_t y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<unsigned char*>(picture.Row(y));
        for (std::size_t x = 0; x < picture.width(); ++x) {
            unsigned char* p = row + 4 * x;
            const unsigned k = p[3];
            const ARGB red = (p[0] * k + 127) / 255;
            const ARGB green = (p[1] * k + 127) / 255;
            const ARGB blue = (p[2] * k + 127) / 255;
            picture.Row(y)[x] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
}

// Nothing here may need a destructor: libjpeg-turbo leaves by longjmp.
Status Read(Session& session, const unsigned char* data, std::size_t size, Picture& picture) {
    jpeg_decompress_struct& decoder = session.decoder;
    if (setjmp(session.failed)) return UnknownImageFormat;
    jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) return UnknownImageFormat;

    const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    if (!cmyk && decoder.jpeg_color_space != JCS_GRAYSCALE && decoder.jpeg_color_space != JCS_YCbCr &&
        decoder.jpeg_color_space != JCS_RGB)
        return UnknownImageFormat;
    // BGRA bytes are the layer's 0xAARRGGBB in memory.
    decoder.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&decoder);

    const std::uint64_t pictureBytes = PictureBytes(decoder.output_width, decoder.output_height);
    if (pictureBytes == 0 || pictureBytes > kMaxPixelBytes) return OutOfMemory;
    if (const Status status = picture.Allocate(decoder.output_width, decoder.output_height, WorkingBytes(decoder));
        status != Ok)
        return status;
    // A second fence: the whole-picture coefficient arrays may not take more
    // than the rest of the budget (there is no backing store to spill to).
    decoder.mem->max_memory_to_use = long(kMaxPixelBytes - pictureBytes);

    jpeg_start_decompress(&decoder);
    if (decoder.output_components != 4) return UnknownImageFormat;
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.Row(decoder.output_scanline));
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    if (cmyk) CmykToArgb(picture);
    return Ok;
}

}  // namespace

Status DecodeJpeg(const unsigned char* data, std::size_t size, Picture& picture) noexcept {
    Session session{};
    session.decoder.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = Fail;
    session.errors.emit_message = OnMessage;
    session.decoder.client_data = &session;
    session.progress.progress_monitor = OnProgress;
    // jpeg_create_decompress reports running out of memory through error_exit.
    if (setjmp(session.failed)) {
        jpeg_destroy_decompress(&session.decoder);
        return OutOfMemory;
    }
    jpeg_create_decompress(&session.decoder);
    session.decoder.progress = &session.progress;
    const Status status = Read(session, data, size, picture);
    jpeg_destroy_decompress(&session.decoder);
    return status;
}

}  // namespace fendrake::image
