// Finding, decoding and stretching the mask picture, seen through the plug-in's
// log and through the cars it demolishes.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <system_error>
#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <aclapi.h>
#  include <sddl.h>
#endif

using fendrake::test::BmpPicture;
using fendrake::test::Filled;
using fendrake::test::LoadedPlugin;

namespace {

constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kBlack = 0xFF000000;

std::string AttemptLine(const std::filesystem::path& path) {
    return "Attempting to load image at " + fendrake::test::ShownPath(path);
}

// Whether a blue-team car standing at (x, -y) in its own half is demolished,
// which tells whether the working mask has blue 255 at column x, row y.
bool BlueAt(LoadedPlugin& p, float x, float y) {
    sim::Car& car = p.world.AddCar(0, {x, -y, 17}, std::string("Probe"));
    p.Tick();
    const bool demolished = car.demolitions > 0;
    p.world.TakeOffField(car);
    return demolished;
}

// What the system answers when asked about a path, for the message of a
// failed expectation: the standard library's error and, on Windows, the
// platform's own code.
std::string StatusOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    std::string text = "status: type " + std::to_string(int(type)) + ", " + error.category().name() + " error " +
                       std::to_string(error.value()) + " (" + error.message() + ")";
#if defined(_WIN32)
    SetLastError(0);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        text += "; GetFileAttributesW: error " + std::to_string(GetLastError());
#endif
    return text;
}

// Enabled in a local match, with an all-blue mask in the data folder; the
// first tick loads it.
struct EnforcingBlueMask : LoadedPlugin {
    EnforcingBlueMask() {
        WriteMask(Filled(8, 8, kBlue));
        Enable();
    }
};

}  // namespace

TEST(MaskLoading, LogsEachStageOfASuccessfulLoad) {
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.BeginPlay();
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", AttemptLine(p.MaskPath())}));
    const std::string& shown = p.Lines()[1];
    EXPECT_EQ(shown.find('\\'), std::string::npos);
    EXPECT_NE(shown.find("/assets/Fendrake/UtopiaStadium_P.bmp"), std::string::npos);
}

struct MapCase {
    const char* name;
    const char* map;
    bool loads;
};

class MapName : public testing::TestWithParam<MapCase> {};

