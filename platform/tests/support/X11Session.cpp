/*
 * Starts the pieces of a private X desktop for tests and takes them down again: an Xvfb server,
 * one of three window managers, and other programs. Each program runs as a ChildProcess whose pid
 * is signalled, reaped and reset to -1 on its way out. Spawn forks with a parent-death signal, so
 * children die with the test process. Terminate sends SIGTERM, waits about three seconds, then
 * kills. Each window-manager start polls through WaitUntil on an X connection of its own until the
 * manager marks the root window, and gives back a non-running ChildProcess when the manager ends
 * or time runs out first. All of these take the display name that XvfbServer::Start sets, so the
 * server comes first.
 */
#include "platform/tests/support/X11Session.h"

#include "platform/tests/support/TempDir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <csignal>
#include <set>
#include <sstream>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// execve below hands children this environment, so a variable set with setenv before a spawn
// reaches the child.
extern char** environ;

namespace platform::test {
namespace {

// Every process a test starts ends with the test, however the test ends: a crash or an abort
// runs no destructor, and an Xvfb, window manager or game left behind would outlive the run.
// The X server is sent SIGTERM, on which it removes its socket and lock file; killed, it would
// leave them behind.
pid_t Spawn(const std::vector<std::string>& args, const std::string& workingDir = std::string(),
            int deathSignal = SIGKILL) {
    // The pointers refer into `args`, which the child still holds at exec; building the vector
    // before fork keeps allocation out of the child.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // In the parent this returns the child's pid, or -1 when fork failed, which callers treat as
    // not running.
    if (pid != 0) return pid;
    // Only calls that are safe between fork and exec in a program with threads.
    if (prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || getppid() != parent) _exit(127);
    // stdout and stderr go to /dev/null; this descriptor itself closes at exec, while its dup2
    // copies on 1 and 2 stay open.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    // Exit status 127 marks every failure in the child, an exec that did not happen included;
    // Ended later reaps that exit like any other.
    execve(argv[0], argv.data(), environ);
    _exit(127);
}

void Terminate(pid_t pid) {
    // pid <= 0 means nothing was started or it was already reaped, so no signal goes out.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // 300 polls of 10 ms give the process about three seconds to end on SIGTERM; a waitpid error
    // other than EINTR, such as a child already reaped, also ends the wait.
    for (int i = 0; i < 300; ++i) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running after the grace period: SIGKILL, then a blocking waitpid so no zombie is left.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

} // namespace

namespace {

// Returns the first executable `name` found in a PATH directory, or an empty string; with PATH
// unset it searches /usr/bin, then /bin.
std::string FindProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= bound lets the segment after the last colon be tried; an empty segment is skipped by
    // colon > start rather than read as the current folder. Example: "/a::/b" tries /a/name, skips
    // the empty one, then tries /b/name.
    while (start <= all.size()) {
        size_t colon = all.find(':', start);
        if (colon == std::string::npos) colon = all.size();
        std::string candidate = all.substr(start, colon - start) + "/" + name;
        if (colon > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return std::string();
}

// The window a window manager names on the root window as its own, once it manages the screen
// (the same window names itself, so a mark left by one that ended does not count).
bool Managed(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    auto windowIn = [&](Window w) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window found = 0;
        // One 32-bit item of type WINDOW is asked for; Xlib hands format-32 data back as an array
        // of long, hence the cast.
        if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && type == XA_WINDOW && count == 1)
            found = Window(reinterpret_cast<long*>(data)[0]);
        if (data) XFree(data);
        return found;
    };
    // Errors are swallowed while looking, because the window named on the root may already be
    // destroyed and reading its property would raise BadWindow; the XSync before the old handler
    // returns makes any such error arrive while the silent one is still in place.
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window wm = windowIn(DefaultRootWindow(d));
    const bool managed = wm != 0 && windowIn(wm) == wm;
    XSync(d, False);
    XSetErrorHandler(old);
    return managed;
}

} // namespace

std::string FindXvfb() { return FindProgram("Xvfb"); }
std::string FindOpenbox() { return FindProgram("openbox"); }

ChildProcess StartWindowManager(const std::string& display) {
    const std::string openbox = FindOpenbox();
    if (openbox.empty()) return ChildProcess();
    // Openbox runs the start-up command once it has taken the screen over and set itself up;
    // a client mapped earlier may meet its first focus changes.
    TempDir dir;
    // The file lives in the temporary folder, which goes away when this function returns.
    const std::string ready = dir / "ready";
    // env execs openbox, so the process is openbox's own.
    ChildProcess wm({"/usr/bin/env", "DISPLAY=" + display, openbox, "--sm-disable", "--config-file",
                     TERRAVANE_OPENBOX_CONFIG, "--startup", "touch " + ready});
    // The wait uses a connection of its own, closed before returning whatever the result.
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return ChildProcess();
    // Both signs are needed: the touched file says openbox finished starting, and Managed says it
    // holds the screen. An openbox that ends stops the wait early instead of running out the
    // 15-second default.
    const bool up = WaitUntil([&] { return (access(ready.c_str(), F_OK) == 0 && Managed(d)) || wm.Ended(); });
    XCloseDisplay(d);
    // Returning an empty ChildProcess destroys `wm`, whose destructor stops openbox if it still
    // runs.
    if (!up || wm.Ended()) return ChildProcess();
    return wm;
}

std::string FindFluxbox() { return FindProgram("fluxbox"); }

namespace {

// Waits until the manager is up, as `up` tells on a connection of its own.
ChildProcess WhenUp(ChildProcess wm, const std::string& display, const std::function<bool(Display*)>& up) {
    // `wm` arrives by value and is moved back out on success; on any failure it is destroyed here,
    // which stops the manager.
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return ChildProcess();
    const bool ready = WaitUntil([&] { return up(d) || wm.Ended(); });
    XCloseDisplay(d);
    if (!ready || wm.Ended()) return ChildProcess();
    return wm;
}

} // namespace

ChildProcess StartFluxbox(const std::string& display, const std::string& home) {
    const std::string fluxbox = FindFluxbox();
    if (fluxbox.empty()) return ChildProcess();
    // Without a wallpaper setter installed, its style's background brings up a message box at a
    // moment of its own, which takes the keyboard from the tests' windows.
    std::error_code error;
    // Errors are ignored: when the folder or overlay cannot be written, fluxbox still starts, only
    // without the override.
    std::filesystem::create_directories(home + "/.fluxbox", error);
    std::ofstream(home + "/.fluxbox/overlay") << "background: none\n";
    return WhenUp(ChildProcess({"/usr/bin/env", "DISPLAY=" + display, "HOME=" + home, fluxbox}), display, Managed);
}

ChildProcess StartTestWindowManager(const std::string& program, const std::string& display, int focusDelayMs) {
    // The display is the program's first argument, and the delay its second only when positive; 0
    // or less leaves it out.
    std::vector<std::string> argv{program, display};
    if (focusDelayMs > 0) argv.push_back(std::to_string(focusDelayMs));
    return WhenUp(ChildProcess(argv), display, [](Display* d) {
        // Passing False creates the atom if no client has yet, so the loop compares against a real
        // atom. Readiness is only the root window carrying a property of that name, whatever its
        // value.
        const Atom mark = XInternAtom(d, "TERRAVANE_TEST_WM", False);
        int n = 0;
        Atom* props = XListProperties(d, DefaultRootWindow(d), &n);
        bool found = false;
        for (int i = 0; i < n; ++i) found = found || props[i] == mark;
        if (props) XFree(props);
        return found;
    });
}

DisplayConnection OpenDisplay(const std::string& display) {
    // The lambda captures nothing, so it converts to the function-pointer deleter; a null result
    // from XOpenDisplay gives a null connection, and the deleter never runs on it.
    return DisplayConnection(XOpenDisplay(display.c_str()), [](Display* d) { XCloseDisplay(d); });
}

// Polls every 20 ms; after the deadline one last check decides, so a condition that turns true
// during the final sleep still counts. The 15 s default gives about 750 checks.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A failed fork leaves pid_ at -1, so Running is false; a failed exec still gives a positive pid
// until Ended reaps its exit.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& workingDir)
    : pid_(Spawn(argv, workingDir)) {}

bool ChildProcess::Ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    // Once reaped, the pid is cleared so Stop never signals a number the system may have handed to
    // another process; ECHILD and other errors count as ended too.
    if (r == pid_ || (r < 0 && errno != EINTR)) {
        pid_ = -1;
        return true;
    }
    return false;
}

