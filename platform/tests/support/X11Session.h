#pragma once
// A private X server for one test: Xvfb on the first free display number from a starting
// point that differs between processes, so tests run in parallel without clashing. Ready when
// the server itself says so. Also starts the stand-in game window on it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

typedef struct _XDisplay Display;

namespace platform::test {

// A connection of the test's own to an X display, closed at the end of its scope.
using DisplayConnection = std::unique_ptr<Display, void (*)(Display*)>;
// Null when the display cannot be opened.
DisplayConnection OpenDisplay(const std::string& display);

// The Xvfb program on PATH; empty when it is not installed.
std::string FindXvfb();

// Waits until `done` holds or the time is up; the result of the last check.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

class ChildProcess {
public:
    ChildProcess() = default;
    // Starts argv[0] (a path) in `workingDir`, or in the current folder when it is empty.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::string& workingDir = std::string());
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        if (this != &other) {
            Stop();
            pid_ = other.pid_;
            other.pid_ = -1;
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    bool Running() const { return pid_ > 0; }
    // True once the process has ended by itself (it is then reaped) or was never started.
    bool Ended();
    pid_t Pid() const { return pid_; }
    void Stop();

private:
    pid_t pid_ = -1;
};

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // A screen of width x height at 24 bits with a black root window.
    bool Start(int width, int height, std::string* error);
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Makes the server's one output show only the rectangle of its screen, as one of two monitors
// would, and marks it primary. False with the reason when the server refuses.
bool ShowPrimaryOutputAt(const std::string& display, int left, int top, int width, int height,
                         std::string* error);

// The openbox program on PATH; empty when it is not installed.
std::string FindOpenbox();

// Debian's openbox with our own configuration (no menus, no key bindings, a theme it ships),
// as a desktop has it. Returns once it manages the screen (it has marked the root window as
// its own); a process that is not running when it did not come up in time.
ChildProcess StartWindowManager(const std::string& display);

// What the stand-in runs as: a program of its own (a terminal titled like the game, say), or a Wine
// program as the game is (its executable named like Wine's loader).
enum class StandinAs { Native, WineProgram };

// The fluxbox program on PATH; empty when it is not installed.
std::string FindFluxbox();

// Debian's fluxbox with its default settings, which it writes into `home` (its HOME) as it starts,
// but for a style's background, which it leaves alone.
// It gives the keyboard to every window it shows, whatever the window asks. Returns once it
// manages the screen; a process that is not running when it did not come up in time.
ChildProcess StartFluxbox(const std::string& display, const std::string& home);

// The tests' own small window manager (`program`), which gives the keyboard to every window it
// shows (with `focusDelayMs`, that long after it showed a new one) and says nothing of the
// desktop conventions. Returns once it manages the screen; a process that is not running when it
// did not come up in time.
ChildProcess StartTestWindowManager(const std::string& program, const std::string& display, int focusDelayMs = 0);

// The stand-in's program, as it runs as `as`.
std::string StandinProgram(StandinAs as);

// Starts the stand-in game window; its log is the file `log`.
ChildProcess StartStandinGame(const std::string& display, const std::string& title,
                              const std::string& log, const std::string& geometry = "0,0,640,480",
                              const std::string& color = "204060", StandinAs as = StandinAs::Native);

// The key lines of a stand-in's log without the modifier keys themselves, as "MODS NAME".
std::vector<std::string> KeysIn(const std::string& log);

} // namespace platform::test
