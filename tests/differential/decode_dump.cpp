// Decodes every picture of a folder through the image facility, as the
// plug-in does (the file read whole, then decoded from memory), and writes
// one line per picture: its name, "ok" or "refused", its size and its pixels
// as 0xAARRGGBB in hex, row 0 first. Built on Windows, it shows what GDI+
// makes of each picture; elsewhere, what our layer makes of it. One run for
// the whole folder: under Wine, a process per picture would cost minutes.
//
//   decode_dump FOLDER OUTPUT

#include "FileInMemory.h"
#include "GdiPlus.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The pixels of a decoded picture, through the lock the plug-in reads them by.
bool WritePixels(Gdiplus::Bitmap& picture, std::ofstream& out) {
    Gdiplus::BitmapData data{};
    if (picture.LockBits(nullptr, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return false;
    char hex[9];
    for (unsigned y = 0; y < data.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(data.Scan0) +
                                                                 std::ptrdiff_t(y) * data.Stride);
        for (unsigned x = 0; x < data.Width; ++x) {
            std::snprintf(hex, sizeof hex, "%08X", unsigned(row[x]));
            out << (x == 0 && y == 0 ? "\t" : " ") << hex;
        }
    }
    picture.UnlockBits(&data);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode_dump FOLDER OUTPUT\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::uintptr_t token = 0;
    const Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fprintf(stderr, "GDI+ does not start\n");
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (const auto& file : files) {
        fendrake::image::FileInMemory bytes;
        out << file.filename().string();
        if (!bytes.Read(file)) {
            out << "\tunreadable\n";
            continue;
        }
        bool decoded = false;
        {
            const std::unique_ptr<Gdiplus::Bitmap> picture = bytes.Decode();
            if (picture != nullptr && picture->GetWidth() != 0 && picture->GetHeight() != 0) {
                out << "\tok\t" << picture->GetWidth() << "\t" << picture->GetHeight();
                decoded = WritePixels(*picture, out);
                if (!decoded) out << "\tunlockable";
            }
        }
        if (!decoded) out << "\trefused";
        out << "\n";
    }
    out.close();
    Gdiplus::GdiplusShutdown(token);
    std::printf("%zu pictures\n", files.size());
    return out ? 0 : 1;
}
