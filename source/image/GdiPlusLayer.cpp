#include "GdiPlusLayer.h"

#include <stb_image.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct Gdiplus::GpImage {
    enum class Storage { Stb, Heap, Mapped };

    UINT width = 0;
    UINT height = 0;
    ARGB* pixels = nullptr;  // width * height, row 0 at the top, no padding
    Storage storage = Storage::Heap;
    std::size_t mappedBytes = 0;  // the length to unmap, for Storage::Mapped
    bool locked = false;          // LockBits handed out the pixels
};

struct Gdiplus::GpGraphics {
    GpImage* target = nullptr;
    REAL sx = 1.0f;
    REAL sy = 1.0f;
};

namespace Gdiplus {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Rasters of at least this size come from their own mapping: the kernel hands
// out zeroed pages, and huge pages cut the number of first-touch faults by
// a factor of 512 compared with what malloc's mapping would get.
constexpr std::size_t kMapThreshold = kHugePage;

// The whole file sits in memory while it is decoded; a file far larger than
// the largest picture we accept is refused before it is read. stb also takes
// the length as an int.
constexpr std::size_t kMaxFileBytes = 2 * kMaxPixelBytes + (std::size_t{1} << 20);
static_assert(kMaxFileBytes <= std::size_t{INT_MAX});

template <class T>
T* AllocObject() noexcept {
    void* memory = GdipAlloc(sizeof(T));
    return memory ? new (memory) T{} : nullptr;
}

template <class T>
void FreeObject(T* object) noexcept {
    if (object) {
        object->~T();
        GdipFree(object);
    }
}

void ReleasePixels(GpImage* image) noexcept {
    if (!image->pixels) return;
    switch (image->storage) {
    case GpImage::Storage::Stb: stbi_image_free(image->pixels); break;
    case GpImage::Storage::Heap: std::free(image->pixels); break;
    case GpImage::Storage::Mapped: ::munmap(image->pixels, image->mappedBytes); break;
    }
    image->pixels = nullptr;
}

// Zeroed memory for a raster. A mapping is aligned to a huge page so that the
// kernel can back it with huge pages from the first touch on.
bool AllocateZeroedPixels(GpImage* image, std::size_t bytes) noexcept {
    if (bytes < kMapThreshold) {
        image->pixels = static_cast<ARGB*>(std::calloc(bytes, 1));
        image->storage = GpImage::Storage::Heap;
        return image->pixels != nullptr;
    }
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (length < bytes || length > std::numeric_limits<std::size_t>::max() - kHugePage) return false;
    const std::size_t reserved = length + kHugePage;
    void* region = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t head = aligned - start;
    const std::size_t tail = reserved - head - length;
    if (head) ::munmap(region, head);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: failure is harmless
#endif
    image->pixels = reinterpret_cast<ARGB*>(aligned);
    image->storage = GpImage::Storage::Mapped;
    image->mappedBytes = length;
    return true;
}

// Paths on this platform are bytes; wide paths are taken as Unicode and
// encoded in UTF-8, but for the escaped bytes of FileName.h. Fails (without throwing) on an invalid code point or when
// memory runs out.
bool WideToUtf8(const WCHAR* wide, std::string& out) noexcept {
    try {
        out.clear();
        for (const WCHAR* p = wide; *p != 0; ++p) {
            auto code = static_cast<std::uint32_t>(*p);
            if constexpr (sizeof(WCHAR) == 2) {
                if (code >= 0xD800 && code < 0xDC00) {
                    const auto low = static_cast<std::uint32_t>(p[1]);
                    if (low < 0xDC00 || low >= 0xE000) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++p;
                }
            }
            // A lone low surrogate from U+DC80 carries a byte of a name that
            // is not valid UTF-8 (see FileName.h): it goes back as that byte.
            if (code >= 0xDC80 && code < 0xDD00) {
                out += char(code - 0xDC00);
                continue;
            }
            if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return false;
            if (code < 0x80) {
                out += char(code);
            } else if (code < 0x800) {
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += char(0xE0 | (code >> 12));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            } else {
                out += char(0xF0 | (code >> 18));
                out += char(0x80 | ((code >> 12) & 0x3F));
                out += char(0x80 | ((code >> 6) & 0x3F));
                out += char(0x80 | (code & 0x3F));
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

Status StatusFromErrno(int error) noexcept {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return AccessDenied;
    case ENOMEM: return OutOfMemory;
    default: return Win32Error;
    }
}

class FileBytes {
public:
    FileBytes() noexcept = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { std::free(data_); }

    Status Read(const char* path) noexcept {
        // Non-blocking, so that a FIFO at the path cannot hang us before it is refused.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return StatusFromErrno(errno);
        const Status status = ReadOpen(fd);
        ::close(fd);
        return status;
    }

    const unsigned char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    Status ReadOpen(int fd) noexcept {
        struct stat info {};
        if (::fstat(fd, &info) != 0) return StatusFromErrno(errno);
        if (S_ISDIR(info.st_mode)) return AccessDenied;
        if (!S_ISREG(info.st_mode)) return InvalidParameter;
        if (info.st_size <= 0) return UnknownImageFormat;
        if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) return OutOfMemory;
        const auto expected = static_cast<std::size_t>(info.st_size);
        data_ = static_cast<unsigned char*>(std::malloc(expected));
        if (!data_) return OutOfMemory;
        while (size_ < expected) {
            const ssize_t got = ::read(fd, data_ + size_, expected - size_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return StatusFromErrno(errno);
            if (got == 0) break;  // the file shrank since fstat: decode what is there
            size_ += static_cast<std::size_t>(got);
        }
        return Ok;
    }

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

std::uint32_t Le16(const unsigned char* p) noexcept { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t Le32(const unsigned char* p) noexcept { return Le16(p) | (Le16(p + 2) << 16); }

// stb reads missing pixel data of an uncompressed BMP as zeros instead of
// failing, so a cut-off file would decode into a partly black picture.
bool BmpPixelDataPresent(const unsigned char* data, std::size_t size) noexcept {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return true;  // not a BMP: stb's own checks apply
    if (size < 26) return false;
    const std::uint32_t offset = Le32(data + 10);
    const std::uint32_t headerSize = Le32(data + 14);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    if (headerSize == 12) {
        width = Le16(data + 18);
        height = Le16(data + 20);
        bitsPerPixel = Le16(data + 24);
    } else {
        if (size < 34) return false;
        const auto signedWidth = static_cast<std::int32_t>(Le32(data + 18));
        const auto signedHeight = static_cast<std::int32_t>(Le32(data + 22));
        width = signedWidth < 0 ? 0 - std::uint64_t(std::int64_t{signedWidth}) : std::uint64_t(signedWidth);
        height = signedHeight < 0 ? 0 - std::uint64_t(std::int64_t{signedHeight}) : std::uint64_t(signedHeight);
        bitsPerPixel = Le16(data + 28);
        const std::uint32_t compression = Le32(data + 30);
        if (compression != 0 && compression != 3) return true;  // stb refuses these itself
    }
    const std::uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return std::uint64_t{offset} + rowBytes * height <= size;
}

// The size stb reports for a picture; a top-down BMP reports a negative height.
bool AcceptableSize(std::int64_t width, std::int64_t height) noexcept {
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0) return false;
    if (width > kMaxSide || height > kMaxSide) return false;
    return std::uint64_t(width) * std::uint64_t(height) * 4 <= kMaxPixelBytes;
}

Status Decode(const FileBytes& file, GpImage* image) noexcept {
    const int length = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(file.data(), length, &width, &height, &channels)) return UnknownImageFormat;
    if (!AcceptableSize(width, height)) return OutOfMemory;
    if (!BmpPixelDataPresent(file.data(), file.size())) return UnknownImageFormat;

    // The flip setting is process-wide in stb; pin it for this thread.
    stbi_set_flip_vertically_on_load_thread(0);
    unsigned char* rgba = stbi_load_from_memory(file.data(), length, &width, &height, &channels, 4);
    if (!rgba) return UnknownImageFormat;
    if (!AcceptableSize(width, height) || height < 0) {
        stbi_image_free(rgba);
        return OutOfMemory;
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = rgba + 4 * i;
        const ARGB argb = (ARGB{p[3]} << 24) | (ARGB{p[0]} << 16) | (ARGB{p[1]} << 8) | ARGB{p[2]};
        std::memcpy(rgba + 4 * i, &argb, sizeof argb);
    }
    image->width = UINT(width);
    image->height = UINT(height);
    image->pixels = reinterpret_cast<ARGB*>(rgba);
    image->storage = GpImage::Storage::Stb;
    return Ok;
}

bool UsableScale(REAL s) noexcept { return std::isfinite(s) && s > 0.0f; }

// Which source index covers the target pixel whose centre is at `centre`, if
// any: the picture spans [offset·s, (offset + extent)·s) on the target.
struct Span {
    float begin;
    float end;
    double first;  // offset, exactly
    double last;   // offset + extent - 1, exactly
};

Span MakeSpan(INT offset, UINT extent, REAL s) noexcept {
    const double first = offset;
    const double past = first + double(extent);
    return {float(first) * s, float(past) * s, first, past - 1.0};
}

bool Covers(const Span& span, float centre) noexcept { return centre >= span.begin && centre < span.end; }

std::size_t SourceIndex(const Span& span, float centre, REAL s) noexcept {
    const double q = std::floor(centre / s);
    if (!(q > span.first)) return 0;
    if (q >= span.last) return std::size_t(span.last - span.first);
    return std::size_t(q - span.first);
}

}  // namespace

namespace DllExports {

void* GdipAlloc(std::size_t size) noexcept {
    if (size > std::size_t(std::numeric_limits<std::ptrdiff_t>::max())) return nullptr;
    return std::malloc(size);
}

void GdipFree(void* ptr) noexcept { std::free(ptr); }

Status GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) noexcept {
    if (!filename || !bitmap) return InvalidParameter;
    std::string path;
    if (!WideToUtf8(filename, path)) return InvalidParameter;
    FileBytes file;
    if (const Status status = file.Read(path.c_str()); status != Ok) return status;
    GpImage* image = AllocObject<GpImage>();
    if (!image) return OutOfMemory;
    if (const Status status = Decode(file, image); status != Ok) {
        FreeObject(image);
        return status;
    }
    *bitmap = image;
    return Ok;
}

Status GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                 GpBitmap** bitmap) noexcept {
    // Only the form that makes a fresh, zeroed raster is supported.
    if (!bitmap || width <= 0 || height <= 0 || stride != 0 || scan0 != nullptr || format != PixelFormat32bppARGB)
        return InvalidParameter;
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(ARGB);
    if (bytes > std::uint64_t(std::numeric_limits<std::ptrdiff_t>::max())) return OutOfMemory;
    GpImage* image = AllocObject<GpImage>();
    if (!image) return OutOfMemory;
    if (!AllocateZeroedPixels(image, std::size_t(bytes))) {
        FreeObject(image);
        return OutOfMemory;
    }
    image->width = UINT(width);
    image->height = UINT(height);
    *bitmap = image;
    return Ok;
}

Status GdipGetImageWidth(GpImage* image, UINT* width) noexcept {
    if (!image || !width) return InvalidParameter;
    *width = image->width;
    return Ok;
}

Status GdipGetImageHeight(GpImage* image, UINT* height) noexcept {
    if (!image || !height) return InvalidParameter;
    *height = image->height;
    return Ok;
}

Status GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) noexcept {
    if (!image || !graphics) return InvalidParameter;
    GpGraphics* context = AllocObject<GpGraphics>();
    if (!context) return OutOfMemory;
    context->target = image;
    *graphics = context;
    return Ok;
}

Status GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) noexcept {
    // Only positive scales are supported: the mapping below assumes no mirroring.
    if (!graphics || (order != MatrixOrderPrepend && order != MatrixOrderAppend)) return InvalidParameter;
    if (!UsableScale(sx) || !UsableScale(sy)) return InvalidParameter;
    const REAL newX = graphics->sx * sx;
    const REAL newY = graphics->sy * sy;
    if (!UsableScale(newX) || !UsableScale(newY)) return ValueOverflow;
    graphics->sx = newX;
    graphics->sy = newY;
    return Ok;
}

