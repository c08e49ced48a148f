#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace proc = platform::process;
using platform::test::ReadFile;
using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

TEST(CommandLineTest, SplitsTheWindowsWay) {
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V args;
    } cases[] = {
        {"Quenmoril.EXE ", V{"Quenmoril.EXE"}},
        {"Quenmoril.EXE /home/me/Civ3 Maps", V{"Quenmoril.EXE", "/home/me/Civ3", "Maps"}},
        {"  Civ3Conquests.Exe\t-a  ", V{"Civ3Conquests.Exe", "-a"}},
        {"\"C:\\Program Files\\x.exe\" a \"b c\" d", V{"C:\\Program Files\\x.exe", "a", "b c", "d"}},
        {"p a\\b c\\\\", V{"p", "a\\b", "c\\\\"}},      // backslashes alone are literal
        {"p a\\\"b", V{"p", "a\"b"}},                   // \" is a quote
        {"p a\\\\\"b c\"", V{"p", "a\\b c"}},           // \\" is a backslash and a group edge
        {"p a\\\\\\\"b", V{"p", "a\\\"b"}},             // \\\" is a backslash and a quote
        {"p \"\" x", V{"p", "", "x"}},
        {"p \"a\"\"b\" c", V{"p", "a\"b", "c"}},
        {"p \"open", V{"p", "open"}},
        {"\"p\\\" x", V{"p\\", "x"}},                   // no escapes in the program name
        {"p $(rm -rf x);echo `id` | cat", V{"p", "$(rm", "-rf", "x);echo", "`id`", "|", "cat"}},
        {"   ", V{}},
    };
    for (const Case& c : cases) EXPECT_EQ(proc::SplitCommandLine(c.line), c.args) << c.line;
}

