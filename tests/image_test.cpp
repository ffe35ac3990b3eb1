/*
 * Checks a GDI+ style bitmap layer by comparing the pixels and status codes it returns with known
 * ones. A colour function of x and y fills a picture, the BMP helpers store it in a per-test
 * folder or as bytes, and the same function then supplies the values expected after decoding.
 * Broken files and refused raster sizes go through both the flat call and the class, which must
 * report the same status. Other tests cover blank rasters, coordinates outside them, allocation
 * and start-up. Sentinel values show whether a failed call wrote to its output.
 */
#include "Bmp.h"
#include "GdiPlusLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fendrake::test::BmpPicture;
using Gdiplus::ARGB;

// The sides differ so that swapped axes show. At four bytes a pixel such a raster holds 20,971,520
// pixels, or 80 MiB.
constexpr int kRasterWidth = 4096;
constexpr int kRasterHeight = 5120;

// Parameterised tests are named after their case.
template <class Case>
requires requires(const Case& c) { std::string(c.name); }
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// case structs. Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A Bitmap whose pixels the tests can compare in bulk. The reads go through
// the flat call, which keeps whole-raster checks quick in unoptimised builds.
class Picture : public Gdiplus::Bitmap {
public:
    using Bitmap::Bitmap;

    Gdiplus::GpBitmap* Native() const { return nativeImage; }

    // Takes a callable that maps x and y to the wanted ARGB. All mismatches are counted but only
    // the first is described, which keeps the message short on a large raster. A picture of size 0
    // by 0 has nothing to compare and so succeeds; check its status and size separately.
    template <class Expected>
    ::testing::AssertionResult Matches(Expected expected) {
        const int width = int(GetWidth());
        const int height = int(GetHeight());
        std::size_t mismatches = 0;
        std::ostringstream first;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A value set before each read, so a failed call that stores nothing cannot pass
                // on the previous pixel's colour.
                ARGB actual = 0xDEADBEEF;
                const Gdiplus::Status status = Gdiplus::GdipBitmapGetPixel(Native(), x, y, &actual);
                const ARGB wanted = expected(x, y);
                // The increment sits behind the && and so runs for mismatches only; its old value
                // is 0 just once, which selects the first one for the message.
                if ((status != Gdiplus::Ok || actual != wanted) && mismatches++ == 0)
                    first << std::hex << actual << " instead of " << wanted << std::dec << " at " << x << "," << y;
            }
        }
        if (mismatches == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mismatches << " pixels differ, first " << first.str();
    }
};

// A fresh folder per test, removed afterwards.
class ImageFiles : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters in place, hence the writable string that is copied to
    // folder_ only afterwards. If it fails, the assertion ends SetUp and GoogleTest skips the test
    // body.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fendrake-image-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override {
        // The overload with an error code does not throw for file system errors, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path Path(const std::string& name) const { return folder_ / name; }
    // The folder's own name is ASCII, so only the file name needs converting.
    std::wstring WidePath(const wchar_t* name) const { return folder_.wstring() + L"/" + name; }

    // A file that cannot be decoded still yields an object; the failure is read from
    // GetLastStatus, not from a null pointer.
    static std::unique_ptr<Picture> Load(const fs::path& path) {
        return std::unique_ptr<Picture>(new Picture(path.wstring().c_str()));
    }

private:
    fs::path folder_;
};

// Distinct colours, alpha included, so that a misplaced pixel shows.
ARGB Distinct(int x, int y) { return 0x80000000u | (ARGB(y) << 12) | ARGB(x); }