Status GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y) noexcept {
    if (!graphics || !image) return InvalidParameter;
    GpImage* target = graphics->target;
    if (image == target) return ObjectBusy;  // rows would be read after being overwritten
    if (image->width == 0 || image->height == 0) return Ok;

    const REAL sx = graphics->sx;
    const REAL sy = graphics->sy;
    const Span across = MakeSpan(x, image->width, sx);
    const Span down = MakeSpan(y, image->height, sy);

    // The covered target columns form one run, since centres grow with the column.
    std::size_t firstColumn = 0;
    while (firstColumn < target->width && !Covers(across, float(firstColumn) + 0.5f)) ++firstColumn;
    std::size_t endColumn = firstColumn;
    while (endColumn < target->width && Covers(across, float(endColumn) + 0.5f)) ++endColumn;
    const std::size_t columns = endColumn - firstColumn;
    if (columns == 0) return Ok;

    auto* sourceColumn = static_cast<std::uint32_t*>(GdipAlloc(columns * sizeof(std::uint32_t)));
    if (!sourceColumn) return OutOfMemory;
    for (std::size_t i = 0; i < columns; ++i)
        sourceColumn[i] = std::uint32_t(SourceIndex(across, float(firstColumn + i) + 0.5f, sx));

    const std::size_t targetWidth = target->width;
    const std::size_t sourceWidth = image->width;
    std::size_t previousSourceRow = SIZE_MAX;
    ARGB* previousRow = nullptr;
    for (std::size_t row = 0; row < target->height; ++row) {
        const float centre = float(row) + 0.5f;
        if (!Covers(down, centre)) {
            if (previousRow) break;  // past the covered run of rows
            continue;
        }
        const std::size_t sourceRow = SourceIndex(down, centre, sy);
        ARGB* out = target->pixels + row * targetWidth + firstColumn;
        if (sourceRow == previousSourceRow) {
            std::memcpy(out, previousRow, columns * sizeof(ARGB));
        } else {
            const ARGB* in = image->pixels + sourceRow * sourceWidth;
            for (std::size_t i = 0; i < columns; ++i) out[i] = in[sourceColumn[i]];
        }
        previousSourceRow = sourceRow;
        previousRow = out;
    }
    GdipFree(sourceColumn);
    return Ok;
}

Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height) noexcept {
    if (!graphics || !image) return InvalidParameter;
    if (width <= 0 || height <= 0) return InvalidParameter;
    // The picture at its own pixel size: exactly the plain draw.
    if (UINT(width) == image->width && UINT(height) == image->height) return GdipDrawImageI(graphics, image, x, y);
    if (x != 0 || y != 0 || image->width == 0 || image->height == 0) return NotImplemented;
    // Any other size at the origin is one more scale of the picture.
    const REAL sx = graphics->sx, sy = graphics->sy;
    const Status scaled = GdipScaleWorldTransform(graphics, REAL(width) / REAL(image->width),
                                                  REAL(height) / REAL(image->height), MatrixOrderPrepend);
    const Status status = scaled == Ok ? GdipDrawImageI(graphics, image, 0, 0) : scaled;
    graphics->sx = sx;
    graphics->sy = sy;
    return status;
}

