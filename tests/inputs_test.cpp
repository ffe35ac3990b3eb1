// Every reader of an input file on the same bad inputs: the programs' bounded
// read (tarvex-sim's scenario, fendrake-mask's zones file and check's header),
// the mask load that check, trace and the plug-in share, and our image layer's
// read by file name. One open and one fill lie under all of them, so a fault
// there shows in every column; each keeps its own words.

#include "FileInMemory.h"
#include "FileRead.h"
#include "GdiPlus.h"
#include "ImageLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fendrake::test::TempDir;

constexpr int kSimError = 1;
constexpr int kToolError = 2;

using Ran = fendrake::test::ProgramRun;
using fendrake::test::RunProgram;

struct BadInput {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
    std::string reason;           // the programs' read: after "cannot read ... file NAME: "
    std::string maskReason;       // check and trace: after "NAME: "
    Gdiplus::Status layerStatus;  // a picture made from the file's name
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Larger than every limit (the pictures' 513 MiB and the text inputs' 4 MiB)
// without taking the disk: holes only.
fs::path OverEveryLimit(const fs::path& folder) {
    const fs::path file = folder / "input";
    std::ofstream(file, std::ios::binary).put('\0');
    fs::resize_file(file, fendrake::image::kMaxPictureFileBytes + 1);
    return file;
}

const BadInput kBadInputs[] = {
    {"Folder", [](const fs::path& folder) { return folder; }, "it is a folder", "cannot be read: it is a folder",
     Gdiplus::AccessDenied},
    {"Fifo",
     [](const fs::path& folder) {
         const fs::path fifo = folder / "input";
         if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make a FIFO";
         return fifo;
     },
     "it is not a regular file but a FIFO", "cannot be read: it is not a regular file but a FIFO",
     Gdiplus::InvalidParameter},
    {"Missing", [](const fs::path& folder) { return folder / "input"; }, "no such file or no permission",
     "cannot be read: no such file or no permission", Gdiplus::FileNotFound},
    // The programs' read refuses it by its size alone; check reads its head,
    // then neither the mask load nor the layer reads the rest.
    {"OverEveryLimit", OverEveryLimit,
     "it is " + std::to_string(fendrake::image::kMaxPictureFileBytes + 1) +
         " bytes, more than the limit of 4 MiB (4194304 bytes)",
     "this platform's image facility (the plug-in's decoder) cannot decode it: too large for it, or out of memory; "
     "the file is not a BMP, PNG, GIF or JPEG picture",
     Gdiplus::OutOfMemory},
};

class BadInputFile : public testing::TestWithParam<BadInput> {
protected:
    TempDir folder, outputs, scratch;
};

TEST_P(BadInputFile, IsRefusedAlikeByEveryReader) {
    const BadInput& c = GetParam();
    const fs::path file = c.make(folder.path());
    const std::string name = file.string();

    const Ran sim = RunProgram({TARVEX_SIM_PATH, "run", name}, scratch.path());
    EXPECT_EQ(sim.exitCode, kSimError) << sim.err;
    EXPECT_EQ(sim.err, "tarvex-sim: error: cannot read scenario file " + name + ": " + c.reason + "\n");

    const Ran build = RunProgram({FENDRAKE_MASK_TOOL_PATH, "build", name, "-o", (outputs.path() / "mask.bmp").string()},
                                 scratch.path());
    EXPECT_EQ(build.exitCode, kToolError) << build.err;
    EXPECT_NE(build.err.find("cannot read zones file " + name + ": " + c.reason + "\n"), std::string::npos)
        << build.err;

    const Ran check = RunProgram({FENDRAKE_MASK_TOOL_PATH, "check", name}, scratch.path());
    EXPECT_EQ(check.exitCode, kToolError) << check.err;
    EXPECT_EQ(check.err, "fendrake-mask: " + name + ": " + c.maskReason + "\n");

    const Ran trace = RunProgram(
        {FENDRAKE_MASK_TOOL_PATH, "trace", name, "-o", (outputs.path() / "zones.json").string()}, scratch.path());
    EXPECT_EQ(trace.exitCode, kToolError) << trace.err;
    EXPECT_NE(trace.err.find(name + ": " + c.maskReason + "\n"), std::string::npos) << trace.err;
    EXPECT_TRUE(fs::is_empty(outputs.path())) << "nothing is written";

    Gdiplus::GpBitmap* bitmap = nullptr;
    EXPECT_EQ(Gdiplus::DllExports::GdipCreateBitmapFromFile(file.wstring().c_str(), &bitmap), c.layerStatus);
    EXPECT_EQ(bitmap, nullptr);

    fendrake::image::FileInMemory bytes;
    EXPECT_FALSE(bytes.Read(file));
    EXPECT_EQ(bytes.size(), 0u);
    EXPECT_FALSE(fendrake::image::ReadInChunks(file, fendrake::image::kReadPiece,
                                               [](const unsigned char*, std::size_t) { return true; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputFile, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A file of the system's that says it is empty when it is opened and then
// gives its text, as a file that grows while it is read does: the size at
// opening never lets the whole read past its limit.
constexpr const char* kGrowingFile = "/proc/self/status";
constexpr std::uintmax_t kSmallLimit = 16;

TEST(InputFileGrowing, PastTheLimitWhileReadIsRefused) {
    try {
        fendrake::program::ReadRegularFile(kGrowingFile, kSmallLimit, fendrake::program::ReadMode::Whole);
        ADD_FAILURE() << "read whole";
    } catch (const fendrake::program::FileReadError& e) {
        EXPECT_STREQ(e.what(), "it holds more than 16 bytes, more than the limit of 16 bytes");
    }
}

TEST(InputFileGrowing, GivesItsHeadUpToTheLimit) {
    const fendrake::program::FileContent head =
        fendrake::program::ReadRegularFile(kGrowingFile, kSmallLimit, fendrake::program::ReadMode::Head);
    EXPECT_EQ(head.bytes.size(), kSmallLimit);
    EXPECT_EQ(head.bytes.rfind("Name:", 0), 0u) << head.bytes;
    EXPECT_EQ(head.size, 0u) << "its size when it was opened";
}

}  // namespace