TEST_P(MapName, OnlyTheTwoStadiumsHaveAMask) {
    const MapCase& c = GetParam();
    LoadedPlugin p;
    p.WriteMask(Filled(8, 8, kBlue));
    p.BeginPlay();  // a good mask, loaded on the day map
    p.Enable();
    ASSERT_TRUE(BlueAt(p, 10, 10));

    p.world.map = c.map;
    p.Lines().clear();
    p.BeginPlay();
    if (c.loads) {
        EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", AttemptLine(p.MaskPath())}));
    } else {
        EXPECT_TRUE(p.Lines().empty()) << "another map clears the mask without a word";
    }
    EXPECT_EQ(BlueAt(p, 10, 10), c.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, MapName,
    testing::Values(MapCase{"Day", "UtopiaStadium_P", true}, MapCase{"Dusk", "UtopiaStadium_Dusk_P", true},
                    MapCase{"LowerCase", "utopiastadium_p", false}, MapCase{"UpperCase", "UTOPIASTADIUM_DUSK_P", false},
                    MapCase{"Suffix", "UtopiaStadium_P2", false}, MapCase{"Prefix", "xUtopiaStadium_P", false},
                    MapCase{"Empty", "", false}, MapCase{"Other", "DFH_Stadium", false}),
    [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(MaskLoading, AMissingFileAfterAGoodLoadClearsTheMask) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    std::filesystem::remove(p.MaskPath());
    p.Lines().clear();
    p.BeginPlay();
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", "No map image found!"}));
    EXPECT_FALSE(BlueAt(p, 10, 10));
}

TEST(MaskLoading, AFileWhereAFolderShouldBeCountsAsMissing) {
    LoadedPlugin p;
    std::ofstream(p.data.path() / "assets") << "not a folder";
    p.BeginPlay();
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", "No map image found!"}));
}

// Data folders that cannot hold the mask: the system's answer to the status
// query means "not there", in Windows' own words where it has them.
struct MissingFolderCase {
    const char* name;
    std::filesystem::path (*folder)(const std::filesystem::path& temporary);
};

class MissingFolder : public testing::TestWithParam<MissingFolderCase> {};

TEST_P(MissingFolder, ClearsTheMaskAsNoMapImage) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    p.world.dataFolder = GetParam().folder(p.data.path());
    const std::filesystem::path mask = fendrake::test::MaskPathIn(p.world.dataFolder);
    p.Lines().clear();
    p.BeginPlay();
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", "No map image found!"})) << StatusOf(mask);
    EXPECT_TRUE(p.world.callbackErrors.empty());
    EXPECT_FALSE(BlueAt(p, 10, 10)) << "the mask is cleared";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MissingFolder,
    testing::Values(
        // Characters that Windows refuses in a name; elsewhere merely names that are not there.
        MissingFolderCase{"NameWithLessThan", [](const std::filesystem::path& t) { return t / "data<folder"; }},
        MissingFolderCase{"NameWithBar", [](const std::filesystem::path& t) { return t / "data|folder"; }},
        // A network share on a host that does not exist.
        MissingFolderCase{
            "NetworkPathThatDoesNotExist",
            [](const std::filesystem::path&) { return std::filesystem::path(L"\\\\nohost-fendrake\\share"); }}),
    [](const testing::TestParamInfo<MissingFolderCase>& info) { return std::string(info.param.name); });

struct UncheckableCase {
    const char* name;
    // Makes the status query of the mask path fail; false when this system
    // cannot be made to fail it so.
    bool (*prepare)(const std::filesystem::path& maskPath);
    // Gives the folder back to its owner, so that it can be removed.
    void (*restore)(const std::filesystem::path& maskPath);
};

class UncheckablePath : public testing::TestWithParam<UncheckableCase> {};

// A status query that fails other than with "not found" is reported, and the
// mask in force stays, rather than an error ending the game.
TEST_P(UncheckablePath, IsReportedAndKeepsTheMask) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));

    std::filesystem::remove(p.MaskPath());
    const bool prepared = GetParam().prepare(p.MaskPath());
    struct Restore {
        const UncheckableCase& c;
        std::filesystem::path mask;
        ~Restore() {
            if (c.restore != nullptr) c.restore(mask);
        }
    } restore{GetParam(), p.MaskPath()};
    if (!prepared) GTEST_SKIP() << "this system lets the test read the folder all the same";

    p.Lines().clear();
    p.BeginPlay();
    ASSERT_EQ(p.Lines().size(), 2u) << StatusOf(p.MaskPath());
    EXPECT_EQ(p.Lines()[0], "On utopia!");
    const std::string prefix = "Could not check map image at ";
    EXPECT_EQ(p.Lines()[1].rfind(prefix, 0), 0u) << p.Lines()[1];
    EXPECT_TRUE(p.world.callbackErrors.empty());
    EXPECT_TRUE(BlueAt(p, 10, 10)) << "the mask in force stays";
}

#if defined(_WIN32)
// Windows' form: a folder on the way whose access list refuses everyone, with
// an empty mask inside that would clear the blue one if it were read.
bool DenyEveryone(const std::filesystem::path& mask) {
    fendrake::test::WriteBmp(mask, Filled(8, 8, kBlack));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;OICI;GA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        throw std::system_error(int(GetLastError()), std::system_category(), "access list");
    BOOL present = FALSE, defaulted = FALSE;
    PACL deny = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &deny, &defaulted);
    std::wstring folder = mask.parent_path().wstring();
    const DWORD status = SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, deny, nullptr);
    LocalFree(descriptor);
    if (status != ERROR_SUCCESS) throw std::system_error(int(status), std::system_category(), "deny the folder");
    // Wine keeps access lists without enforcing them, and a process with an
    // administrator's backup rights reads through them.
    return !std::ifstream(mask).is_open();
}