// Stores rows one after another with row 0 at the top, whatever row order the file gets later. In
// a picture 5 wide, pixel (3, 2) lands at index 2 * 5 + 3 = 13.
BmpPicture MakePicture(int width, int height, ARGB (*colour)(int, int)) {
    BmpPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour(x, y);
    return picture;
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeCase {
    const char* name;
    int bitsPerPixel;
    // Changes only the order of the rows in the file; the expected pixels stay the same.
    bool topDown;
    int width;
    int height;
    const char* fileName;  // UTF-8
    // Must spell the same name as fileName, since the file is written under one and opened under
    // the other.
    const wchar_t* wideName;
};

// For example, (1, 2) gives alpha 59, red 53, green 127 and blue 1 ^ 58 = 59, so 0x3B357F3B, and
// the decoded pixel is expected to be 0xFF357F3B.
ARGB DecodeColour(int x, int y) {
    // Every channel varies; alpha is 0 at the origin, which a BMP reads as 255,
    // as GDI+ takes a BMP's pixels as opaque.
    return (ARGB((x * 37 + y * 11) & 0xFF) << 24) | (ARGB(x * 50 + 3) << 16) | (ARGB(y * 60 + 7) << 8) |
           ARGB(x ^ (y * 29));
}

// BMP rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and become
// 16, while 32-bit rows need no padding.
const DecodeCase kDecodeCases[] = {
    // An odd width of a 24-bit picture needs row padding.
    {"Rgb24BottomUp", 24, false, 5, 3, "rgb24.bmp", L"rgb24.bmp"},
    {"Rgb24TopDown", 24, true, 5, 3, "rgb24td.bmp", L"rgb24td.bmp"},
    {"Argb32BottomUp", 32, false, 4, 3, "argb32.bmp", L"argb32.bmp"},
    {"Argb32TopDown", 32, true, 3, 4, "argb32td.bmp", L"argb32td.bmp"},
    {"NonAsciiPath", 24, false, 2, 2, "karte-\xC3\xA4-\xE6\xBC\xA2-\xF0\x9F\x98\x80.bmp",
     L"karte-\u00E4-\u6F22-\U0001F600.bmp"},
};

// ImageFiles already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Decode : public ImageFiles, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decode, KeepsEveryPixelWithRowZeroAtTheTop) {
    const DecodeCase& c = GetParam();
    const BmpPicture picture = MakePicture(c.width, c.height, DecodeColour);
    fendrake::test::WriteBmp(Path(c.fileName), picture, {.bitsPerPixel = c.bitsPerPixel, .topDown = c.topDown});

    // Opens by the wide name what was written by the UTF-8 name, so the non-ASCII case also checks
    // the conversion of the path.
    const std::unique_ptr<Picture> bitmap(new Picture(WidePath(c.wideName).c_str()));
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
    ASSERT_EQ(bitmap->GetWidth(), Gdiplus::UINT(c.width));
    ASSERT_EQ(bitmap->GetHeight(), Gdiplus::UINT(c.height));
    const ARGB opaque = 0xFF000000u;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            Gdiplus::Color colour;
            ASSERT_EQ(bitmap->GetPixel(x, y, &colour), Gdiplus::Ok);
            EXPECT_EQ(colour.GetValue(), DecodeColour(x, y) | opaque) << "at " << x << "," << y;
        }
    }
}

// The last argument names each test after its case, so names within a table must be unique and use
// only characters GoogleTest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Bmp, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock with the caller's buffer: the pixels GetPixel reads, written into
// the caller's rows, for a picture decoded from its file and for one decoded
// from bytes in memory (which writes them straight from the bytes).
struct CallersBufferCase {
    const char* name;
    int bitsPerPixel;
    bool fromMemory;
    Gdiplus::Rect area;  // width 0: the whole picture
};

// The partial area covers columns 2 to 4 and rows 1 to 4 of a picture 7 by 6. It touches no edge,
// so a dropped offset or a wrong row length shows.
const CallersBufferCase kCallersBufferCases[] = {
    {"FromFileWhole", 24, false, {}},
    {"FromMemoryWhole", 24, true, {}},
    {"FromMemoryWhole32", 32, true, {}},
    {"FromMemoryPart", 24, true, {2, 1, 3, 4}},
};

class CallersBuffer : public ImageFiles, public ::testing::WithParamInterface<CallersBufferCase> {};