ChildProcess::~ChildProcess() { Stop(); }

void ChildProcess::Stop() {
    Terminate(pid_);
    pid_ = -1;
}

// Goes through Terminate's SIGTERM first so Xvfb can remove its socket and lock file; a server
// never started has pid_ -1 and gets nothing.
XvfbServer::~XvfbServer() { Terminate(pid_); }

bool XvfbServer::Start(int width, int height, std::string* error) {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        *error = "Xvfb is not installed";
        return false;
    }
    // Numbers start somewhere in 90..489, picked by process id, and count up. Pid 12345 gives 90 +
    // 345 = 435, so :435 through :494 are tried.
    const int first = 90 + int(getpid() % 400);
    for (int attempt = 0; attempt < 60; ++attempt) {
        const int number = first + attempt;
        // Xvfb writes the display number to this pipe once it accepts clients; a display in
        // use makes it end instead.
        int ready[2];
        // Both ends start close-on-exec; then only the write end is cleared, so Xvfb inherits it
        // across exec while the read end stays out of it.
        if (pipe2(ready, O_CLOEXEC) != 0) break;
        fcntl(ready[1], F_SETFD, 0);
        pid_t pid = Spawn({xvfb, ':' + std::to_string(number), "-screen", "0",
                           std::to_string(width) + "x" + std::to_string(height) + "x24",
                           "-nolisten", "tcp", "-br", "-noreset", "-displayfd",
                           std::to_string(ready[1])},
                          std::string(), SIGTERM);
        // The parent's copy of the write end is closed so that, once Xvfb holds the only one, its
        // exit makes read return 0 and the loop below stops at once.
        close(ready[1]);
        if (pid < 0) {
            close(ready[0]);
            break;
        }
        std::string said;
        // Reads until a full line arrives or 20 seconds pass; a 200 ms poll timeout only rechecks
        // the deadline, and end of file or a read error leaves without a line.
        struct pollfd p {ready[0], POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            ssize_t n = read(ready[0], buf, sizeof buf);
            if (n <= 0) break;
            said.append(buf, size_t(n));
        }
        close(ready[0]);
        if (said.find('\n') != std::string::npos) {
            pid_ = pid;
            display_ = ':' + std::to_string(number);
            return true;
        }
        // No line: the server exited because the display was taken, or it hung, so it is stopped
        // and reaped before the next number.
        Terminate(pid);
    }
    *error = "no Xvfb display could be started";
    return false;
}

