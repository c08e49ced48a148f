// The desktop that a test starts (its X server, window manager and game window) ends with the
// test however the test ends: a test that crashes runs no destructor. The X server leaves
// neither its socket nor its lock file behind.

#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::test::WaitUntil;

// Gone, or a zombie that nobody reaps (as under a container's first process).
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

bool ServerAnswers(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d) XCloseDisplay(d);
    return d != nullptr;
}

TEST(X11SessionTest, WhatACrashedTestStartedEndsWithIt) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(report[0]);
        platform::test::XvfbServer xvfb;
        std::string error;
        if (!xvfb.Start(320, 240, &error)) _exit(3);
        platform::test::ChildProcess wm = platform::test::StartWindowManager(xvfb.Display());
        platform::test::ChildProcess game = platform::test::StartStandinGame(xvfb.Display(), "Game", "/dev/null");
        const std::string said = xvfb.Display() + " " + std::to_string(wm.Pid()) + " " + std::to_string(game.Pid()) + "\n";
        if (write(report[1], said.data(), said.size()) != ssize_t(said.size())) _exit(4);
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    close(report[1]);
    char buffer[128] = {};
    ssize_t got = 0, n = 0;
    // Up to the line's end: a process that outlives the test may hold the pipe open.
    while (got < ssize_t(sizeof buffer - 1) && !std::strchr(buffer, '\n') &&
           (n = read(report[0], buffer + got, sizeof buffer - 1 - got)) > 0)
        got += n;
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(test, &status, 0), test);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the test process did not get as far as its crash: " << status;

    char display[64] = {};
    int wm = 0, game = 0;
    ASSERT_EQ(std::sscanf(buffer, "%63s %d %d", display, &wm, &game), 3) << buffer;
    const bool serverGone = WaitUntil([&] { return !ServerAnswers(display); }, std::chrono::seconds(10));
    const bool gameGone = game > 0 && WaitUntil([&] { return Gone(game); }, std::chrono::seconds(10));
    const bool wmGone = wm <= 0 || WaitUntil([&] { return Gone(wm); }, std::chrono::seconds(10));
    // Whatever failed is not left running beyond this test.
    if (game > 0 && !gameGone) kill(game, SIGKILL);
    if (wm > 0 && !wmGone) kill(wm, SIGKILL);
    EXPECT_TRUE(serverGone) << "the X server " << display << " outlived the test";
    const std::string number = std::string(display).substr(1);
    for (const std::string& left : {"/tmp/.X11-unix/X" + number, "/tmp/.X" + number + "-lock"})
        EXPECT_TRUE(WaitUntil([&] { return access(left.c_str(), F_OK) != 0; }, std::chrono::seconds(10)))
            << left << " was left behind";
    EXPECT_TRUE(gameGone) << "the game window outlived the test";
    EXPECT_TRUE(wmGone) << "the window manager outlived the test";
}

} // namespace
