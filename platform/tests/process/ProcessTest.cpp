#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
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
