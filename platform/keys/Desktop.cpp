#include "platform/keys/Desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace platform::keys {
namespace {

// How long an activation may take, finding the window included.
constexpr std::chrono::seconds kActivationWait{2};

// Windows may vanish while we look at them; their errors must not end the program (Xlib's
// default handler exits).
int g_lastError = 0;
int RecordError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* d) : d_(d) {
        XSync(d_, False);
        g_lastError = 0;
        old_ = XSetErrorHandler(RecordError);
    }
    ~ErrorTrap() {
        XSync(d_, False);
        XSetErrorHandler(old_);
    }
    bool Failed() {
        XSync(d_, False);
        return g_lastError != 0;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* d_;
    XErrorHandler old_;
};

std::optional<std::string> StringProperty(Display* d, Window w, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actualType, &format, &count,
                           &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> result;
    if (actualType != None && format == 8 && data)
        result = std::string(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return result;
}

std::optional<std::string> TitleOf(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (auto t = StringProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8)) return t;
    return StringProperty(d, w, XA_WM_NAME, AnyPropertyType);
}

// The first item of a property of 32-bit items (Xlib hands them over as longs).
std::optional<long> FirstItem(Display* d, Window w, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> item;
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data && actualType == type && format == 32 && count >= 1)
        item = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return item;
}

// The ICCCM state a window manager gives its clients; -1 when there is none.
long WmState(Display* d, Window w) {
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    return FirstItem(d, w, wmState, wmState).value_or(-1);
}

std::vector<Window> Children(Display* d, Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(d, w, &root, &parent, &kids, &n) && kids) {
        out.assign(kids, kids + n);
        XFree(kids);
    }
    return out;
}

// A window manager's frame holds the client window a few levels down.
Window ClientBelow(Display* d, Window frame, int depth) {
    if (depth == 0) return 0;
    for (Window c : Children(d, frame)) {
        if (WmState(d, c) >= 0) return c;
        if (Window deeper = ClientBelow(d, c, depth - 1)) return deeper;
    }
    return 0;
}

Window TopOf(Display* d, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return w;
        if (kids) XFree(kids);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

bool Shown(Display* d, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

} // namespace

Desktop::Desktop(const std::string& displayName) {
    display_ = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display_) throw DesktopError("Cannot open display " + displayName);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        throw DesktopError("The display has no XTest extension");
    }
}

Desktop::~Desktop() {
    if (!borrowed_.empty()) {
        ErrorTrap trap(display_);
        // Give the spare keycodes back once the last keys have had time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        KeySym none[2] = {NoSymbol, NoSymbol};
        for (const auto& [keysym, keycode] : borrowed_)
            XChangeKeyboardMapping(display_, int(keycode), 2, none, 1);
    }
    XCloseDisplay(display_);
}

std::vector<std::pair<WindowId, std::string>> Desktop::TopLevelWindows() {
    ErrorTrap trap(display_);
    std::vector<std::pair<WindowId, std::string>> result;
    std::vector<Window> stack = Children(display_, DefaultRootWindow(display_));
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        Window client = WmState(display_, *it) >= 0 ? *it : ClientBelow(display_, *it, 3);
        if (client) {
            result.emplace_back(client, TitleOf(display_, client).value_or(std::string()));
        } else if (auto title = TitleOf(display_, *it)) {
            result.emplace_back(*it, *title); // no window manager: the window itself
        }
    }
    return result;
}

namespace {

// The windows that satisfy `matches` (given a window and its title): those shown or minimised
// first, then those their programs have withdrawn; topmost first in each.
template <typename Match>
std::vector<WindowId> Matching(Display* d, const std::vector<std::pair<WindowId, std::string>>& windows,
                               Match matches) {
    std::vector<WindowId> present, withdrawn;
    for (const auto& [id, title] : windows) {
        if (!matches(id, title)) continue;
        (Shown(d, id) || WmState(d, id) == IconicState ? present : withdrawn).push_back(id);
    }
    present.insert(present.end(), withdrawn.begin(), withdrawn.end());
    return present;
}

// The first of them.
template <typename Match>
WindowId Pick(Display* d, const std::vector<std::pair<WindowId, std::string>>& windows, Match matches) {
    const auto found = Matching(d, windows, matches);
    return found.empty() ? 0 : found.front();
}

} // namespace

WindowId Desktop::FindWindow(const std::string& title) {
    const auto found = FindWindows(title);
    return found.empty() ? 0 : found.front();
}

std::vector<WindowId> Desktop::FindWindows(const std::string& title) {
    auto windows = TopLevelWindows();
    ErrorTrap trap(display_);
    return Matching(display_, windows, [&](WindowId, const std::string& t) { return t == title; });
}

