#pragma once
// Our own implementation of the GDI+ subset, for platforms without GDI+.
//
// Conventions kept from GDI+: every operation returns a Status and leaves its
// output untouched on failure; pixels are 0xAARRGGBB (alpha in bits 24-31,
// blue in bits 0-7); row 0 is the top of the picture; wrapper objects are
// allocated with GdipAlloc, which yields null when memory runs out, and their
// destructor disposes of the native image.

#include <cstddef>
#include <cstdint>

namespace Gdiplus {

using ARGB = std::uint32_t;
using BYTE = std::uint8_t;
using INT = int;
using UINT = unsigned int;
using UINT32 = std::uint32_t;
using REAL = float;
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

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// This layer always samples the nearest source pixel to each target pixel's
// centre; the modes are accepted so that callers can ask for exactly that.
enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum PixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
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
struct GpGraphics;
using GpBitmap = GpImage;

// A picture larger than this on either side, or with more pixels than fit in
// kMaxPixelBytes, is refused rather than allocated.
inline constexpr UINT kMaxSide = 16384;
inline constexpr std::size_t kMaxPixelBytes = std::size_t{256} << 20;

namespace DllExports {
extern "C" {
void* GdipAlloc(std::size_t size) noexcept;
void GdipFree(void* ptr) noexcept;
Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) noexcept;
Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap) noexcept;
Status GdipGetImageWidth(GpImage* image, UINT* width) noexcept;
Status GdipGetImageHeight(GpImage* image, UINT* height) noexcept;
Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) noexcept;
Status GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) noexcept;
Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) noexcept;
// Draws the picture into the rectangle (x, y, width, height) of world space.
Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) noexcept;
Status GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) noexcept;
Status GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode) noexcept;
Status GdipDeleteGraphics(GpGraphics* graphics) noexcept;
Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) noexcept;
// Only whole-pixel access in PixelFormat32bppARGB, one lock at a time.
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

    friend class Graphics;
};

class Bitmap : public Image {
public:
    // Decodes a picture file; without a picture when the decode fails.
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = 0);
    // A raster whose every pixel reads 0.
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);

    Status GetPixel(INT x, INT y, Color* color);
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);
};

class Graphics {
public:
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status SetInterpolationMode(InterpolationMode mode);
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    Status GetLastStatus();

    static void* operator new(std::size_t size) noexcept { return GdipAlloc(size); }
    static void operator delete(void* ptr) noexcept { GdipFree(ptr); }

private:
    GpGraphics* nativeGraphics = nullptr;
    Status lastResult = Ok;
};

}  // namespace Gdiplus

// GDI+ names its pixel formats outside its namespace.
inline constexpr Gdiplus::PixelFormat PixelFormat32bppARGB = Gdiplus::PixelFormat32bppARGB;
