// The programs started from a terminal before any window: without an X display they say so in one
// line and exit with 1 instead of the toolkit's abort; the usage is answered, and nothing is
// created before the display is there.

#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using platform::test::ReadFile;
using platform::test::TempDir;

namespace {

struct Start {
    int status = -1;
    std::string out, err;
};

// Runs the program in `folder` with DISPLAY as given (nullptr: not set) and QT_QPA_PLATFORM not set.
Start StartProgram(const std::string& program, const std::vector<std::string>& arguments, const char* display,
                   const std::string& folder) {
    TempDir dir;
    const std::string out = dir / "out", err = dir / "err";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        if (chdir(folder.c_str()) != 0) _exit(125);
        unsetenv("QT_QPA_PLATFORM");
        if (display) setenv("DISPLAY", display, 1);
        else unsetenv("DISPLAY");
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Start start;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) start.status = status;
    start.out = ReadFile(out);
    start.err = ReadFile(err);
    return start;
}

std::string Bin(const char* program) { return std::string(TERRAVANE_BIN) + "/" + program; }

long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(ProgramStartTest, WithoutADisplayBothProgramsSayWhyAndExitWithOne) {
    struct Case {
        const char* program;
        const char* display;
        const char* says;
    } cases[] = {
        {"Terravane", nullptr, "Terravane: no X display: DISPLAY is not set"},
        {"Terravane", ":4711", "Terravane: cannot open the X display \":4711\" that DISPLAY names"},
        {"Quenmoril", nullptr, "Quenmoril: no X display: DISPLAY is not set"},
        {"Quenmoril", "nowhere:3", "Quenmoril: cannot open the X display \"nowhere:3\" that DISPLAY names"},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with DISPLAY " + (c.display ? c.display : "unset"));
        const Start start = StartProgram(Bin(c.program), {}, c.display, folder.Path());
        ASSERT_TRUE(WIFEXITED(start.status)) << "status " << start.status << "\n" << start.err;
        EXPECT_EQ(WEXITSTATUS(start.status), 1);
        EXPECT_EQ(start.out, "");
        EXPECT_EQ(start.err.rfind(c.says, 0), 0u) << start.err;
        EXPECT_EQ(Lines(start.err), 1) << start.err;
    }
}

// The usage is answered before the display is looked at; every other argument is the program's
// (Terravane's settings file, whatever its name; Quenmoril's, not read), so without a display
// both say that instead. The folder stays empty. The rule-set maker answers and refuses its own.
TEST(ProgramStartTest, TheUsageIsAnsweredAndOtherArgumentsAreThePrograms) {
    const char* noDisplay = "no X display: DISPLAY is not set";
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int exit;
        const char* out; // the start of standard output
        const char* err; // in the one line on standard error
    } cases[] = {
        {"Terravane", {"--help"}, 0, "usage: Terravane [SETTINGS-FILE]\n", ""},
        {"Terravane", {"-h"}, 0, "usage: Terravane [SETTINGS-FILE]\n", ""},
        {"Terravane", {"--help", "my.ini"}, 0, "usage: Terravane", ""},
        {"Terravane", {"my.ini", "--help"}, 1, "", noDisplay},
        {"Terravane", {"-my.ini"}, 1, "", noDisplay},
        {"Terravane", {"--helpp"}, 1, "", noDisplay},
        {"Terravane", {"-"}, 1, "", noDisplay},
        {"Quenmoril", {"--help"}, 0, "usage: Quenmoril\n", ""},
        {"Quenmoril", {"-h"}, 0, "usage: Quenmoril\n", ""},
        {"Quenmoril", {"-x"}, 1, "", noDisplay},
        {"Quenmoril", {"c:\\my", "-h", "maps"}, 1, "", noDisplay},
        {"terravane_make_rule_set", {"--help"}, 0, "usage: terravane_make_rule_set FILE", ""},
        {"terravane_make_rule_set", {"-h"}, 0, "usage: terravane_make_rule_set FILE", ""},
        {"terravane_make_rule_set", {"-o", "And", "river", ">", "2"}, 2, "", "unknown option \"-o\""},
        {"terravane_make_rule_set", {"r.dat", "And", "rivr", "~", "x"}, 2, "", "rule 1: unknown variable \"rivr\""},
        {"terravane_make_rule_set", {"r.dat", "And", "river", "~", "1"}, 2, "", "rule 1: unknown operator \"~\""},
        {"terravane_make_rule_set", {"r.dat", "And", "river", ">", "2", "Nor", "hut", ">", "0"}, 2, "",
         "rule 2: unknown rule type \"Nor\""},
        {"terravane_make_rule_set", {"r.dat", "Or", "hut", "=", "x"}, 2, "", "rule 1: the value \"x\" is not"},
        {"terravane_make_rule_set", {"r.dat", "Or", "hut", "=", "3000000000"}, 2, "", "rule 1: the value"},
    };
    for (const Case& c : cases) {
        std::string line = c.program;
        for (const std::string& a : c.arguments) line += " " + a;
        SCOPED_TRACE(line);
        TempDir folder;
        const Start start = StartProgram(Bin(c.program), c.arguments, nullptr, folder.Path());
        ASSERT_TRUE(WIFEXITED(start.status)) << "status " << start.status << "\n" << start.err;
        EXPECT_EQ(WEXITSTATUS(start.status), c.exit) << start.err;
        EXPECT_EQ(start.out.rfind(c.out, 0), 0u) << start.out;
        if (*c.err) {
            EXPECT_NE(start.err.find(c.err), std::string::npos) << start.err;
            EXPECT_EQ(Lines(start.err), 1) << start.err;
        } else {
            EXPECT_EQ(start.err, "");
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "a file was created";
    }
}

// A negative value is a value, not an option; the rule set is written.
TEST(ProgramStartTest, TheRuleSetMakerTakesNegativeValues) {
    TempDir folder;
    const Start start = StartProgram(Bin("terravane_make_rule_set"), {"r.dat", "And", "GetFood-Base", ">", "-1"},
                                     nullptr, folder.Path());
    ASSERT_TRUE(WIFEXITED(start.status));
    EXPECT_EQ(WEXITSTATUS(start.status), 0) << start.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "r.dat"));
}

// The rule sets it writes load again: 16642 rules fill a rule-set file, and one more is refused
// with the limit, leaving nothing behind.
TEST(ProgramStartTest, TheRuleSetMakerWritesNoMoreRulesThanAFileHolds) {
    for (const int rules : {16642, 16643}) {
        SCOPED_TRACE(rules);
        TempDir folder;
        std::vector<std::string> arguments{"r.dat"};
        for (int i = 0; i < rules; ++i) arguments.insert(arguments.end(), {"Or", "hut", ">", std::to_string(i)});
        const Start start = StartProgram(Bin("terravane_make_rule_set"), arguments, nullptr, folder.Path());
        ASSERT_TRUE(WIFEXITED(start.status));
        if (rules == 16642) {
            EXPECT_EQ(WEXITSTATUS(start.status), 0) << start.err;
            EXPECT_EQ(std::filesystem::file_size(folder / "r.dat"), 114u + 63u * 16642u);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(start.status), 1);
        EXPECT_TRUE(start.err.ends_with(": The rule set holds 16643 rules, more than the 16642 a rule-set file can hold "
                                        "(1 MiB): nothing was written to \"r.dat\".\n"))
            << start.err;
        EXPECT_EQ(Lines(start.err), 1) << start.err;
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "a file was created";
    }
}

} // namespace
