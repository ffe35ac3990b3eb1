// Links and folders on the way to an output, as another user (nobody) would
// have prepared them for root: the file that user wants replaced never
// changes, and the folders a person really writes into are written.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fendrake::test::ReadFile;
using fendrake::test::TempDir;

// Must stay nonzero: the helpers below take owner 0 to mean "leave it to root, who runs the test".
constexpr uid_t kOther = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// The temporary stream closes at the end of the statement, so the text is on disk before the tool
// starts. An existing file is truncated.
void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The mode is set by chmod after creation because the umask would strip bits such as those of
// 0777. Missing parents are created too, but mode and owner apply to the last folder only.
void MakeFolder(const fs::path& folder, mode_t mode, uid_t owner = 0) {
    fs::create_directories(folder);
    chmod(folder.c_str(), mode);
    if (owner != 0) chown(folder.c_str(), owner, kOtherGroup);
}

// The target is stored as given, so a relative one resolves from the link's own folder. lchown
// changes the link itself; chown would follow it and give the target folder away.
void MakeLink(const fs::path& link, const fs::path& target, uid_t owner) {
    fs::create_directory_symlink(target, link);
    if (owner != 0) lchown(link.c_str(), owner, kOtherGroup);
}

// An empty writtenAt means the run must be refused. keptOwner is read only for a written file,
// refusal only for a refused one.
struct Place {
    std::string output;                   // as given to -o
    std::optional<fs::path> cwd{};        // where the tool runs
    std::optional<fs::path> writtenAt{};  // where the mask must land, or refused
    std::optional<uid_t> keptOwner{};     // the owner the written file keeps
    std::vector<std::string> refusal{};   // what the refusal names
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. prepare runs inside the test body, after the check for root.
struct PathCase {
    const char* name;
    bool allowShared;
    std::function<Place(const fs::path& root)> prepare;
};

const PathCase kCases[] = {
    {"AFileInAStickyFolderIsWritten", false,
     [](const fs::path& root) {
         // The sticky bit lets everyone add files but lets only a file's owner, the folder's owner
         // or root rename or remove them, so no option is needed here.
         MakeFolder(root / "tmp", 01777);
         return Place{(root / "tmp/x.bmp").string(), {}, root / "tmp/x.bmp"};
     }},
    {"TheUsersOwnLinkInTheirHomeIsFollowed", false,
     [](const fs::path& root) {
         MakeFolder(root / "home/work", 0755);
         // Owner 0 leaves the link to root, who also runs the tool, so it counts as the user's
         // own.
         MakeLink(root / "home/latest", "work", 0);
         return Place{(root / "home/latest/x.bmp").string(), {}, root / "home/work/x.bmp"};
     }},
    {"RootRunsInAnotherUsersCheckoutWithARelativePath", false,
     [](const fs::path& root) {
         MakeFolder(root / "bob", 0755, kOther);
         MakeFolder(root / "bob/fendrake", 0755, kOther);
         MakeFolder(root / "bob/fendrake/out", 0755, kOther);
         // The output stays relative while writtenAt is absolute, since only the tool changes its
         // folder, not the test.
         return Place{"out/x.bmp", root / "bob/fendrake", root / "bob/fendrake/out/x.bmp"};
     }},
    {"RootReplacesAFileInAnotherUsersFolderWhichKeepsItsOwner", false,
     [](const fs::path& root) {
         MakeFolder(root / "bob", 0755, kOther);
         WriteText(root / "bob/x.bmp", "old");
         // Without this the old file would be root's, and the check of keptOwner could not tell a
         // kept owner from a new file's.
         chown((root / "bob/x.bmp").c_str(), kOther, kOtherGroup);
         return Place{(root / "bob/x.bmp").string(), {}, root / "bob/x.bmp", kOther};
     }},
    {"AnotherUsersLinkOnThePathIsRefused", false,
     [](const fs::path& root) {
         MakeFolder(root / "home", 0755);
         // From root/home, "../victim" leads to root/victim, so following the link would replace
         // victim/x.bmp.
         MakeLink(root / "home/theirs", "../victim", kOther);
         return Place{(root / "home/theirs/x.bmp").string(),
                      {},
                      {},
                      {},
                      {"the link " + (root / "home/theirs").string(), "belongs to another user"}};
     }},
    {"AnotherUsersLinkIsRefusedEvenWhereSharedFoldersAreAllowed", true,
     [](const fs::path& root) {
         MakeFolder(root / "home", 0755);
         MakeLink(root / "home/theirs", "../victim", kOther);
         return Place{(root / "home/theirs/x.bmp").string(),
                      {},
                      {},
                      {},
                      {"the link " + (root / "home/theirs").string(), "not even with --allow-shared-folder"}};
     }},
    // Root's "sub" in a folder every user can write: another user could
    // rename it away and put a link to the victim's folder in its place.
    {"AFolderOnThePathThatEveryoneCanChangeIsRefused", false,
     [](const fs::path& root) {
         // "shared" comes into being as the parent of "sub", so its mode needs the separate chmod
         // below.
         MakeFolder(root / "shared/sub", 0755);
         chmod((root / "shared").c_str(), 0777);
         // The refusal must name "shared", though "sub", which holds the output, has mode 0755: a
         // look at the last folder alone would accept this path.
         return Place{(root / "shared/sub/x.bmp").string(),
                      {},
                      {},
                      {},
                      {"the folder " + (root / "shared").string() + " on its path", "--allow-shared-folder"}};
     }},
    // And then did so.
    {"ThatFolderAllowedStillFollowsNoLinkOfAnotherUser", true,
     [](const fs::path& root) {
         MakeFolder(root / "shared", 0777);
         MakeLink(root / "shared/sub", "../victim", kOther);
         return Place{(root / "shared/sub/x.bmp").string(), {}, {}, {}, {"the link " + (root / "shared/sub").string()}};
     }},
    // Whether the kernel protects links in sticky folders or not.
    {"AnotherUsersLinkInAStickyFolderIsRefused", false,
     [](const fs::path& root) {
         MakeFolder(root / "tmp", 01777);
         MakeLink(root / "tmp/d", "../victim", kOther);
         // The sticky folder itself is accepted, as the first case shows, so the refusal must come
         // from the link and name it.
         return Place{(root / "tmp/d/x.bmp").string(), {}, {}, {}, {"the link " + (root / "tmp/d").string()}};
     }},
};

class OutputPath : public testing::TestWithParam<PathCase> {};

TEST_P(OutputPath, OnlyWhatNoOtherUserCouldHaveRedirectedIsWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "preparing another user's files and links needs root";
    const TempDir root, scratch;
    // A known mode on the top folder keeps it from being the reason for a refusal.
    chmod(root.path().c_str(), 0755);
    MakeFolder(root.path() / "victim", 0755);
    const fs::path victim = root.path() / "victim/x.bmp";
    // Each case's output is also called x.bmp, so a followed link would land exactly on this file.
    WriteText(victim, "precious");
    chmod(victim.c_str(), 0600);
    WriteText(root.path() / "zones.json",
              R"({"size": [64, 80], "zones": [{"rule": "both", "rect": [0, 0, 900, 900]}]})");

    const Place place = GetParam().prepare(root.path());
    std::vector<std::string> args;
    // env -C enters the folder and then runs the rest of the list as its command, so these
    // arguments must come before the tool's path.
    if (place.cwd) args = {"/usr/bin/env", "-C", place.cwd->string()};
    args.insert(args.end(),
                {FENDRAKE_MASK_TOOL_PATH, "build", (root.path() / "zones.json").string(), "-o", place.output});
    if (GetParam().allowShared) args.push_back("--allow-shared-folder");
    const auto run = fendrake::test::RunProgram(args, scratch.path());

    // Checked for written and refused cases alike.
    EXPECT_EQ(ReadFile(victim), "precious");
    if (place.writtenAt) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A BMP file starts with "BM"; a file left as "old" would give "ol" and fail.
        EXPECT_EQ(ReadFile(*place.writtenAt).substr(0, 2), "BM");
        if (place.keptOwner) {
            struct stat written {};
            ASSERT_EQ(stat(place.writtenAt->c_str(), &written), 0);
            EXPECT_EQ(written.st_uid, *place.keptOwner);
        }
    } else {
        EXPECT_NE(run.exitCode, 0);
        // The message repeats the path as it was given to -o, before any link is resolved.
        EXPECT_NE(run.err.find("-o: cannot write " + place.output + ": "), std::string::npos) << run.err;
        for (const std::string& named : place.refusal) EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        // Only x.bmp may be in the victim's folder. A temporary file left there would make the
        // count 2 while the content check above still passed.
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "victim"), fs::directory_iterator{}), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputPath, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