void AllowAgain(const std::filesystem::path& mask) {
    std::wstring folder = mask.parent_path().wstring();
    // An unprotected, empty list takes the parent's again.
    ACL empty{};
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, &empty,
                          nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, UncheckablePath,
                         testing::Values(UncheckableCase{"FolderThatCannotBeRead", DenyEveryone, AllowAgain}),
                         [](const testing::TestParamInfo<UncheckableCase>& info) {
                             return std::string(info.param.name);
                         });
#else
// Symbolic links need rights that a Windows test cannot count on; these are
// their POSIX forms.
INSTANTIATE_TEST_SUITE_P(Paths, UncheckablePath,
                         testing::Values(UncheckableCase{"SymbolicLinkLoop",
                                                         [](const std::filesystem::path& mask) {
                                                             std::filesystem::create_symlink(mask.filename(), mask);
                                                             return true;
                                                         },
                                                         nullptr}),
                         [](const testing::TestParamInfo<UncheckableCase>& info) {
                             return std::string(info.param.name);
                         });
#endif

// A name that the system reports as invalid or too long counts as not found,
// as a missing file does.
TEST(MaskLoading, AnOverlongNameCountsAsMissing) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need rights that a Windows test cannot count on";
#endif
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    std::filesystem::remove(p.MaskPath());
    // A folder name longer than any file system allows.
    std::filesystem::create_symlink(std::string(300, 'x') + "/m.bmp", p.MaskPath());
    p.Lines().clear();
    p.BeginPlay();
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", "No map image found!"}));
    EXPECT_FALSE(BlueAt(p, 10, 10));
}

// Data folders whose names are not plain ASCII: the name reaches the file
// system as it is, and the log shows it.
struct FolderNameCase {
    const char* name;
    std::filesystem::path folder;
};

class DataFolderName : public testing::TestWithParam<FolderNameCase> {};

TEST_P(DataFolderName, DoesNotStopTheMaskFromLoading) {
    LoadedPlugin p;
    const std::filesystem::path data = p.data.path() / GetParam().folder;
    fendrake::test::WriteMask(data, Filled(8, 8, kBlue));
    p.world.dataFolder = data;
    p.Enable();
    EXPECT_TRUE(BlueAt(p, 10, 10));
    EXPECT_EQ(p.Lines(), (std::vector<std::string>{"On utopia!", AttemptLine(fendrake::test::MaskPathIn(data)),
                                                   "Probe is not allowed, DEMOING"}));
}

const FolderNameCase kFolderNames[] = {
    {"Accented", std::filesystem::path(u8"Donn\u00e9es de jeu")},
    {"Cyrillic", std::filesystem::path(u8"\u0434\u0430\u043d\u043d\u044b\u0435")},
#if !defined(_WIN32)
    // File names are bytes here, not necessarily text.
    {"NotUtf8", std::filesystem::path(std::string("data-\xff\xfe"))},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, DataFolderName, testing::ValuesIn(kFolderNames),
                         [](const testing::TestParamInfo<FolderNameCase>& info) {
                             return std::string(info.param.name);
                         });

struct UndecodableCase {
    const char* name;
    void (*prepare)(const std::filesystem::path& maskPath);
};

class UndecodableFile : public testing::TestWithParam<UndecodableCase> {};