long Desktop::WindowPid(WindowId window) {
    ErrorTrap trap(display_);
    long pid = FirstItem(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL)
                   .value_or(0);
    if (trap.Failed() || pid <= 0 || pid > 0x7fffffffL) return 0;
    return pid;
}

namespace {

// True when `ancestor` is `w` or lies above it in the window tree.
bool Contains(Display* d, Window ancestor, Window w) {
    const Window root = DefaultRootWindow(d);
    while (w && w != root) {
        if (w == ancestor) return true;
        Window r = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &kids, &n)) return false;
        if (kids) XFree(kids);
        w = parent;
    }
    return false;
}

// Keys typed now reach `w`: the focus is on it, on a window inside it, or on the frame a window
// manager put around it.
Window Focus(Display* d) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == PointerRoot ? None : focus;
}

bool HasKeyboard(Display* d, Window w) {
    const Window focus = Focus(d);
    return focus != None && (Contains(d, w, focus) || Contains(d, focus, w));
}

// The focus is on `w` or a window inside it (not merely on its frame).
bool FocusInside(Display* d, Window w) {
    const Window focus = Focus(d);
    return focus != None && Contains(d, w, focus);
}

// How a window takes the keyboard. Most windows let whoever activates them set the X focus on
// them. A window whose input hint is off and that lists WM_TAKE_FOCUS (Wine's, and any other
// "globally active" client) sets the focus itself, and only when it is sent WM_TAKE_FOCUS: Wine
// activates its window then and no earlier, so keys that reach it before that are lost.
bool TakesFocusItself(Display* d, Window w) {
    bool inputHintOff = false;
    if (XWMHints* hints = XGetWMHints(d, w)) {
        inputHintOff = (hints->flags & InputHint) && !hints->input;
        XFree(hints);
    }
    if (!inputHintOff) return false;
    Atom* protocols = nullptr;
    int count = 0;
    bool takeFocus = false;
    if (XGetWMProtocols(d, w, &protocols, &count)) {
        const Atom wanted = XInternAtom(d, "WM_TAKE_FOCUS", False);
        takeFocus = std::find(protocols, protocols + count, wanted) != protocols + count;
        XFree(protocols);
    }
    return takeFocus;
}

// A window manager that says it follows the desktop conventions and activates on request.
bool ManagerActivates(Display* d) {
    const Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const auto wm = FirstItem(d, root, check, XA_WINDOW);
    if (!wm || FirstItem(d, Window(*wm), check, XA_WINDOW) != wm) return false; // stale or none
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool active = false;
    if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const Atom wanted = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        const long* atoms = reinterpret_cast<const long*>(data);
        active = std::find(atoms, atoms + count, long(wanted)) != atoms + count;
    }
    if (data) XFree(data);
    return active;
}

// The window manager may activate on request. A client that takes the focus itself compares
// the time of the request with its last focus change, so the request carries the server's
// current time rather than CurrentTime.
void RequestActivation(Display* d, Window w, unsigned long now) {
    // A minimised window is restored. One that its program has not shown yet (or has withdrawn)
    // is left to it: mapped from here, it could show before its program has said how it takes
    // the keyboard.
    if (!Shown(d, w) && WmState(d, w) == IconicState) XMapRaised(d, w);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2; // request from a pager: honoured without focus-stealing checks
    ev.xclient.data.l[1] = long(now);
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ev);
    XRaiseWindow(d, TopOf(d, w));
    XSync(d, False);
}

// What a window manager sends a client that takes the focus itself when it activates it.
void SendTakeFocus(Display* d, Window w, unsigned long now) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_TAKE_FOCUS", False));
    ev.xclient.data.l[1] = long(now);
    XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
}

} // namespace

unsigned long Desktop::ServerTime() {
    // A change to a property of a window of our own comes back stamped with the server's time.
    if (!clock_) {
        XSetWindowAttributes a{};
        a.event_mask = PropertyChangeMask;
        clock_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, InputOnly,
                               CopyFromParent, CWEventMask, &a);
    }
    const Atom stamp = XInternAtom(display_, "TERRAVANE_TIME", False);
    XChangeProperty(display_, clock_, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    do XWindowEvent(display_, clock_, PropertyChangeMask, &ev);
    while (ev.xproperty.atom != stamp);
    return ev.xproperty.time;
}

void Desktop::WatchFocusOf(WindowId w) {
    if (activated_ && activated_ != w) XSelectInput(display_, activated_, NoEventMask);
    activated_ = w;
    XSelectInput(display_, w, FocusChangeMask);
    XSync(display_, False);
    XEvent ev;
    while (XCheckWindowEvent(display_, w, FocusChangeMask, &ev)) {
    }
}

