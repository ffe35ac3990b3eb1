// What the tools' outputs withstand, in both tools: the folder changed under
// a writer at a known moment (the writer stops itself right after creating
// its temporary file, FENDRAKE_OUTPUT_PAUSE), a writer killed there, a full
// disk (a file size limit, and a small disk of its own) and a folder every
// user can write into; and that the test hooks are in only where built in.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

using fendrake::test::kNeedsTestHooks;
using fendrake::test::kTestHooks;

constexpr char kPauseVariable[] = "FENDRAKE_OUTPUT_PAUSE";
constexpr rlim_t kSmallFileLimit = 16 * 1024;  // above the console's and the terminal's, below every picture's
constexpr mode_t kSetuidAndMore = 04751;

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::vector<fs::path> TemporaryFilesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".fdk", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
            found.push_back(entry.path());
    }
    return found;
}

// A tool's run: the arguments that write one output of the case into `folder`,
// inputs and any console kept in `inputs`.
struct Tool {
    const char* name;
    const char* option;  // the output's option, as messages name it
    std::function<std::vector<std::string>(const fs::path& inputs, const fs::path& folder)> args;
    std::function<fs::path(const fs::path& folder)> output;  // the file the run writes
    bool keepsConsole;
};

fs::path ZonesIn(const fs::path& inputs) {
    // 256 by 320 pixels: a BMP of 240 KiB, over the small file limit.
    WriteText(inputs / "zones.json", R"({"size": [256, 320], "zones": [{"rule": "both", "rect": [0, 0, 900, 900]}]})");
    return inputs / "zones.json";
}

std::vector<std::string> Sim(const fs::path& inputs, std::vector<std::string> more) {
    std::vector<std::string> args = {TARVEX_SIM_PATH, "run",
                                     "--plugin",      fendrake::test::PluginPath().string(),
                                     "--console",     (inputs / "console.txt").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const Tool kTools[] = {
    {"MaskBuild", "-o",
     [](const fs::path& inputs, const fs::path& folder) {
         return std::vector<std::string>{FENDRAKE_MASK_TOOL_PATH, "build", ZonesIn(inputs).string(), "-o",
                                         (folder / "mask.bmp").string()};
     },
     [](const fs::path& folder) { return folder / "mask.bmp"; }, false},
    {"SimField", "--field",
     [](const fs::path& inputs, const fs::path& folder) {
         return Sim(inputs, {"--field", (folder / "field.png").string()});
     },
     [](const fs::path& folder) { return folder / "field.png"; }, true},
    {"SimFrames", "--png",
     [](const fs::path& inputs, const fs::path& folder) {
         return Sim(inputs, {"--png", (folder / "frame").string()});
     },
     [](const fs::path& folder) { return folder / "frame-0.png"; }, true},
    {"SimDraws", "--draws",
     [](const fs::path& inputs, const fs::path& folder) {
         return Sim(inputs, {"--draws", (folder / "draws.jsonl").string()});
     },
     [](const fs::path& folder) { return folder / "draws.jsonl"; }, true},
};

using fendrake::test::RunProgram;
using Ran = fendrake::test::ProgramRun;

// A run whose writer of `option` stops right after making its temporary file,
// while `whilePaused` changes the folder; it goes on unless that returns false.
fendrake::test::RunSettings PausedAt(const char* option, std::function<bool(pid_t)> whilePaused) {
    fendrake::test::RunSettings settings;
    settings.pause = option;
    settings.whilePaused = std::move(whilePaused);
    return settings;
}

class OutputUnderAttack : public testing::TestWithParam<Tool> {
protected:
    TempDir inputs, folder, scratch;
    fs::path Output() const { return GetParam().output(folder.path()); }
    std::vector<std::string> Args() const { return GetParam().args(inputs.path(), folder.path()); }
};

TEST_P(OutputUnderAttack, ATemporaryFileSwappedForALinkNeverRedirectsTheWrite) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << kPauseVariable;
    const fs::path victim = inputs.path() / "victim";
    WriteText(victim, "precious");
    WriteText(Output(), "old");
    const auto swapForLink = [&](pid_t) {
        const std::vector<fs::path> made = TemporaryFilesIn(folder.path());
        EXPECT_EQ(made.size(), 1u);
        for (const fs::path& file : made) {
            fs::remove(file);
            fs::create_symlink(victim, file);
        }
        return true;
    };
    const Ran r = RunProgram(Args(), scratch.path(), PausedAt(GetParam().option, swapForLink));
    EXPECT_NE(r.exitCode, 0) << "the swap is found and the run fails";
    EXPECT_NE(r.err.find(std::string(GetParam().option) + ": cannot write " + Output().string()), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(Output()));
    EXPECT_EQ(ReadFile(Output()), "old");
}

TEST_P(OutputUnderAttack, ATargetSwappedForALinkLendsItNoPermissions) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << kPauseVariable;
    const fs::path secret = inputs.path() / "secret";
    WriteText(secret, "secret");
    chmod(secret.c_str(), kSetuidAndMore);
    WriteText(Output(), "old");
    const auto swapForLink = [&](pid_t) {
        fs::remove(Output());
        fs::create_symlink(secret, Output());
        return true;
    };
    const Ran r = RunProgram(Args(), scratch.path(), PausedAt(GetParam().option, swapForLink));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(Output()));
    struct stat written {};
    ASSERT_EQ(lstat(Output().c_str(), &written), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(written.st_mode & 07777, 0666 & ~mask) << "a new file's mode, not the link's target's";
    EXPECT_EQ(ReadFile(secret), "secret");
}