// Waits for a file that a started program writes, and gives its lines.
std::vector<std::string> WaitForLines(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!platform::fs::FileExists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A script that writes its folder and arguments to the file named by its first argument.
const char* const kRecorder =
    "#!/bin/sh\n"
    "PATH=/usr/bin:/bin\n"
    "out=\"$1\"; shift\n"
    "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

class StartProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldPath_ = getenv("PATH") ? getenv("PATH") : "";
        std::filesystem::create_directory(dir_ / "work");
        std::filesystem::create_directory(dir_ / "bin");
        work_ = std::filesystem::canonical(dir_.Path() / "work").string();
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
    void Executable(const std::string& path, const std::string& text) {
        WriteFile(path, text);
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    TempDir dir_;
    std::string work_;
    std::string oldPath_;
};

TEST_F(StartProgramTest, PassesArgumentsWithoutAShell) {
    Executable(dir_ / "bin/recorder", kRecorder);
    const std::string out = dir_ / "out.txt";
    std::string line = dir_ / "bin/recorder";
    line += " " + out + " \"two words\" $(touch pwned) ;touch pwned2 'q' \\\"x\\\"";
    ASSERT_TRUE(proc::StartProgram(line, proc::ShowState::Hide, work_));
    std::vector<std::string> expected{work_, "two words", "$(touch", "pwned)", ";touch", "pwned2",
                                      "'q'", "\"x\""};
    EXPECT_EQ(WaitForLines(out), expected);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "work/pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "work/pwned2"));
}

TEST_F(StartProgramTest, FindsProgramsByWindowsName) {
    // Names that no program beside the test program has, since that folder is searched first
    // (the deliverables, Quenmoril among them, are built there).
    Executable(dir_ / "work/Recorder", kRecorder);
    Executable(dir_ / "bin/onpath", kRecorder);
    setenv("PATH", (dir_ / "bin").c_str(), 1);
    struct Case {
        const char* program;
        const char* folder;
    } cases[] = {
        {"Recorder.EXE", "work"}, // the native program for the Windows name, in the current folder
        {"recorder", "work"},     // case ignored when nothing matches exactly
        {"ONPATH.exe", "path"},    // along PATH
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir_ / ("out" + std::to_string(n++));
        ASSERT_TRUE(proc::StartProgram(std::string(c.program) + " " + out + " " + c.folder,
                                       proc::ShowState::Hide, work_))
            << c.program;
        std::vector<std::string> expected{work_, c.folder};
        EXPECT_EQ(WaitForLines(out), expected) << c.program;
    }

    // A program beside the running one wins over one of that name in the current folder.
    const std::string name = "Beside" + std::to_string(getpid());
    const std::string beside = platform::fs::ProgramDir() + name;
    Executable(beside, "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf 'beside\\n' > \"$1.part\"\nmv \"$1.part\" \"$1\"\n");
    Executable(dir_ / ("work/" + name), kRecorder);
    const std::string out = dir_ / "beside.txt";
    const bool started = proc::StartProgram(name + ".exe " + out, proc::ShowState::Hide, work_);
    std::vector<std::string> lines = started ? WaitForLines(out) : std::vector<std::string>{};
    std::filesystem::remove(beside);
    ASSERT_TRUE(started);
    EXPECT_EQ(lines, std::vector<std::string>{"beside"});
}

TEST_F(StartProgramTest, RefusesWhatCannotStart) {
    WriteFile(dir_ / "work/plain.txt", "not a program");
    Executable(dir_ / "work/prog", kRecorder);
    EXPECT_FALSE(proc::StartProgram("nosuchprogram.exe", proc::ShowState::Hide, work_));
    EXPECT_FALSE(proc::StartProgram("plain.txt", proc::ShowState::Hide, work_));
    EXPECT_FALSE(proc::StartProgram("prog x", proc::ShowState::Hide, dir_ / "missing"));
    EXPECT_FALSE(proc::StartProgram("", proc::ShowState::Hide, work_));
    // A Windows program without wine installed.
    WriteFile(dir_ / "work/Civ3Conquests.Exe", "MZ\x90");
    setenv("PATH", (dir_ / "bin").c_str(), 1);
    EXPECT_FALSE(proc::StartProgram("Civ3Conquests.Exe", proc::ShowState::Hide, work_));
}

// The process started is told: it runs until it ends, and what it starts descends from it. It is
// not this process's child, so an ended one is gone rather than left for this process to reap.
TEST_F(StartProgramTest, TellsTheProcessStartedWhileItRunsAndWhatItStarts) {
    const std::string out = dir_ / "pids.txt", stop = dir_ / "stop";
    Executable(dir_ / "bin/parent", "#!/bin/sh\nPATH=/usr/bin:/bin\nsleep 60 &\n"
                                    "printf '%s\\n' $$ $! > \"$1.part\"\nmv \"$1.part\" \"$1\"\n"
                                    "while [ ! -e \"$2\" ]; do sleep 0.05; done\nkill $!\n");
    int started = 0;
    ASSERT_TRUE(proc::StartProgram(dir_ / "bin/parent" + " " + out + " " + stop, proc::ShowState::Hide, work_,
                                   &started));
    const std::vector<std::string> pids = WaitForLines(out);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(std::to_string(started), pids[0]);
    const int child = std::atoi(pids[1].c_str());
    EXPECT_TRUE(proc::ProcessRunning(started));
    EXPECT_TRUE(proc::DescendsFrom(started, started));
    EXPECT_TRUE(proc::DescendsFrom(child, started));
    EXPECT_FALSE(proc::DescendsFrom(started, child));
    EXPECT_FALSE(proc::DescendsFrom(started, getpid())) << "started apart from this process";
    EXPECT_FALSE(proc::DescendsFrom(getpid(), started));
    EXPECT_FALSE(proc::DescendsFrom(0, started));

    WriteFile(stop, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((proc::ProcessRunning(started) || proc::ProcessRunning(child)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(proc::ProcessRunning(started));
    EXPECT_FALSE(proc::ProcessRunning(child));

    // A program that cannot be started tells no process.
    started = 0;
    EXPECT_FALSE(proc::StartProgram("nosuchprogram.exe", proc::ShowState::Hide, work_, &started));
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(proc::ProcessRunning(0));
    EXPECT_FALSE(proc::ProcessRunning(999999999));
}

// A process that has ended and that nobody has reaped yet runs no more.
TEST(ProcessRunningTest, AnEndedProcessNotYetReapedRunsNoMore) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0) << "ended, still there";
    EXPECT_FALSE(proc::ProcessRunning(child));
    EXPECT_TRUE(proc::ProcessRunning(getpid()));
    waitpid(child, nullptr, 0);
}

TEST_F(StartProgramTest, RunsWindowsProgramsThroughWine) {
    WriteFile(dir_ / "work/Civ3Conquests.Exe", std::string("MZ\x90\0\x03", 5));
    const std::string out = dir_ / "wine.txt";
    // The stand-in wine records what it was asked to run.
    Executable(dir_ / "bin/wine", std::string("#!/bin/sh\nexec \"") + (dir_ / "bin/recorder") +
                                      "\" \"" + out + "\" \"$@\"\n");
    Executable(dir_ / "bin/recorder", kRecorder);
    setenv("PATH", (dir_ / "bin").c_str(), 1);
    ASSERT_TRUE(proc::StartProgram("civ3conquests.exe -quick", proc::ShowState::Hide, work_));
    std::vector<std::string> expected{work_, work_ + "/Civ3Conquests.Exe", "-quick"};
    EXPECT_EQ(WaitForLines(out), expected);
}

// A process that only sleeps, running as the executable `exe` with exactly the environment
// `env`; killed at the end. Its arguments are `args` (a copy of `sleep` sums those after the
// first) when given, else `exe` and "60"; its current folder `folder` when given.
class FakeProcess {
public:
    FakeProcess(const std::string& exe, const std::vector<std::string>& env, std::vector<std::string> args = {},
                const std::string& folder = std::string()) {
        if (args.empty()) args = {exe, "60"};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> vars = env;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // Returns once the child runs `exe` (or failed to).
        const int failed = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            pid_ = -1;
            return;
        }
        // The kernel shows the new environment and arguments a moment after the exec.
        size_t size = 0;
        for (const auto& v : env) size += v.size() + 1;
        const std::string proc = "/proc/" + std::to_string(pid_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((ReadFile(proc + "/environ").size() != size || ReadFile(proc + "/cmdline").empty()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;
    int Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace

namespace platform::process {
void PrintTo(const WineRuntime& r, std::ostream* out) { *out << "{" << r.wine << ", " << r.prefix << "}"; }
} // namespace platform::process

namespace {

std::string Replace(std::string text, const std::string& dir) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size()))
        text.replace(at, 1, dir);
    return text;
}

// Copies of `sleep` stand in for Wine's preloader and for other programs, scripts for the
// loaders.
class WineTest : public StartProgramTest {
protected:
    void SetUp() override {
        StartProgramTest::SetUp();
        if (const char* prefix = getenv("WINEPREFIX")) oldPrefix_ = prefix;
        unsetenv("WINEPREFIX");
        root_ = std::filesystem::canonical(dir_.Path()).string();
        const std::string sleep = IsExecutable("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep";
        for (const char* copy : {"lib/wine64-preloader", "lib32/wine-preloader",
                                 "bare/wine64-preloader", "loader/wine64", "app/game"}) {
            std::filesystem::create_directories(std::filesystem::path(root_ + "/" + copy).parent_path());
            std::filesystem::copy_file(sleep, root_ + "/" + copy);
        }
        std::filesystem::create_directories(root_ + "/opt/bin");
        std::filesystem::create_directories(root_ + "/empty");
        for (const char* loader : {"lib/wine64", "lib32/wine", "opt/bin/wine", "bin/wine"})
            Executable(root_ + "/" + loader, "#!/bin/sh\nexit 0\n");
        setenv("PATH", (root_ + "/bin").c_str(), 1);
    }
    void TearDown() override {
        proc::SetWineRuntime(std::nullopt);
        if (oldPrefix_) setenv("WINEPREFIX", oldPrefix_->c_str(), 1);
        StartProgramTest::TearDown();
    }
    static bool IsExecutable(const char* path) { return access(path, X_OK) == 0; }

    std::string root_;
    std::optional<std::string> oldPrefix_;
};

// Wine's loaders and preloaders are Wine programs; the Wine of any other program cannot be told
// (its environment would name wine on PATH and its HOME's prefix, another prefix than the game's).
TEST_F(WineTest, TellsTheWineOfAProcess) {
    using Env = std::vector<std::string>;
    using R = proc::WineRuntime;
    struct Case {
        const char* what;
        const char* exe;
        Env env;
        std::optional<R> wine;
        bool wineProgram = true;
    } cases[] = {
        {"its WINELOADER and WINEPREFIX", "lib/wine64-preloader",
         Env{"WINELOADER=@/opt/bin/wine", "WINEPREFIX=@/pfx", "HOME=@/home"}, R{"@/opt/bin/wine", "@/pfx"}},
        {"the loader beside the 64-bit preloader, the first HOME", "lib/wine64-preloader",
         Env{"HOME=@/home", "HOME=@/other"}, R{"@/lib/wine64", "@/home/.wine"}},
        {"the loader beside the 32-bit preloader", "lib32/wine-preloader",
         Env{"WINEPREFIX=@/pfx", "HOME=@/home"}, R{"@/lib32/wine", "@/pfx"}},
        {"a loader running as itself", "loader/wine64", Env{"HOME=@/home"},
         R{"@/loader/wine64", "@/home/.wine"}},
        {"a WINELOADER that is no file", "lib/wine64-preloader",
         Env{"WINELOADER=@/gone/wine", "HOME=@/home"}, R{"@/lib/wine64", "@/home/.wine"}},
        {"a WINELOADER without a folder", "lib/wine64-preloader",
         Env{"WINELOADER=wine", "HOME=@/home"}, R{"@/lib/wine64", "@/home/.wine"}},
        {"a preloader alone", "bare/wine64-preloader", Env{"HOME=@/home"},
         R{"@/bin/wine", "@/home/.wine"}},
        {"a program that is not Wine's", "app/game", Env{"HOME=@/home"}, std::nullopt, false},
        {"a program that is not Wine's, though its WINELOADER names one", "app/game",
         Env{"WINELOADER=@/opt/bin/wine", "WINEPREFIX=@/pfx"}, std::nullopt, false},
        {"a relative WINEPREFIX", "lib/wine64-preloader",
         Env{"WINEPREFIX=pfx", "HOME=@/home"}, R{"@/lib/wine64", "@/home/.wine"}},
        {"an empty WINEPREFIX", "lib/wine64-preloader", Env{"WINEPREFIX=", "HOME=@/home"},
         R{"@/lib/wine64", "@/home/.wine"}},
        {"no usable prefix", "lib/wine64-preloader", Env{"WINEPREFIX=pfx", "HOME="}, std::nullopt},
        {"an empty environment", "lib/wine64-preloader", Env{}, std::nullopt},
    };
    for (const Case& c : cases) {
        Env env;
        for (const auto& e : c.env) env.push_back(Replace(e, root_));
        FakeProcess process(root_ + "/" + c.exe, env);
        ASSERT_GT(process.Pid(), 0) << c.what;
        std::optional<R> expected;
        if (c.wine) expected = R{Replace(c.wine->wine, root_), Replace(c.wine->prefix, root_)};
        EXPECT_EQ(proc::WineOfProcess(process.Pid()), expected) << c.what;
        EXPECT_EQ(proc::IsWineProgram(process.Pid()), c.wineProgram) << c.what;
    }

    // No wine anywhere to be found for a preloader without its loader beside it.
    setenv("PATH", (root_ + "/empty").c_str(), 1);
    FakeProcess bare(root_ + "/bare/wine64-preloader", {"HOME=" + root_ + "/home"});
    EXPECT_EQ(proc::WineOfProcess(bare.Pid()), std::nullopt);
    EXPECT_EQ(proc::WineOfProcess(0), std::nullopt);
    EXPECT_EQ(proc::WineOfProcess(999999999), std::nullopt) << "no such process";
    EXPECT_FALSE(proc::IsWineProgram(0));
    EXPECT_FALSE(proc::IsWineProgram(999999999));
}

// Only so much of an environment is read, and a variable cut by that limit is not taken in
// part.
TEST_F(WineTest, ReadsAnEnvironmentOnlyUpToItsLimit) {
    const std::string prefix = "WINEPREFIX=" + root_ + "/pfx";
    const std::string home = "HOME=" + root_ + "/home";
    for (size_t beyond : {size_t(0), prefix.size() / 2, prefix.size() - 1}) {
        // The variables before WINEPREFIX fill the limit up to `beyond` bytes before its end.
        std::vector<std::string> env{home};
        size_t used = home.size() + 1;
        const size_t end = proc::kEnvironmentReadLimit - (prefix.size() + 1 - beyond);
        while (used < end) {
            size_t size = std::min<size_t>(100000, end - used); // with its NUL
            if (end - used - size != 0 && end - used - size < 3) size -= 3;
            env.push_back("F=" + std::string(size - 3, 'x'));
            used += size;
        }
        ASSERT_EQ(used, end);
        env.push_back(prefix);
        FakeProcess process(root_ + "/lib/wine64-preloader", env);
        if (process.Pid() <= 0) GTEST_SKIP() << "the system does not start a process with "
                                             << used << " bytes of environment";
        auto wine = proc::WineOfProcess(process.Pid());
        ASSERT_TRUE(wine);
        EXPECT_EQ(wine->prefix, beyond == 0 ? root_ + "/pfx" : root_ + "/home/.wine") << beyond;
    }
}

// A process's arguments as it shows them, whatever names its first (Wine names the Windows
// program it runs there), and its current folder. Only so much of a command line is read, and
// an argument cut by that limit is not taken in part.
TEST_F(WineTest, TellsTheCommandLineAndCurrentFolderOfAProcess) {
    const std::string folder = root_ + "/Civilization III/Conquests";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> args{"C:\\Civilization III\\Conquests\\Civ3Conquests.exe", "60", "0"};
    FakeProcess game(root_ + "/app/game", {}, args, folder);
    ASSERT_GT(game.Pid(), 0);
    EXPECT_EQ(proc::CommandLineOf(game.Pid()), args);
    EXPECT_EQ(proc::CurrentFolderOf(game.Pid()), folder);

    FakeProcess cut(root_ + "/app/game", {}, {"game", "60", std::string(proc::kCommandLineReadLimit, '0')});
    ASSERT_GT(cut.Pid(), 0);
    EXPECT_EQ(proc::CommandLineOf(cut.Pid()), (std::vector<std::string>{"game", "60"}));

    for (int pid : {0, 999999999}) {
        EXPECT_EQ(proc::CommandLineOf(pid), std::nullopt) << pid;
        EXPECT_EQ(proc::CurrentFolderOf(pid), std::nullopt) << pid;
    }
}

// The recording Wine writes its folder, the WINEPREFIX it was given and its arguments to
// `out`.
std::string RecordingWine(const std::string& out) {
    return "#!/bin/sh\nPATH=/usr/bin:/bin\n{ pwd; printf '%s\\n' \"${WINEPREFIX-unset}\"; "
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + out + ".part\"\n"
           "mv \"" + out + ".part\" \"" + out + "\"\n";
}

TEST_F(WineTest, StartsWindowsProgramsThroughTheWineOfTheGame) {
    WriteFile(work_ + "/Civ3Conquests.Exe", std::string("MZ\x90\0\x03", 5));
    const std::string gameWineOut = root_ + "/game-wine.txt", pathWineOut = root_ + "/path-wine.txt";
    Executable(root_ + "/lib/wine64", RecordingWine(gameWineOut));
    Executable(root_ + "/bin/wine", RecordingWine(pathWineOut));

    FakeProcess game(root_ + "/lib/wine64-preloader",
                     {"HOME=" + root_ + "/home", "WINEPREFIX=" + root_ + "/game prefix"});
    auto wine = proc::WineOfProcess(game.Pid());
    ASSERT_TRUE(wine);
    proc::SetWineRuntime(wine);
    ASSERT_TRUE(proc::StartProgram("civ3conquests.exe -quick", proc::ShowState::Hide, work_));
    const std::vector<std::string> throughGameWine{work_, root_ + "/game prefix",
                                                   work_ + "/Civ3Conquests.Exe", "-quick"};
    EXPECT_EQ(WaitForLines(gameWineOut), throughGameWine);

    // A native program (the viewer) is started as it is, told the game's Wine in its
    // environment; a WINEPREFIX of this process's own is not passed on.
    setenv("WINEPREFIX", (root_ + "/own prefix").c_str(), 1);
    Executable(work_ + "/native", "#!/bin/sh\nPATH=/usr/bin:/bin\nout=\"$1\"; shift\n"
                                  "{ pwd; printf '%s\\n' \"$@\"; env | grep '^WINE' | sort; } > \"$out.part\"\n"
                                  "mv \"$out.part\" \"$out\"\n");
    const std::string nativeOut = root_ + "/native.txt";
    ASSERT_TRUE(proc::StartProgram("native " + nativeOut + " a", proc::ShowState::Hide, work_));
    EXPECT_EQ(WaitForLines(nativeOut), (std::vector<std::string>{work_, "a", "WINELOADER=" + root_ + "/lib/wine64",
                                                                  "WINEPREFIX=" + root_ + "/game prefix"}));
    unsetenv("WINEPREFIX");

    // Unset: wine along PATH, with this process's environment (no WINEPREFIX here).
    proc::SetWineRuntime(std::nullopt);
    ASSERT_TRUE(proc::StartProgram("Civ3Conquests.Exe", proc::ShowState::Hide, work_));
    const std::vector<std::string> throughPathWine{work_, "unset", work_ + "/Civ3Conquests.Exe"};
    EXPECT_EQ(WaitForLines(pathWineOut), throughPathWine);

    proc::SetWineRuntime(proc::WineRuntime{root_ + "/gone/wine64", root_ + "/pfx"});
    EXPECT_FALSE(proc::StartProgram("Civ3Conquests.Exe", proc::ShowState::Hide, work_))
        << "the Wine that was set is gone";
}

TEST(LibraryNameTest, MapsWindowsNames) {
    struct Case {
        const char* windows;
        const char* native;
    } cases[] = {
        {"Brindlex.DLL", "libBrindlex.so"}, {"brindlex.dll", "libbrindlex.so"},
        {"Brindlex", "libBrindlex.so"},     {"/opt/tv/Brindlex.DLL", "/opt/tv/libBrindlex.so"},
        {"libz.so.1", "libz.so.1"},         {"libBrindlex.so", "libBrindlex.so"},
    };
    for (const Case& c : cases) EXPECT_EQ(proc::NativeLibraryName(c.windows), c.native);
}

TEST(DynamicLibraryTest, BindsBesideTheProgramFirst) {
    proc::DynamicLibrary lib;
    ASSERT_TRUE(lib.Load("PlatformProbe.DLL")) << lib.Error();
    EXPECT_EQ(lib.LoadedName(), platform::fs::ProgramDir() + "libPlatformProbe.so");
    auto answer = lib.ResolveAs<int (*)(int)>("ProbeAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(lib.Resolve("NoSuchEntry"), nullptr);

    proc::DynamicLibrary shadow;
    ASSERT_TRUE(shadow.Load("ShadowProbe.DLL")) << shadow.Error();
    EXPECT_STREQ(shadow.ResolveAs<const char* (*)()>("ShadowWhere")(), "beside");

    lib.Unload();
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Resolve("ProbeAnswer"), nullptr);
}

TEST(DynamicLibraryTest, FallsBackToTheLoaderSearch) {
    proc::DynamicLibrary lib;
    ASSERT_TRUE(lib.Load("SearchProbe.dll")) << lib.Error();
    EXPECT_EQ(lib.LoadedName(), "libSearchProbe.so");
    auto name = lib.ResolveAs<const char* (*)()>("SearchProbeName");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "search path");

    // Moving hands the binding over.
    proc::DynamicLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_NE(moved.Resolve("SearchProbeName"), nullptr);
}

TEST(DynamicLibraryTest, ReportsLibrariesThatDoNotLoad) {
    proc::DynamicLibrary lib;
    EXPECT_FALSE(lib.Load("NoSuchLibrary.DLL"));
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_FALSE(lib.Error().empty());

    // A broken file beside the program is not passed over for another one elsewhere.
    const std::string name = "Broken" + std::to_string(getpid());
    const std::string path = platform::fs::ProgramDir() + "lib" + name + ".so";
    WriteFile(path, "not a shared library");
    EXPECT_FALSE(lib.Load(name + ".DLL"));
    EXPECT_FALSE(lib.Error().empty());
    std::filesystem::remove(path);
}

} // namespace
