#pragma once
// Our own implementation of the GDI+ subset, for platforms without GDI+.
//
// Conventions kept from GDI+: every operation returns a Status and leaves its
// output untouched on failure; pixels are 0xAARRGGBB (alpha in bits 24-31,
// blue in bits 0-7); row 0 is the top of the picture; wrapper objects are
// allocated with GdipAlloc, which yields null when memory runs out, and their
// destructor disposes of the native image.

#include "ImageLimits.h"

#include <cstddef>
#include <cstdint>

namespace Gdiplus {

using ARGB = std::uint32_t;
using BYTE = std::uint8_t;
using INT = int;
using UINT = unsigned int;
using UINT32 = std::uint32_t;
using BOOL = int;
using WCHAR = wchar_t;
using ULONG_PTR = std::uintptr_t;
using PixelFormat = INT;
using DebugEventProc = void (*)(int level, char* message);

inline constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = 0;
    BOOL SuppressExternalCodecs = 0;
};

struct GdiplusStartupOutput;

class Rect {
public:
    Rect() noexcept = default;
    Rect(INT x, INT y, INT width, INT height) noexcept : X(x), Y(y), Width(width), Height(height) {}
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};
using GpRect = Rect;

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

// What LockBits hands out: rows of `Stride` bytes from `Scan0`, row 0 at the top.
class BitmapData {
public:
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    Gdiplus::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    std::uintptr_t Reserved = 0;
};

// Opaque native objects.
struct GpImage;
using GpBitmap = GpImage;

// A picture larger than this on either side, or with more pixels than fit in
// kMaxPixelBytes, is refused rather than allocated.
inline constexpr UINT kMaxSide = 16384;
inline constexpr std::size_t kMaxPixelBytes = fendrake::image::kDecodeBudget;

namespace DllExports {
extern "C" {
void* GdipAlloc(std::size_t size) noexcept;
void GdipFree(void* ptr) noexcept;
Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) noexcept;
Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap) noexcept;
Status GdipGetImageWidth(GpImage* image, UINT* width) noexcept;
Status GdipGetImageHeight(GpImage* image, UINT* height) noexcept;
Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) noexcept;
// Only whole-pixel access in PixelFormat32bppARGB, one lock at a time. With
// ImageLockModeUserInputBuf (reading only), the pixels are written into the
// caller's rows at lockedBitmapData's Scan0 and Stride.
Status GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                          BitmapData* lockedBitmapData) noexcept;
Status GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData) noexcept;
Status GdipDisposeImage(GpImage* image) noexcept;
}
}  // namespace DllExports

using namespace DllExports;

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) noexcept;
void GdiplusShutdown(ULONG_PTR token) noexcept;

class Color {
public:
    Color() noexcept = default;
    explicit Color(ARGB argb) noexcept : Argb(argb) {}
    ARGB GetValue() const noexcept { return Argb; }
    void SetValue(ARGB argb) noexcept { Argb = argb; }
    BYTE GetA() const noexcept { return BYTE(Argb >> 24); }
    BYTE GetR() const noexcept { return BYTE(Argb >> 16); }
    BYTE GetG() const noexcept { return BYTE(Argb >> 8); }
    BYTE GetB() const noexcept { return BYTE(Argb); }

protected:
    ARGB Argb = 0xFF000000;  // opaque black, as GDI+'s default colour
};

// Wrapper objects live in GdipAlloc'd memory. A new-expression yields null
// (and constructs nothing) when memory runs out.
class GdiplusBase {
public:
    static void* operator new(std::size_t size) noexcept { return GdipAlloc(size); }
    static void* operator new[](std::size_t size) noexcept { return GdipAlloc(size); }
    static void operator delete(void* ptr) noexcept { GdipFree(ptr); }
    static void operator delete[](void* ptr) noexcept { GdipFree(ptr); }
};

class Image : public GdiplusBase {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    UINT GetWidth();   // 0 when there is no picture
    UINT GetHeight();  // 0 when there is no picture
    Status GetLastStatus();

protected:
    Image() noexcept = default;
    Status SetStatus(Status status);

    GpImage* nativeImage = nullptr;
    Status lastResult = Ok;
};

class Bitmap : public Image {
public:
    // Decodes a picture file; without a picture when the decode fails.
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = 0);
    // Beyond GDI+, which reads a stream over them: decodes the bytes of a
    // picture file held in memory, as the constructor above decodes the file's.
    Bitmap(const BYTE* data, std::size_t size);
    // A raster whose every pixel reads 0.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);

    Status GetPixel(INT x, INT y, Color* color);
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);
};

}  // namespace Gdiplus

// GDI+ names its pixel formats outside its namespace.
inline constexpr Gdiplus::PixelFormat PixelFormat32bppARGB = Gdiplus::PixelFormat32bppARGB;
