/*
 * Runs programs and hosts the plug-in for tests. RunProgram, written once for Windows and once for
 * POSIX, starts a child with its output sent to files in a scratch folder, waits up to a limit,
 * then reads the files back along with exit code and peak memory. A child that cannot be started
 * or hangs is recorded as a gtest failure, not thrown. LoadedPlugin fills a simulated world, loads
 * the plug-in into its host and drives it through ticks and a settings panel made on first use.
 */
#include "TestSupport.h"

#include "MaskRules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>
#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <process.h>
#  define getpid _getpid
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <thread>

extern char** environ;
#endif

namespace fendrake::test {

namespace {

// The files of one run's standard output and error, named for it.
std::pair<std::filesystem::path, std::filesystem::path> OutputFiles(const std::filesystem::path& scratch) {
    // Shared by the whole process, so runs that use the same scratch folder, even at the same
    // time, get different files: 1-stdout.txt, then 2-stdout.txt.
    static std::atomic<int> runs{0};
    const std::string run = std::to_string(++runs);
    return {scratch / (run + "-stdout.txt"), scratch / (run + "-stderr.txt")};
}

}  // namespace

#if defined(_WIN32)
namespace {

std::wstring Wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures and the second converts. As the length is passed explicitly, no
    // terminating null is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

// An argument quoted so that the C runtime's parser gives it back as it is.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows what they mean: they are literal
    // unless a quote follows. One backslash and a quote become three backslashes and a quote.
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled, or the last one would
    // escape it.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

HANDLE Inheritable(const std::filesystem::path& file) {
    // The TRUE makes the handle inheritable, without which the child could not use it as its
    // output.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // With full sharing the file can be read or deleted even while some process still holds the
    // handle.
    return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// How many times a run tries to start the command interpreter before it takes the failure.
constexpr int kInterpreterStarts = 5;

// cmd's exit code when it finds no program by the name it was given.
constexpr int kInterpreterFoundNothing = 9009;

ProgramRun RunOnce(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                   const RunSettings& settings) {
    const auto [out, err] = OutputFiles(scratch);
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += L' ';
        line += Quoted(Wide(arg));
    }
    // cmd /s takes the line between the first and the last quote as it is.
    if (settings.throughInterpreter) line = L"cmd.exe /d /s /c \"" + line + L"\"";
    ProgramRun run;
    const HANDLE o = Inheritable(out), e = Inheritable(err);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Reading from NUL ends at once, so a program that reads its input does not wait for a
    // keyboard.
    const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    // A job, so that a run that hangs is ended with whatever the interpreter started.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = o;
    startup.hStdError = e;
    PROCESS_INFORMATION process{};
    bool started = false;
    // Only starts through the interpreter are repeated; a direct start gets one try.
    const int starts = settings.throughInterpreter ? kInterpreterStarts : 1;
    for (int tries = 0; !started && tries < starts; ++tries) {
        std::wstring writable = line;  // CreateProcessW may write into its command line
        started = o != INVALID_HANDLE_VALUE && e != INVALID_HANDLE_VALUE &&
                  CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                                 &startup, &process);
    }
    if (started) {
        // The process was created suspended, so that it joins the job before it runs any code and
        // whatever it starts belongs to the job too.
        if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
        ResumeThread(process.hThread);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(settings.limit).count();
        if (WaitForSingleObject(process.hProcess, DWORD(wait)) == WAIT_TIMEOUT) {
            // The job ends the whole process tree; TerminateProcess covers the case where there is
            // no job. The wait after them makes sure that the process is gone before its exit code
            // is read.
            if (job != nullptr) TerminateJobObject(job, 1);
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            ADD_FAILURE() << args.front() << " did not finish within " << settings.limit.count() << " s";
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // Of every process the run started, the interpreter's and the program's.
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        if (job != nullptr &&
            QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits), nullptr))
            run.peakBytes = limits.PeakProcessMemoryUsed;
        run.exitCode = int(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << args.front() << " (error " << GetLastError() << ")";
    }
    // A failed CreateFileW gives INVALID_HANDLE_VALUE but a failed CreateJobObjectW gives null,
    // hence the two different tests.
    for (const HANDLE handle : {o, e, in})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (job != nullptr) CloseHandle(job);
    // As the output went to files and not pipes, the child could write any amount without blocking
    // while this side only waited.
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

}  // namespace

ProgramRun RunProgram(std::vector<std::string> args, const std::filesystem::path& scratch,
                      const RunSettings& settings) {
    for (int run = 1;; ++run) {
        // Each try has its own pair of output files, so the result holds nothing of earlier tries.
        // A program that itself exits with 9009 is run again too, five times at most.
        ProgramRun done = RunOnce(args, scratch, settings);
        // Under Wine, cmd now and then says a program that is there cannot be
        // found (exit 9009) before running it: that run never happened.
        if (!settings.throughInterpreter || done.exitCode != kInterpreterFoundNothing || run == kInterpreterStarts)
            return done;
    }
}
#else
namespace {

// An argument as sh reads it back: in single quotes, each of its own closed, escaped and opened again.
std::string Quoted(const std::string& arg) {
    // The argument it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ProgramRun RunProgram(std::vector<std::string> args, const std::filesystem::path& scratch,
                      const RunSettings& settings) {
    const auto [out, err] = OutputFiles(scratch);
    std::vector<std::string> started = args;
    if (settings.throughInterpreter) {
        // exec: the program takes the shell's place, so that a hang limit's
        // kill and a pause reach the program itself.
        std::string command = "exec";
        // Appended piece by piece: GCC 12 misreads "text" + string as overlapping copies.
        for (const std::string& arg : args) {
            command += ' ';
            command += Quoted(arg);
        }
        started = {"/bin/sh", "-c", command};
    }
    // These pointers lead into the strings of started, which must not change or go away before
    // execve.
    std::vector<char*> argv;
    for (std::string& arg : started) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Made before the fork: the child only opens, duplicates and starts.
    std::vector<std::string> more = settings.environment;
    if (settings.pause != nullptr) more.push_back(std::string("FENDRAKE_OUTPUT_PAUSE=") + settings.pause);
    // Compares up to and including the equals sign, so an entry for PATH replaces PATH but not
    // PATHEXT. Entries must have the form NAME=value.
    const auto setHere = [&more](const char* variable) {
        for (const std::string& entry : more)
            if (std::strncmp(variable, entry.c_str(), entry.find('=') + 1) == 0) return true;
        return false;
    };
    std::vector<char*> envp;
    // Inherited variables that are about to be replaced are left out; with two entries of one
    // name, it would be up to the program which one counts.
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!setHere(*variable)) envp.push_back(*variable);
    for (std::string& entry : more) envp.push_back(entry.data());
    envp.push_back(nullptr);
    ProgramRun run;
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // dup2 leaves 1 and 2 open across execve, while O_CLOEXEC closes the original descriptors.
        // _exit skips the exit handlers and stream buffers copied from the test process, which are
        // the parent's to run and flush.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        if (settings.fileLimit) {
            // Set as both the soft and the hard limit. It holds for the redirected output files as
            // well, not just for files the program opens.
            const rlimit most{*settings.fileLimit, *settings.fileLimit};
            setrlimit(RLIMIT_FSIZE, &most);
        }
        // execve does not search PATH, so the first argument must be a path. It returns only on
        // failure, which the parent then sees as exit code 127.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    bool paused = false;
    // Fixed once, so time spent in whilePaused counts towards the limit.
    const auto deadline = std::chrono::steady_clock::now() + settings.limit;
    for (;;) {
        rusage usage{};
        // WNOHANG returns at once, so that the deadline is checked between polls; WUNTRACED
        // reports a stopped child as well as one that has ended.
        const pid_t waited = wait4(pid, &status, WNOHANG | WUNTRACED, &usage);
        if (waited == pid && WIFSTOPPED(status)) {
            // Stopped by the pause hook: the test changes the folder, then lets it go on or kills it.
            paused = true;
            const bool goOn = settings.whilePaused ? settings.whilePaused(pid) : true;
            // The loop goes on after SIGKILL too, so that the next polls collect the ended child
            // in the usual way.
            kill(pid, goOn ? SIGCONT : SIGKILL);
            continue;
        }
        if (waited == pid) {
            run.peakBytes = std::uint64_t(usage.ru_maxrss) * 1024;  // kilobytes, on Linux
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is collected, which leaves no zombie and gives status
            // its final value.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << args.front() << " did not finish within " << settings.limit.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Without this check, a program that never reached the pause could pass although whilePaused
    // never ran.
    if (settings.pause != nullptr && !paused) ADD_FAILURE() << "the writer never paused";
    // Death by a signal is shown the way a shell does it: SIGKILL, number 9, gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}
#endif

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that is missing or empty gives an empty string, with no exception.
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path PluginPath() {
    // A variable that is set but empty counts as not set, and the path fixed at build time is
    // used.
    if (const char* path = std::getenv("FENDRAKE_PLUGIN"); path != nullptr && *path != '\0') return path;
    return FENDRAKE_PLUGIN_PATH;
}

std::filesystem::path LibraryBesidePlugin(const std::string& name) {
#if defined(_WIN32)
    return PluginPath().parent_path() / (name + ".dll");
#else
    return PluginPath().parent_path() / ("lib" + name + ".so");
#endif
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps apart tests running side by side, the counter folders within one
        // process, and the random number leftovers of an earlier process with the same id.
        auto candidate =
            std::filesystem::temp_directory_path() / ("fendrake-test-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(counter++) + "-" + std::to_string(random()));
        // Returns false when the folder already exists, which leads to another name. Other errors
        // throw at once and are not retried.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a file it cannot delete without throwing, which would
    // end the program in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ShownPath(const std::filesystem::path& path) {
    // UTF-8 with forward slashes on every platform. The bytes are copied one by one because a
    // u8string does not convert to a std::string.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The namespace is spelled out because the bare name would find this function and recurse.
std::filesystem::path MaskPathIn(const std::filesystem::path& dataFolder) { return fendrake::MaskPathIn(dataFolder); }

void WriteMask(const std::filesystem::path& dataFolder, const BmpPicture& picture, const BmpOptions& options) {
    const auto path = MaskPathIn(dataFolder);
    // Opening a file for writing does not create its folders, so they are made first.
    std::filesystem::create_directories(path.parent_path());
    WriteBmp(path, picture, options);
}

BmpPicture Filled(int width, int height, std::uint32_t argb) {
    return BmpPicture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb)};
}

LoadedPlugin::LoadedPlugin() {
    // The world is filled in before Load, so that it is ready for anything the plug-in reads while
    // loading.
    world.dataFolder = data.path();
    world.map = "UtopiaStadium_P";
    world.match = sim::Match::Local;
    host.Load(PluginPath());
}

LoadedPlugin::~LoadedPlugin() {
    // The panel was made from the plug-in's settings, so it goes while the plug-in is still
    // loaded.
    panel_.reset();
    host.Unload();
}

sim::SettingsWindow& LoadedPlugin::Panel() {
    if (!panel_) {
        if (host.settings == nullptr) throw std::runtime_error("the plug-in has no settings window");
        panel_ = std::make_unique<sim::SettingsWindow>(*host.settings);
        panel_->DrawFrame();
    }
    return *panel_;
}

void LoadedPlugin::Set(const std::string& label, bool ticked) {
    const sim::PanelFrame frame = Panel().SetTicked(label, ticked);
    const sim::PanelItem* box = frame.Find(label);
    // Judges by the frame that comes back, so both a missing label and a box that did not change
    // are caught.
    if (box == nullptr || box->ticked != ticked)
        throw std::runtime_error("could not set \"" + label + "\"; the panel shows: " + frame.Describe());
}

void LoadedPlugin::TickUntilSettled(int limit) {
    auto total = [this] {
        int sum = 0;
        for (const auto& car : world.cars) sum += car->demolitions;
        return sum;
    };
    for (int i = 0; i < limit; ++i) {
        const int before = total();
        Tick();
        // Stops after a tick that adds no demolitions, except the first, so at least two ticks run
        // if the limit allows. With demolitions in the first two ticks only, it returns after the
        // third. Reaching the limit is not reported.
        if (total() == before && i > 0) return;
    }
}

std::vector<std::string> LoadedPlugin::ErrorLines() {
    std::vector<std::string> errors;
    // Console lines come first and callback errors after them, whatever order they happened in.
    // Neither list is cleared, so a later call returns the same errors again.
    for (const std::string& line : world.console.lines)
        if (line.rfind("Fendrake: error", 0) == 0) errors.push_back(line);
    for (const sim::CallbackError& e : world.callbackErrors) errors.push_back(e.where + ": " + e.what);
    return errors;
}

void LoadedPlugin::Enable(bool on) { Set("Enabled", on); }

}  // namespace fendrake::test