Status GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) noexcept {
    if (!graphics || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    return Ok;
}

Status GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode) noexcept {
    if (!graphics || mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return InvalidParameter;
    return Ok;
}

Status GdipDeleteGraphics(GpGraphics* graphics) noexcept {
    if (!graphics) return InvalidParameter;
    FreeObject(graphics);
    return Ok;
}

Status GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) noexcept {
    if (!bitmap || !color) return InvalidParameter;
    // Negative coordinates wrap to huge unsigned values and fail the same test.
    if (UINT(x) >= bitmap->width || UINT(y) >= bitmap->height) return InvalidParameter;
    *color = bitmap->pixels[std::size_t(UINT(y)) * bitmap->width + UINT(x)];
    return Ok;
}

Status GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                          BitmapData* lockedBitmapData) noexcept {
    if (!bitmap || !lockedBitmapData || format != PixelFormat32bppARGB) return InvalidParameter;
    if ((flags & (ImageLockModeRead | ImageLockModeWrite)) == 0 || (flags & ImageLockModeUserInputBuf) != 0)
        return InvalidParameter;
    const Rect whole(0, 0, INT(bitmap->width), INT(bitmap->height));
    const Rect area = rect ? *rect : whole;
    if (area.X < 0 || area.Y < 0 || area.Width <= 0 || area.Height <= 0 ||
        std::int64_t{area.X} + area.Width > std::int64_t{bitmap->width} ||
        std::int64_t{area.Y} + area.Height > std::int64_t{bitmap->height})
        return InvalidParameter;
    if (bitmap->locked) return WrongState;
    // The pixels are kept in this very format, so the lock hands them out in place.
    bitmap->locked = true;
    lockedBitmapData->Width = UINT(area.Width);
    lockedBitmapData->Height = UINT(area.Height);
    lockedBitmapData->Stride = INT(bitmap->width * sizeof(ARGB));
    lockedBitmapData->PixelFormat = PixelFormat32bppARGB;
    lockedBitmapData->Scan0 = bitmap->pixels + std::size_t(area.Y) * bitmap->width + std::size_t(area.X);
    lockedBitmapData->Reserved = 0;
    return Ok;
}