bool Desktop::FocusLeftWatched() {
    XSync(display_, False);
    bool left = false;
    XEvent ev;
    while (XCheckWindowEvent(display_, activated_, FocusChangeMask, &ev)) {
        // A grab, or the focus moving to a window inside it, does not take the keyboard away.
        if (ev.type == FocusOut && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab &&
            ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
            left = true;
    }
    return left;
}

bool Desktop::AppActivate(const std::string& title, TitleMatch match) {
    return 0 != Activate([&](const std::vector<std::pair<WindowId, std::string>>& windows) {
        WindowId w = Pick(display_, windows, [&](WindowId, const std::string& t) { return t == title; });
        if (!w && match == TitleMatch::EqualOrPrefix)
            w = Pick(display_, windows, [&](WindowId, const std::string& t) { return StartsWithNoCase(t, title); });
        return w;
    });
}

WindowId Desktop::ActivateWindowOf(const std::string& title, const std::function<bool(WindowId)>& chosen) {
    return Activate([&](const std::vector<std::pair<WindowId, std::string>>& windows) {
        return Pick(display_, windows, [&](WindowId id, const std::string& t) { return t == title && chosen(id); });
    });
}

bool Desktop::ActivateWindow(WindowId window) {
    {
        ErrorTrap trap(display_);
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, window, &a) || trap.Failed()) return false;
    }
    return 0 != Activate([&](const std::vector<std::pair<WindowId, std::string>>& windows) {
        for (const auto& [id, title] : windows)
            if (id == window) return id;
        return WindowId(0);
    });
}

bool Desktop::HoldsKeyboard(WindowId window) {
    ErrorTrap trap(display_);
    return TakesFocusItself(display_, window) ? FocusInside(display_, window) : HasKeyboard(display_, window);
}

bool Desktop::IsShown(WindowId window) {
    ErrorTrap trap(display_);
    return Shown(display_, window);
}

WindowId Desktop::Activate(const std::function<WindowId(const std::vector<std::pair<WindowId, std::string>>&)>& choose) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kActivationWait;
    // A window manager may still be taking the window over (framing it, setting its state),
    // may restore it late, or may lose the request: look again and ask again until the
    // keyboard is really there.
    bool firstRequest = true;
    for (;;) {
        auto windows = TopLevelWindows();
        ErrorTrap trap(display_);
        const WindowId w = choose(windows);
        if (w) {
            bool itself = TakesFocusItself(display_, w);
            // The keys go where the focus is: for a window that takes it itself, on it or inside it.
            const auto hasKeys = [&] { return itself ? FocusInside(display_, w) : HasKeyboard(display_, w); };
            const auto activated = [&] {
                WatchFocusOf(w);
                return w;
            };
            if (w == activated_ && !FocusLeftWatched() && Shown(display_, w) && hasKeys()) return w;
            // Such a client that has the focus already, though not from us since, is asked
            // directly: the focus cannot tell when a manager's asking reaches it, and keys that
            // come first are lost. Asked here, it is asked before any key we type.
            if (itself && Shown(display_, w) && hasKeys()) {
                XRaiseWindow(display_, TopOf(display_, w));
                SendTakeFocus(display_, w, ServerTime());
                return activated();
            }
            RequestActivation(display_, w, ServerTime());
            // Such a client is never given the focus. Without a window manager that would ask
            // it (or when the manager has not done so by now) it is asked directly, once its
            // window is shown: a window that is not cannot take the focus.
            bool asked = !itself || (firstRequest && ManagerActivates(display_));
            firstRequest = false;
            const auto askAgain = std::min(deadline, Clock::now() + std::chrono::milliseconds(250));
            for (;;) {
                if (Shown(display_, w)) {
                    // A window found while its program was still setting it up may have said how it
                    // takes the keyboard only since; shown, it has.
                    if (!itself && TakesFocusItself(display_, w)) itself = true, asked = false;
                    // Asked before the focus counts: a manager may have set the focus on such a
                    // window without asking it, and the client ignores keys until it is asked.
                    if (!asked) {
                        SendTakeFocus(display_, w, ServerTime());
                        asked = true;
                    }
                    // Wait until the window itself has taken the focus.
                    if (hasKeys()) return activated();
                    if (!itself) {
                        // Fails harmlessly when the window is unmapped again meanwhile.
                        XSetInputFocus(display_, w, RevertToParent, CurrentTime);
                        XSync(display_, False);
                        if (hasKeys()) return activated();
                    }
                }
                if (Clock::now() >= askAgain) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (Clock::now() >= deadline) return 0;
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

unsigned Desktop::KeycodeFor(std::uint32_t keysym, bool& needsShift) {
    needsShift = false;
    if (auto it = borrowed_.find(keysym); it != borrowed_.end()) return it->second;
    KeyCode kc = XKeysymToKeycode(display_, keysym);
    if (kc) {
        if (XkbKeycodeToKeysym(display_, kc, 0, 0) == keysym) return kc;
        if (XkbKeycodeToKeysym(display_, kc, 0, 1) == keysym) {
            needsShift = true;
            return kc;
        }
    }
    // Not on the keyboard map: bind it to a keycode that has no symbols. The binding stays
    // while this object lives, so a receiver that reads the map late still finds it.
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(display_, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return 0;
    unsigned spare = 0;
    for (int code = maxCode; code >= minCode && !spare; --code) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k)
            if (map[(code - minCode) * perCode + k] != NoSymbol) empty = false;
        bool taken = false;
        for (const auto& [sym, used] : borrowed_)
            if (used == unsigned(code)) taken = true;
        if (empty && !taken) spare = unsigned(code);
    }
    XFree(map);
    if (!spare) return 0;
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, int(spare), 2, syms, 1);
    XSync(display_, False);
    borrowed_[keysym] = spare;
    return spare;
}

void Desktop::Key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
}