TEST_P(CallersBuffer, HoldsThePixelsGetPixelReads) {
    const CallersBufferCase& c = GetParam();
    const BmpPicture picture = MakePicture(7, 6, DecodeColour);
    // Declared before the bitmap and therefore destroyed after it: a picture decoded from memory
    // may still read these bytes when it is locked.
    const std::vector<std::uint8_t> bytes = fendrake::test::EncodeBmp(picture, {.bitsPerPixel = c.bitsPerPixel});
    fendrake::test::WriteBmp(Path("p.bmp"), picture, {.bitsPerPixel = c.bitsPerPixel});
    const std::unique_ptr<Picture> bitmap(c.fromMemory ? new Picture(bytes.data(), bytes.size())
                                                       : new Picture(Path("p.bmp").wstring().c_str()));
    ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
    const Gdiplus::Rect area = c.area.Width != 0 ? c.area : Gdiplus::Rect(0, 0, 7, 6);
    // Leaves two spare pixels at the end of each row for the whole picture and six for the partial
    // area.
    constexpr int kStride = 9;  // pixels a row of the caller's, more than the picture's
    // The fill value marks pixels the lock has not written, so that writes past the area's width
    // can be detected.
    std::vector<ARGB> rows(std::size_t(kStride) * std::size_t(area.Height), 0x12345678u);
    Gdiplus::BitmapData data{};
    // With the user buffer flag the caller supplies Stride and Scan0 before LockBits. Stride
    // counts bytes, here 9 * 4 = 36.
    data.Stride = kStride * int(sizeof(ARGB));
    data.Scan0 = rows.data();
    ASSERT_EQ(bitmap->LockBits(&area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                               PixelFormat32bppARGB, &data),
              Gdiplus::Ok);
    ASSERT_EQ(bitmap->UnlockBits(&data), Gdiplus::Ok);
    for (int y = 0; y < area.Height; ++y)
        for (int x = 0; x < kStride; ++x) {
            // Coordinates in the buffer are relative to the area: with the partial area, (1, 2)
            // must hold the picture's pixel (3, 3). Past the area's width the fill value must
            // remain.
            const ARGB wanted = x < area.Width ? DecodeColour(area.X + x, area.Y + y) | 0xFF000000u : 0x12345678u;
            EXPECT_EQ(rows[std::size_t(y * kStride + x)], wanted) << "at " << x << "," << y;
        }
    // The bottom right pixel is read after unlocking to check that the lock left the picture
    // readable.
    Gdiplus::Color colour;
    ASSERT_EQ(bitmap->GetPixel(6, 5, &colour), Gdiplus::Ok);
    EXPECT_EQ(colour.GetValue(), DecodeColour(6, 5) | 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(Bmp, CallersBuffer, ::testing::ValuesIn(kCallersBufferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Files that must be refused

struct BrokenCase {
    const char* name;
    const char* fileName;  // inside the test's folder
    // Creates whatever should be at the path, and does nothing where the file is meant to be
    // missing.
    void (*make)(const fs::path& path);
    // Empty means that any status other than Ok will do.
    std::optional<Gdiplus::Status> status;  // when a specific status is due
};

// Built on first use and then shared by the cases that cut a file short.
const BmpPicture& SmallPicture() {
    static const BmpPicture picture = MakePicture(16, 16, Distinct);
    return picture;
}

// Binary mode keeps the text byte for byte, and the temporary stream closes at the end of the
// statement, so the file is complete before it is opened for reading.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The claimed sizes probe different limits. 16384 by 4097 pixels at four bytes each is 268,500,992
// bytes, one row of 64 KiB more than 256 MiB, although neither side is extreme.
const BrokenCase kBrokenCases[] = {
    {"Missing", "mask.bmp", [](const fs::path&) {}, Gdiplus::FileNotFound},
    {"MissingFolder", "nowhere/mask.bmp", [](const fs::path&) {}, Gdiplus::FileNotFound},
    {"Directory", "mask.bmp", [](const fs::path& path) { fs::create_directory(path); }, std::nullopt},
    {"Empty", "mask.bmp", [](const fs::path& path) { WriteText(path, ""); }, std::nullopt},
    {"NotAPicture", "mask.bmp", [](const fs::path& path) { WriteText(path, "mask: none\n"); }, std::nullopt},
    {"CutInHeader", "mask.bmp",
     [](const fs::path& path) { fendrake::test::WriteTruncatedBmp(path, SmallPicture(), 30); }, std::nullopt},
    {"CutInPixels", "mask.bmp",
     [](const fs::path& path) {
         const std::size_t size = fendrake::test::EncodeBmp(SmallPicture()).size();
         fendrake::test::WriteTruncatedBmp(path, SmallPicture(), size / 2);
     },
     std::nullopt},
    {"LastRowShort", "mask.bmp",
     [](const fs::path& path) {
         // Measured with the same options as the write below, so that exactly one byte is cut.
         // Rows of 32-bit pixels have no padding, so that byte belongs to a pixel.
         const std::size_t size = fendrake::test::EncodeBmp(SmallPicture(), {.bitsPerPixel = 32}).size();
         fendrake::test::WriteTruncatedBmp(path, SmallPicture(), size - 1, {.bitsPerPixel = 32});
     },
     std::nullopt},
    {"Claims100000Square", "mask.bmp",
     [](const fs::path& path) { fendrake::test::WriteBmpClaimingSize(path, 100000, 100000); }, std::nullopt},
    // Complete, so that only its width can get it refused.
    {"WiderThanMaxSide", "mask.bmp",
     [](const fs::path& path) {
         fendrake::test::WriteBmp(path,
                                  MakePicture(int(Gdiplus::kMaxSide) + 1, 1, [](int, int) { return ARGB{0xFF}; }));
     },
     std::nullopt},
    // Within the side limit, but 1 GiB of pixels.
    {"ClaimsOverPixelBytes", "mask.bmp",
     [](const fs::path& path) { fendrake::test::WriteBmpClaimingSize(path, 16384, 16384, {.bitsPerPixel = 32}); },
     std::nullopt},
    {"ClaimsOverPixelBytesTopDown", "mask.bmp",
     [](const fs::path& path) { fendrake::test::WriteBmpClaimingSize(path, 16384, 4097, {.topDown = true}); },
     std::nullopt},
    {"ClaimsNegativeWidth", "mask.bmp",
     [](const fs::path& path) { fendrake::test::WriteBmpClaimingSize(path, -16, 16); }, std::nullopt},
    {"ClaimsLowestHeight", "mask.bmp",
     [](const fs::path& path) {
         // A negative height marks a top-down BMP, but this one cannot be negated in 32 bits:
         // 2147483648 is one more than the largest value.
         fendrake::test::WriteBmpClaimingSize(path, 16, std::numeric_limits<std::int32_t>::min());
     },
     std::nullopt},
};

class BrokenFile : public ImageFiles, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFile, IsRefusedWithoutAPicture) {
    const BrokenCase& c = GetParam();
    const fs::path path = Path(c.fileName);
    c.make(path);

    // Starts as null so that the check below shows a refused file leaves no handle behind.
    Gdiplus::GpBitmap* native = nullptr;
    const Gdiplus::Status status = Gdiplus::GdipCreateBitmapFromFile(path.wstring().c_str(), &native);
    EXPECT_NE(status, Gdiplus::Ok);
    if (c.status) {
        EXPECT_EQ(status, *c.status);
    }
    EXPECT_EQ(native, nullptr);

    const auto bitmap = Load(path);
    ASSERT_NE(bitmap, nullptr);
    // Compared before GetPixel is called, because a failing GetPixel sets the last status as well.
    EXPECT_EQ(bitmap->GetLastStatus(), status);
    EXPECT_EQ(bitmap->GetWidth(), 0u);
    EXPECT_EQ(bitmap->GetHeight(), 0u);
    Gdiplus::Color colour(0x12345678);
    EXPECT_NE(bitmap->GetPixel(0, 0, &colour), Gdiplus::Ok);
    EXPECT_EQ(colour.GetValue(), 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFile, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rasters

TEST(Raster, StartsWithEveryPixelZero) {
    const std::unique_ptr<Picture> raster(new Picture(kRasterWidth, kRasterHeight));
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(raster->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(raster->GetWidth(), Gdiplus::UINT(kRasterWidth));
    EXPECT_EQ(raster->GetHeight(), Gdiplus::UINT(kRasterHeight));
    // Covers the whole raster, since memory that was not cleared could hold stray values anywhere.
    EXPECT_TRUE(raster->Matches([](int, int) { return 0u; }));
}

struct RefusedRaster {
    const char* name;
    Gdiplus::INT width;
    Gdiplus::INT height;
    Gdiplus::PixelFormat format;
    Gdiplus::Status status;
};

// Used at an ordinary size of 16 by 16, so that only the format can get the raster refused.
constexpr Gdiplus::PixelFormat kPixelFormat24bppRGB = 0x21808;

// INT_MAX squared at four bytes a pixel is 2^64 - 2^34 + 4, which still fits an unsigned 64-bit
// count. A check for wraparound alone would let it through, and with both sides positive the
// status due is OutOfMemory.
const RefusedRaster kRefusedRasters[] = {
    {"ZeroWidth", 0, 16, Gdiplus::PixelFormat32bppARGB, Gdiplus::InvalidParameter},
    {"ZeroHeight", 16, 0, Gdiplus::PixelFormat32bppARGB, Gdiplus::InvalidParameter},
    {"NegativeWidth", -1, 16, Gdiplus::PixelFormat32bppARGB, Gdiplus::InvalidParameter},
    {"LowestHeight", 16, INT_MIN, Gdiplus::PixelFormat32bppARGB, Gdiplus::InvalidParameter},
    {"OtherFormat", 16, 16, kPixelFormat24bppRGB, Gdiplus::InvalidParameter},
    {"BeyondAddressSpace", INT_MAX, INT_MAX, Gdiplus::PixelFormat32bppARGB, Gdiplus::OutOfMemory},
};

class RasterRefused : public ::testing::TestWithParam<RefusedRaster> {};

TEST_P(RasterRefused, LeavesNoRaster) {
    const RefusedRaster& c = GetParam();
    Gdiplus::GpBitmap* native = nullptr;
    // Stride 0 and a null Scan0 pass no pixels in, leaving the layer to provide the memory.
    EXPECT_EQ(Gdiplus::GdipCreateBitmapFromScan0(c.width, c.height, 0, c.format, nullptr, &native), c.status);
    EXPECT_EQ(native, nullptr);

    const std::unique_ptr<Picture> raster(new Picture(c.width, c.height, c.format));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetLastStatus(), c.status);
    EXPECT_EQ(raster->GetWidth(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RasterRefused, ::testing::ValuesIn(kRefusedRasters),
                         [](const auto& info) { return std::string(info.param.name); });

struct Point {
    const char* name;
    int x;
    int y;
};

// The last valid pixel is (4095, 5119). Each coordinate needs its own check: (4096, 0) has the
// linear index 4096, which is also that of (0, 1), so testing the index alone would accept it.
const Point kOutside[] = {
    {"LeftOfRaster", -1, 0},
    {"AboveRaster", 0, -1},
    {"RightOfRaster", kRasterWidth, 0},
    {"BelowRaster", 0, kRasterHeight},
    {"PastCorner", kRasterWidth, kRasterHeight},
    {"LowestX", INT_MIN, 0},
    {"LowestY", 0, INT_MIN},
    {"HighestBoth", INT_MAX, INT_MAX},
    {"WidthAsRow", 0, kRasterWidth + kRasterHeight},
};

class PixelOutside : public ::testing::TestWithParam<Point> {};

TEST_P(PixelOutside, FailsAndLeavesTheValue) {
    const Point& p = GetParam();
    const std::unique_ptr<Picture> raster(new Picture(kRasterWidth, kRasterHeight));
    ASSERT_NE(raster, nullptr);

    // Must come back unchanged, as a failed read may not touch the caller's colour.
    Gdiplus::Color colour(0x12345678);
    EXPECT_EQ(raster->GetPixel(p.x, p.y, &colour), Gdiplus::InvalidParameter);
    EXPECT_EQ(colour.GetValue(), 0x12345678u);
    EXPECT_EQ(raster->GetLastStatus(), Gdiplus::InvalidParameter);
}

INSTANTIATE_TEST_SUITE_P(Coordinates, PixelOutside, ::testing::ValuesIn(kOutside),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Memory and start-up

TEST(GdipAlloc, ReturnsNullForImpossibleSizes) {
    // Adding even a small header to the largest size would wrap around to a tiny one, while 2^62
    // does not wrap and is simply more than can be provided.
    for (const std::size_t size : {std::numeric_limits<std::size_t>::max(), std::size_t{1} << 62}) {
        void* memory = Gdiplus::GdipAlloc(size);
        EXPECT_EQ(memory, nullptr) << size;
        // Gets null whenever the expectation above holds, so this also exercises freeing a null
        // pointer.
        Gdiplus::GdipFree(memory);
    }
}

TEST(Startup, HandsOutATokenAndShutsDown) {
    Gdiplus::ULONG_PTR token = 0;
    const Gdiplus::GdiplusStartupInput input;
    // A failure ends the test here, so GdiplusShutdown is called only with a token from a
    // successful start.
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    EXPECT_NE(token, 0u);
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
