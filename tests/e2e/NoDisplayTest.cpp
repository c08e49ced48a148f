// Both programs started where no X display can be opened: one line naming DISPLAY and exit 1,
// instead of the toolkit's abort.

#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

using platform::test::ReadFile;
using platform::test::TempDir;

namespace {

// What a child run left: its raw wait status, -1 when it was never waited for, and its standard
// output and standard error.
struct Start {
    int status = -1;
    std::string out, err;
};

// Runs the program with DISPLAY as given (nullptr: not set) and QT_QPA_PLATFORM not set.
Start StartProgram(const std::string& program, const char* display) {
    // The temporary folder holds the captured output until it is read back below.
    TempDir dir;
    const std::string out = dir / "out", err = dir / "err";
    const pid_t child = fork();
    if (child == 0) {
        // Exit codes 126 and 127 keep a failed redirection or a failed exec apart from the
        // program's own exit with 1.
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        unsetenv("QT_QPA_PLATFORM");
        if (display) setenv("DISPLAY", display, 1);
        else unsetenv("DISPLAY");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Start start;
    int status = 0;
    // A failed fork or wait leaves the status at -1.
    if (child > 0 && waitpid(child, &status, 0) == child) start.status = status;
    start.out = ReadFile(out);
    start.err = ReadFile(err);
    return start;
}

TEST(NoDisplayTest, BothProgramsSayWhyAndExitWithOne) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with DISPLAY " + (c.display ? c.display : "unset"));
        const Start start = StartProgram(std::string(TERRAVANE_BIN) + "/" + c.program, c.display);
        ASSERT_TRUE(WIFEXITED(start.status)) << "status " << start.status << "\n" << start.err;
        EXPECT_EQ(WEXITSTATUS(start.status), 1);
        EXPECT_EQ(start.out, "");
        // With position 0, rfind finds the message only at the very start of standard error.
        EXPECT_EQ(start.err.rfind(c.says, 0), 0u) << start.err;
        // Exactly one newline, so the message is the only line written.
        EXPECT_EQ(std::count(start.err.begin(), start.err.end(), '\n'), 1) << start.err;
    }
}

} // namespace
