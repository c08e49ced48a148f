// A very small reparenting window manager for the key-sending tests, so that they see what a
// desktop with a window manager looks like: clients inside frames, WM_STATE, minimising on
// request, activation through _NET_ACTIVE_WINDOW, and windows that ask to stay above the others
// (_NET_WM_STATE_ABOVE) kept on top when another is raised.
//
//   platform_test_window_manager DISPLAY [FOCUS_DELAY_MS]
//
// With FOCUS_DELAY_MS it gives a newly shown window the keyboard that many milliseconds late, as
// a manager on a loaded machine may; activation requests are answered at once.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <chrono>
#include <cstdlib>
#include <map>

namespace {

Display* d;
Atom wmState, netActive, changeState, netState, netAbove;
std::map<Window, Window> frames; // client -> frame
std::map<Window, int> expectedUnmaps;
bool redirectRefused = false;
using Clock = std::chrono::steady_clock;
std::chrono::milliseconds focusDelay{0};
Window lateFocus = 0; // the newly shown window to get the keyboard at lateFocusAt
Clock::time_point lateFocusAt;

int OnError(Display*, XErrorEvent* e) {
    if (e->request_code == X_ChangeWindowAttributes && e->error_code == BadAccess)
        redirectRefused = true;
    return 0; // clients come and go; their errors do not matter here
}

void SetState(Window client, long state) {
    long data[2] = {state, None};
    XChangeProperty(d, client, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2);
}

bool StaysAbove(Window client) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool above = false;
    if (XGetWindowProperty(d, client, netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i) above = above || reinterpret_cast<Atom*>(data)[i] == netAbove;
    if (data) XFree(data);
    return above;
}

void Show(Window client, bool newlyShown = false) {
    Window frame = frames[client];
    XMapWindow(d, client);
    XMapRaised(d, frame);
    SetState(client, NormalState);
    if (newlyShown && focusDelay.count() > 0) {
        lateFocus = client;
        lateFocusAt = Clock::now() + focusDelay;
    } else {
        XSetInputFocus(d, client, RevertToParent, CurrentTime);
    }
    for (const auto& [other, otherFrame] : frames)
        if (other != client && StaysAbove(other)) XRaiseWindow(d, otherFrame);
}

void Manage(Window client) {
    if (!frames.count(client)) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, client, &a);
        Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), a.x, a.y, unsigned(a.width),
                                           unsigned(a.height) + 20, 1, 0xFFFFFF, 0x808080);
        XSelectInput(d, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        XAddToSaveSet(d, client);
        XReparentWindow(d, client, frame, 0, 20);
        frames[client] = frame;
    }
    Show(client, true);
}

// The late focus, once its time has come; until then, waits at most that long for an event.
void FocusLate() {
    if (!lateFocus) return;
    const auto left = lateFocusAt - Clock::now();
    if (left > Clock::duration::zero()) {
        if (XPending(d)) return;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval wait{micros / 1000000, micros % 1000000};
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        if (select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &wait) > 0) return;
    }
    if (frames.count(lateFocus)) XSetInputFocus(d, lateFocus, RevertToParent, CurrentTime);
    lateFocus = 0;
    XFlush(d);
}

void Minimise(Window client) {
    auto it = frames.find(client);
    if (it == frames.end()) return;
    ++expectedUnmaps[client];
    XUnmapWindow(d, client);
    XUnmapWindow(d, it->second);
    SetState(client, IconicState);
}

} // namespace

int main(int argc, char** argv) {
    d = XOpenDisplay(argc > 1 ? argv[1] : nullptr);
    if (!d) return 1;
    if (argc > 2) focusDelay = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
    XSetErrorHandler(OnError);
    wmState = XInternAtom(d, "WM_STATE", False);
    netActive = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    changeState = XInternAtom(d, "WM_CHANGE_STATE", False);
    netState = XInternAtom(d, "_NET_WM_STATE", False);
    netAbove = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    if (redirectRefused) return 1;
    // Tests wait for this mark before they open windows.
    long one = 1;
    XChangeProperty(d, root, XInternAtom(d, "TERRAVANE_TEST_WM", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&one), 1);
    XSync(d, False);

    for (;;) {
        FocusLate();
        if (lateFocus && !XPending(d)) continue;
        XEvent ev;
        XNextEvent(d, &ev);
        switch (ev.type) {
        case MapRequest:
            Manage(ev.xmaprequest.window);
            break;
        case ConfigureRequest: {
            XWindowChanges changes{};
            changes.x = ev.xconfigurerequest.x;
            changes.y = ev.xconfigurerequest.y;
            changes.width = ev.xconfigurerequest.width;
            changes.height = ev.xconfigurerequest.height;
            XConfigureWindow(d, ev.xconfigurerequest.window,
                             unsigned(ev.xconfigurerequest.value_mask) & (CWX | CWY | CWWidth | CWHeight),
                             &changes);
            break;
        }
        case ClientMessage: {
            Window client = ev.xclient.window;
            if (ev.xclient.message_type == netActive && frames.count(client))
                Show(client);
            else if (ev.xclient.message_type == changeState && ev.xclient.data.l[0] == IconicState)
                Minimise(client);
            break;
        }
        case UnmapNotify: {
            Window client = ev.xunmap.window;
            auto it = frames.find(client);
            if (it == frames.end()) break;
            if (expectedUnmaps[client] > 0) {
                --expectedUnmaps[client];
            } else { // the client withdrew its window
                XUnmapWindow(d, it->second);
                SetState(client, WithdrawnState);
            }
            break;
        }
        case DestroyNotify: {
            auto it = frames.find(ev.xdestroywindow.window);
            if (it != frames.end()) {
                XDestroyWindow(d, it->second);
                frames.erase(it);
            }
            break;
        }
        default:
            break;
        }
    }
}