Status GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData) noexcept {
    if (!bitmap || !lockedBitmapData) return InvalidParameter;
    if (!bitmap->locked) return WrongState;
    bitmap->locked = false;
    return Ok;
}

Status GdipDisposeImage(GpImage* image) noexcept {
    if (!image) return InvalidParameter;
    ReleasePixels(image);
    FreeObject(image);
    return Ok;
}

}  // namespace DllExports

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) noexcept {
    // Nothing to set up: every call works with or without startup.
    if (!token || !input) return InvalidParameter;
    *token = 1;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) noexcept {}

// Wrappers, with GDI+'s status bookkeeping: a failure is remembered until
// GetLastStatus reads it.

Image::~Image() {
    if (nativeImage) GdipDisposeImage(nativeImage);
}

UINT Image::GetWidth() {
    UINT width = 0;
    SetStatus(GdipGetImageWidth(nativeImage, &width));
    return width;
}

UINT Image::GetHeight() {
    UINT height = 0;
    SetStatus(GdipGetImageHeight(nativeImage, &height));
    return height;
}

Status Image::GetLastStatus() {
    const Status status = lastResult;
    lastResult = Ok;
    return status;
}

Status Image::SetStatus(Status status) {
    if (status != Ok) lastResult = status;
    return status;
}