std::vector<unsigned> Desktop::StopRepeating(const std::vector<unsigned>& keycodes) {
    XKeyboardState state{};
    XGetKeyboardControl(display_, &state);
    std::vector<unsigned> stopped;
    if (state.global_auto_repeat != AutoRepeatModeOn) return stopped;
    for (unsigned key : keycodes) {
        if (key >= 256 || !((state.auto_repeats[key / 8] >> (key % 8)) & 1)) continue;
        SetRepeat(key, false);
        stopped.push_back(key);
    }
    return stopped;
}

void Desktop::SetRepeat(unsigned keycode, bool on) {
    XKeyboardControl control{};
    control.key = int(keycode);
    control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
    XChangeKeyboardControl(display_, KBKey | KBAutoRepeatMode, &control);
}

bool Desktop::SendKeys(const std::string& keys, bool wait, WindowId into) {
    auto strokes = ParseKeyString(keys);
    if (!strokes) return false;
    const unsigned shift = XKeysymToKeycode(display_, XK_Shift_L);
    const unsigned ctrl = XKeysymToKeycode(display_, XK_Control_L);
    const unsigned alt = XKeysymToKeycode(display_, XK_Alt_L);
    // Resolve every key first: a character bound to a spare key now needs the receiving
    // programs to read the new keyboard map before its key arrives.
    struct Resolved {
        unsigned code;
        bool needsShift;
    };
    std::vector<Resolved> resolved;
    const size_t borrowedBefore = borrowed_.size();
    for (const KeyStroke& stroke : *strokes) {
        bool needsShift = false;
        unsigned code = KeycodeFor(stroke.keysym, needsShift);
        resolved.push_back({code, needsShift});
    }
    if (borrowed_.size() != borrowedBefore) {
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    for (size_t i = 0; i < strokes->size(); ++i) {
        const KeyStroke& stroke = (*strokes)[i];
        const unsigned code = resolved[i].code;
        const bool needsShift = resolved[i].needsShift;
        if (!code) continue;
        // A window that took the keyboard since the last key (the user's terminal) would get the
        // rest of the string.
        if (into && !HoldsKeyboard(into)) return false;
        unsigned mods = stroke.modifiers | (needsShift ? ModShift : 0u);
        std::vector<unsigned> down;
        if ((mods & ModCtrl) && ctrl) down.push_back(ctrl);
        if ((mods & ModAlt) && alt) down.push_back(alt);
        if ((mods & ModShift) && shift) down.push_back(shift);
        down.push_back(code);
        // The X server repeats a key held longer than its repeat delay. Press and release leave
        // together, but a server starved of CPU may handle them far apart and repeat the key
        // meanwhile (one {DOWN} moving the game's menu twice): each key typed has its repeat off
        // while it is down, and as it was once it is up.
        const std::vector<unsigned> stopped = StopRepeating(down);
        for (unsigned key : down) Key(key, true);
        for (auto it = down.rbegin(); it != down.rend(); ++it) Key(*it, false);
        for (unsigned key : stopped) SetRepeat(key, true);
        if (wait) {
            XSync(display_, False);
            if (pump_) pump_();
        }
    }
    XSync(display_, False);
    return true;
}

} // namespace platform::keys