TEST_P(UndecodableFile, LeavesAnEmptyMaskAndSaysWhy) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));

    std::filesystem::remove(p.MaskPath());
    GetParam().prepare(p.MaskPath());
    p.Lines().clear();
    p.BeginPlay();
    EXPECT_EQ(p.Lines(),
              (std::vector<std::string>{"On utopia!", AttemptLine(p.MaskPath()),
                                        "Could not decode map image at " + fendrake::test::ShownPath(p.MaskPath())}));
    EXPECT_FALSE(BlueAt(p, 10, 10)) << "an empty mask marks nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Files, UndecodableFile,
    testing::Values(UndecodableCase{"Truncated",
                                    [](const std::filesystem::path& mask) {
                                        fendrake::test::WriteTruncatedBmp(mask, Filled(64, 64, kBlue), 200);
                                    }},
                    UndecodableCase{"NotAPicture",
                                    [](const std::filesystem::path& mask) { std::ofstream(mask) << "hello"; }},
                    UndecodableCase{"Directory",
                                    [](const std::filesystem::path& mask) { std::filesystem::create_directory(mask); }},
                    UndecodableCase{"AbsurdDimensions",
                                    [](const std::filesystem::path& mask) {
                                        fendrake::test::WriteBmpClaimingSize(mask, 1'000'000, 1'000'000);
                                    }},
                    UndecodableCase{"TooManyPixels",
                                    [](const std::filesystem::path& mask) {
                                        fendrake::test::WriteBmpClaimingSize(mask, 16384, 16384);
                                    }},
                    // A valid 522 KB PNG of 8192 by 8192 pixels at 16 bits a channel.
                    UndecodableCase{"DeepPictureOverTheDecodeBudget",
                                    [](const std::filesystem::path& mask) {
                                        std::filesystem::copy_file(std::filesystem::path(FENDRAKE_SOURCE_DIR) /
                                                                       "fuzz/corpus/regression/png-16bit-8192x8192.png",
                                                                   mask);
                                    }}),
    [](const testing::TestParamInfo<UndecodableCase>& info) { return std::string(info.param.name); });

TEST(MaskLoading, ABeginPlayInAnOnlineMatchKeepsTheMask) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    std::filesystem::remove(p.MaskPath());
    p.world.match = sim::Match::Online;
    p.BeginPlay();
    p.world.match = sim::Match::Local;
    EXPECT_TRUE(BlueAt(p, 10, 10));
}

// One blue picture pixel, stretched; the probes sit on both sides of each of
// its borders, where the stretch puts a target pixel by the source pixel that
// covers the target pixel's centre.
struct StretchCase {
    const char* name;
    int width, height;    // picture size
    int u, v;             // the blue pixel
    float inside[2][2];   // world |X|, |Y| just inside the first and last covered pixel
    float outside[2][2];  // just outside, beyond each of those
};