bool ShowPrimaryOutputAt(const std::string& display, int left, int top, int width, int height,
                         std::string* error) {
    // The unique_ptr closes the connection on every return below.
    auto close = [](Display* d) { XCloseDisplay(d); };
    std::unique_ptr<Display, decltype(close)> connection(XOpenDisplay(display.c_str()), close);
    if (!connection) {
        *error = "cannot open display " + display;
        return false;
    }
    Display* d = connection.get();
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, root);
    // The call needs both an output and a CRTC; only the first of each is used.
    if (!resources || resources->noutput < 1 || resources->ncrtc < 1) {
        if (resources) XRRFreeScreenResources(resources);
        *error = "the server has no RandR output";
        return false;
    }
    std::string name = std::to_string(width) + "x" + std::to_string(height);
    XRRModeInfo mode;
    std::memset(&mode, 0, sizeof mode);
    mode.width = unsigned(width);
    mode.height = unsigned(height);
    // With totals equal to the visible size and a clock of 60 × hTotal × vTotal, the refresh works
    // out to 60 Hz; 640x480 gives 60 × 640 × 480 = 18,432,000.
    mode.hTotal = unsigned(width);
    mode.vTotal = unsigned(height);
    mode.dotClock = 60ul * mode.hTotal * mode.vTotal;
    // The name points into the local string, which lives until this function returns, past the
    // request that sends it.
    mode.name = name.data();
    mode.nameLength = unsigned(name.size());
    RROutput output = resources->outputs[0];
    const RRMode id = XRRCreateMode(d, root, &mode);
    XRRAddOutputMode(d, output, id);
    // The first CRTC, set at (left, top) with this width × height mode and the chosen output,
    // makes that output show just that rectangle of the screen.
    const Status status =
        XRRSetCrtcConfig(d, resources, resources->crtcs[0], CurrentTime, left, top, id, RR_Rotate_0, &output, 1);
    XRRSetOutputPrimary(d, root, output);
    // Waits until the server has handled the mode, CRTC and primary requests, so the layout is in
    // place before returning.
    XSync(d, False);
    XRRFreeScreenResources(resources);
    if (status != RRSetConfigSuccess) {
        *error = "the server refused the output's new area";
        return false;
    }
    return true;
}

std::string StandinProgram(StandinAs as) {
    // Picks one of two paths fixed at build time.
    return as == StandinAs::WineProgram ? TERRAVANE_STANDIN_WINE : TERRAVANE_STANDIN_GAME;
}

ChildProcess StartStandinGame(const std::string& display, const std::string& title,
                              const std::string& log, const std::string& geometry,
                              const std::string& color, StandinAs as) {
    return ChildProcess({StandinProgram(as), "--display", display, "--title", title, "--log",
                         log, "--geometry", geometry, "--color", color});
}

std::vector<std::string> KeysIn(const std::string& log) {
    static const std::set<std::string> modifiers{"Shift_L", "Control_L", "Alt_L", "Meta_L"};
    std::vector<std::string> keys;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        // Keeps lines starting with "key " and drops those whose name, the text after the first
        // space, is one of the four modifiers: "key X Shift_L" is dropped and "key X a" is kept as
        // "X a".
        if (line.rfind("key ", 0) != 0) continue;
        std::string rest = line.substr(4);
        // With no space in the rest, npos + 1 wraps to 0 and the whole rest is checked as the
        // name.
        if (!modifiers.count(rest.substr(rest.find(' ') + 1))) keys.push_back(rest);
    }
    return keys;
}

} // namespace platform::test