Bitmap::Bitmap(const WCHAR* filename, BOOL) {
    GpBitmap* bitmap = nullptr;
    lastResult = GdipCreateBitmapFromFile(filename, &bitmap);
    nativeImage = bitmap;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    GpBitmap* bitmap = nullptr;
    lastResult = GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap);
    nativeImage = bitmap;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
    if (!color) return SetStatus(InvalidParameter);
    ARGB argb = 0;
    const Status status = SetStatus(GdipBitmapGetPixel(nativeImage, x, y, &argb));
    if (status == Ok) color->SetValue(argb);
    return status;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData) {
    return SetStatus(GdipBitmapLockBits(nativeImage, rect, flags, format, lockedBitmapData));
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData) {
    return SetStatus(GdipBitmapUnlockBits(nativeImage, lockedBitmapData));
}

Graphics::Graphics(Image* image) {
    GpGraphics* graphics = nullptr;
    lastResult = GdipGetImageGraphicsContext(image ? image->nativeImage : nullptr, &graphics);
    nativeGraphics = graphics;
}

Graphics::~Graphics() {
    if (nativeGraphics) GdipDeleteGraphics(nativeGraphics);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
    const Status status = GdipScaleWorldTransform(nativeGraphics, sx, sy, order);
    if (status != Ok) lastResult = status;
    return status;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
    const Status status = GdipDrawImageI(nativeGraphics, image ? image->nativeImage : nullptr, x, y);
    if (status != Ok) lastResult = status;
    return status;
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    const Status status =
        GdipDrawImageRectI(nativeGraphics, image ? image->nativeImage : nullptr, x, y, width, height);
    if (status != Ok) lastResult = status;
    return status;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
    const Status status = GdipSetInterpolationMode(nativeGraphics, mode);
    if (status != Ok) lastResult = status;
    return status;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
    const Status status = GdipSetPixelOffsetMode(nativeGraphics, mode);
    if (status != Ok) lastResult = status;
    return status;
}

Status Graphics::GetLastStatus() {
    const Status status = lastResult;
    lastResult = Ok;
    return status;
}

}  // namespace Gdiplus