class Stretch : public testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, CoversTheTargetPixelsWhoseCentresTheSourcePixelCovers) {
    const StretchCase& c = GetParam();
    LoadedPlugin p;
    BmpPicture picture = Filled(c.width, c.height, kBlack);
    picture.pixels[std::size_t(c.v) * std::size_t(c.width) + std::size_t(c.u)] = kBlue;
    p.WriteMask(picture);
    p.Enable();
    for (const auto& at : c.inside) EXPECT_TRUE(BlueAt(p, at[0], at[1])) << at[0] << ", " << at[1];
    for (const auto& at : c.outside) EXPECT_FALSE(BlueAt(p, at[0], at[1])) << at[0] << ", " << at[1];
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Stretch,
    testing::Values(
        // Twice on both axes: pixel (10, 20) covers columns 20-21, rows 40-41.
        StretchCase{
            "Double", 2048, 2560, 10, 20, {{20.0f, 40.0f}, {21.99f, 41.99f}}, {{19.99f, 40.5f}, {22.0f, 42.0f}}},
        // 4.096 across, 5.12 down: pixel (10, 20) covers [40.96, 45.056) x [102.4, 107.52),
        // so the target pixels whose centres fall inside: columns 41-44, rows 102-107.
        StretchCase{
            "Uneven", 1000, 1000, 10, 20, {{41.0f, 102.0f}, {44.99f, 107.99f}}, {{40.99f, 104.0f}, {45.0f, 108.0f}}},
        // No stretch: one pixel is one pixel.
        StretchCase{"Exact",
                    4096,
                    5120,
                    300,
                    1000,
                    {{300.0f, 1000.0f}, {300.99f, 1000.99f}},
                    {{299.99f, 1000.0f}, {301.0f, 1001.0f}}}),
    [](const testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

TEST(MaskLoading, ReloadingKeepsOneRasterAndReadsTheFileAfresh) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    p.WriteMask(Filled(8, 8, kBlack));
    p.BeginPlay();
    p.BeginPlay();
    EXPECT_FALSE(BlueAt(p, 10, 10));
    // A raster left behind by a reload would show as a leak when the test ends.
}

// A reload at every kick-off: what it does when the file has changed since the
// mask in force was made from it, and when it has not, is what a first load of
// the file would do, lines and mask alike.
struct ReloadCase {
    const char* name;
    // Changes the file (or not) after an all-blue 8 by 8 mask was loaded.
    void (*change)(const std::filesystem::path& mask);
    std::vector<std::string> lines;  // after "On utopia!"; "@" stands for the path as shown
    bool blue;                       // whether the reloaded mask marks blue
};

class Reload : public testing::TestWithParam<ReloadCase> {};

TEST_P(Reload, MakesTheMaskAFirstLoadOfTheFileWould) {
    const ReloadCase& c = GetParam();
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    c.change(p.MaskPath());
    p.Lines().clear();
    p.BeginPlay();
    std::vector<std::string> expected{"On utopia!"};
    for (std::string line : c.lines) {
        if (const auto at = line.find('@'); at != std::string::npos)
            line.replace(at, 1, fendrake::test::ShownPath(p.MaskPath()));
        expected.push_back(line);
    }
    EXPECT_EQ(p.Lines(), expected);
    EXPECT_EQ(BlueAt(p, 10, 10), c.blue);
    EXPECT_EQ(BlueAt(p, 4095, 5119), c.blue) << "the whole raster, to its last pixel";
}

// The file written anew with the same size and time stamp as before: only its
// bytes tell that it changed.
void SameSizeAndTimeOtherBytes(const std::filesystem::path& mask) {
    const auto stamp = std::filesystem::last_write_time(mask);
    const auto size = std::filesystem::file_size(mask);
    fendrake::test::WriteBmp(mask, Filled(8, 8, kBlack));
    std::filesystem::last_write_time(mask, stamp);
    ASSERT_EQ(std::filesystem::file_size(mask), size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Reload,
    testing::Values(
        ReloadCase{"Unchanged", [](const std::filesystem::path&) {}, {"Attempting to load image at @"}, true},
        ReloadCase{"WrittenAgainUnchanged",
                   [](const std::filesystem::path& mask) { fendrake::test::WriteBmp(mask, Filled(8, 8, kBlue)); },
                   {"Attempting to load image at @"},
                   true},
        ReloadCase{"Changed",
                   [](const std::filesystem::path& mask) { fendrake::test::WriteBmp(mask, Filled(5, 7, kBlack)); },
                   {"Attempting to load image at @"},
                   false},
        ReloadCase{"SameSizeAndTimeOtherBytes", SameSizeAndTimeOtherBytes, {"Attempting to load image at @"}, false},
        ReloadCase{"Removed",
                   [](const std::filesystem::path& mask) { std::filesystem::remove(mask); },
                   {"No map image found!"},
                   false},
        ReloadCase{"NoLongerDecodes",
                   [](const std::filesystem::path& mask) {
                       fendrake::test::WriteTruncatedBmp(mask, Filled(8, 8, kBlue), 100);
                   },
                   {"Attempting to load image at @", "Could not decode map image at @"},
                   false},
        ReloadCase{"ReplacedByAFolder",
                   [](const std::filesystem::path& mask) {
                       std::filesystem::remove(mask);
                       std::filesystem::create_directory(mask);
                   },
                   {"Attempting to load image at @", "Could not decode map image at @"},
                   false}),
    [](const testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

// A mask cleared on another map is made again from the same file.
TEST(MaskLoading, AnUnchangedFileLoadsAgainAfterTheMaskWasCleared) {
    EnforcingBlueMask p;
    ASSERT_TRUE(BlueAt(p, 10, 10));
    p.world.map = "Park_P";
    p.BeginPlay();
    ASSERT_FALSE(BlueAt(p, 10, 10));
    p.world.map = "UtopiaStadium_P";
    p.BeginPlay();
    EXPECT_TRUE(BlueAt(p, 10, 10));
}