TEST_P(OutputUnderAttack, AReplacedFileKeepsItsPermissionsWithoutSetuidAndItsOwner) {
    WriteText(Output(), "old");
    const bool root = geteuid() == 0;
    constexpr uid_t kSomeoneElse = 65534;
    if (root) {
        ASSERT_EQ(chown(Output().c_str(), kSomeoneElse, kSomeoneElse), 0);
    }
    chmod(Output().c_str(), kSetuidAndMore);  // after chown, which clears setuid
    const Ran r = RunProgram(Args(), scratch.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat written {};
    ASSERT_EQ(lstat(Output().c_str(), &written), 0);
    EXPECT_NE(ReadFile(Output()), "old");
    EXPECT_EQ(written.st_mode & 07777, kSetuidAndMore & 0777);
    if (root) {
        EXPECT_EQ(written.st_uid, kSomeoneElse) << "root replacing another user's file leaves it theirs";
        EXPECT_EQ(written.st_gid, kSomeoneElse);
    }
}

TEST_P(OutputUnderAttack, AWriterKilledLeavesTheOldFileAndTheNextRunClearsOnlyItsOwnLeftovers) {
    if (!kTestHooks) GTEST_SKIP() << kNeedsTestHooks << kPauseVariable;
    WriteText(Output(), "old");
    const Ran killed = RunProgram(Args(), scratch.path(), PausedAt(GetParam().option, [](pid_t) { return false; }));
    EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
    EXPECT_EQ(ReadFile(Output()), "old");
    const std::vector<fs::path> leftovers = TemporaryFilesIn(folder.path());
    ASSERT_EQ(leftovers.size(), 1u);

    // Beside it: a running writer's file (locked), names not of our kind, and
    // (as root) another user's file of our kind.
    const fs::path running = folder.path() / ".fdk0000000a.tmp";
    WriteText(running, "running");
    const int held = open(running.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const std::vector<fs::path> notOurs = {folder.path() / ".fdkzzzzzzzz.tmp", folder.path() / "notes.tmp",
                                           folder.path() / ".fdk0000000b.tmp.keep"};
    for (const fs::path& file : notOurs) WriteText(file, "keep");
    std::optional<fs::path> someoneElses;
    if (geteuid() == 0) {
        someoneElses = folder.path() / ".fdk0000000c.tmp";
        WriteText(*someoneElses, "theirs");
        EXPECT_EQ(chown(someoneElses->c_str(), 65534, 65534), 0);
    }

    const Ran next = RunProgram(Args(), scratch.path());
    close(held);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_FALSE(fs::exists(leftovers.front()));
    EXPECT_TRUE(fs::exists(running));
    for (const fs::path& file : notOurs) EXPECT_TRUE(fs::exists(file)) << file;
    if (someoneElses) {
        EXPECT_TRUE(fs::exists(*someoneElses));
    }
    EXPECT_NE(ReadFile(Output()), "old");
}

TEST_P(OutputUnderAttack, AFullDiskNamesTheOptionAndKeepsTheConsole) {
    WriteText(Output(), "old");
    fendrake::test::RunSettings settings;
    settings.fileLimit = kSmallFileLimit;
    const Ran r = RunProgram(Args(), scratch.path(), settings);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(std::string(GetParam().option) + ": cannot write " + Output().string() + ": " +
                         std::strerror(EFBIG)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(".fdk"), std::string::npos) << "no temporary name in messages: " << r.err;
    EXPECT_EQ(ReadFile(Output()), "old");
    EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
    if (GetParam().keepsConsole) {
        EXPECT_NE(ReadFile(inputs.path() / "console.txt").find("Fendrake"), std::string::npos)
            << "the console's lines up to the failure are kept";
    }
}

TEST_P(OutputUnderAttack, AFolderEveryoneCanWriteIsRefusedUnlessAllowed) {
    chmod(folder.path().c_str(), 0777);
    const Ran refused = RunProgram(Args(), scratch.path());
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("can be written by every user and has no sticky bit"), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::is_empty(folder.path()));

    std::vector<std::string> allowed = Args();
    allowed.insert(allowed.begin() + 2, "--allow-shared-folder");
    EXPECT_EQ(RunProgram(allowed, scratch.path()).exitCode, 0);
    EXPECT_TRUE(fs::exists(Output()));

    // With the sticky bit, others cannot swap our files: no option needed.
    fs::remove(Output());
    chmod(folder.path().c_str(), 01777);
    EXPECT_EQ(RunProgram(Args(), scratch.path()).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, OutputUnderAttack, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<Tool>& info) { return std::string(info.param.name); });

// The test hooks obey their variables where they are compiled in and nowhere
// else: a build without them (the release preset, the Windows ZIP) neither
// stops its writer nor fails a picture because the environment says so.
struct Hook {
    const char* name;
    const char* variable;
    const char* value;
    std::function<std::vector<std::string>(const fs::path& folder)> args;
};

void PrintTo(const Hook& hook, std::ostream* os) { *os << hook.name; }

const Hook kHooks[] = {
    {"OutputPause", kPauseVariable, "-o",
     [](const fs::path& folder) {
         return std::vector<std::string>{FENDRAKE_MASK_TOOL_PATH, "build", ZonesIn(folder).string(), "-o",
                                         (folder / "mask.bmp").string()};
     }},
    {"ImageFaults", "FENDRAKE_IMAGE_FAULTS", "alloc",
     [](const fs::path& folder) {
         fendrake::test::WriteMask(folder, fendrake::test::Filled(8, 8, 0xFF0000FF));
         return std::vector<std::string>{FENDRAKE_MASK_TOOL_PATH, "check", fendrake::test::MaskPathIn(folder).string()};
     }},
};

class TestHook : public testing::TestWithParam<Hook> {};

TEST_P(TestHook, IsObeyedOnlyWhereCompiledIn) {
    const Hook& hook = GetParam();
    const TempDir folder, scratch;
    fendrake::test::RunSettings settings;
    settings.environment = {std::string(hook.variable) + "=" + hook.value};
    bool stopped = false;
    settings.whilePaused = [&stopped](pid_t) {
        stopped = true;
        return false;
    };
    const Ran run = fendrake::test::RunProgram(hook.args(folder.path()), scratch.path(), settings);
    const bool undisturbed = !stopped && run.exitCode == 0;
    EXPECT_EQ(undisturbed, !kTestHooks) << (kTestHooks ? "with" : "without") << " FENDRAKE_TEST_HOOKS, "
                                        << hook.variable << "=" << hook.value << ": " << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(Hooks, TestHook, testing::ValuesIn(kHooks),
                         [](const testing::TestParamInfo<Hook>& info) { return std::string(info.param.name); });

// A disk of its own, small enough for the draw records of the built-in
// scenario to fill it (about 3 MB) and large enough for its console record.
class SmallDisk {
public:
    SmallDisk() {
        if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }
    const fs::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    bool mounted_ = false;
    std::string why_;
};

// The temporary file of the output that failed holds the space the console's
// record needs until it is removed; the cause is what the user reads first.
TEST(OutputOnAFullDisk, AnotherOutputFillingItKeepsTheConsoleAndIsNamedFirst) {
    const SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "needs a small tmpfs, which cannot be mounted here: " << disk.WhyNot();
    const TempDir scratch;
    const fs::path console = disk.path() / "console.txt", draws = disk.path() / "draws.jsonl";
    WriteText(console, "old");
    WriteText(draws, "old");
    const Ran r = RunProgram({TARVEX_SIM_PATH, "run", "--plugin", fendrake::test::PluginPath().string(), "--console",
                              console.string(), "--draws", draws.string()},
                             scratch.path());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "tarvex-sim: error: --draws: cannot write " + draws.string() + ": " + std::strerror(ENOSPC) + "\n");
    EXPECT_NE(ReadFile(console).find("Fendrake"), std::string::npos) << "the console's record is kept";
    EXPECT_EQ(ReadFile(draws), "old");
    EXPECT_TRUE(TemporaryFilesIn(disk.path()).empty());
}

}  // namespace
