// The keys an X server is sent, whoever receives them.
//
//   terravane_key_recorder --log FILE [--display :N]
//
// Records every key press the X server handles (through the RECORD extension, so also keys
// that no window takes) and writes one line per press, flushed at once:
//   ready               recording has begun
//   key MODS NAME       MODS is "-" or ctrl, alt, shift joined by "+": the modifier keys held
//                       besides this one; NAME the key's symbol name with Shift applied (Q, q,
//                       period, Return, Down, Control_L)
// in the words of the stand-in games' logs, so that what Terravane typed can be compared line
// by line with what a game received. Runs until it is ended (SIGTERM).

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <poll.h>

namespace {

struct Recorder {
    Display* control = nullptr; // answers questions about the keyboard map
    FILE* log = nullptr;
    std::set<unsigned> held;    // keycodes of modifier keys now down
};

// The keysym a keycode types at shift level `level`, read from the server's current map:
// a key sender may bind a spare keycode just before it types with it.
KeySym SymbolOf(Display* d, unsigned keycode, int level) {
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(d, KeyCode(keycode), 1, &perCode);
    if (!syms) return NoSymbol;
    KeySym sym = perCode > level ? syms[level] : NoSymbol;
    if (sym == NoSymbol && level > 0 && perCode > 0) sym = syms[0];
    XFree(syms);
    return sym;
}

enum Modifier { kNone, kCtrl, kAlt, kShift };

Modifier ModifierOf(KeySym sym) {
    switch (sym) {
    case XK_Control_L: case XK_Control_R: return kCtrl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return kAlt;
    case XK_Shift_L: case XK_Shift_R: return kShift;
    default: return kNone;
    }
}

bool Holds(const Recorder& r, Modifier m, unsigned except) {
    for (unsigned code : r.held)
        if (code != except && ModifierOf(SymbolOf(r.control, code, 0)) == m) return true;
    return false;
}

void OnData(XPointer closure, XRecordInterceptData* data) {
    auto& r = *reinterpret_cast<Recorder*>(closure);
    if (data->category == XRecordStartOfData) {
        std::fprintf(r.log, "ready\n");
        std::fflush(r.log);
    } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        const int type = event->u.u.type & 0x7f;
        const unsigned code = event->u.u.detail;
        if (type == KeyPress) {
            const bool ctrl = Holds(r, kCtrl, code), alt = Holds(r, kAlt, code), shift = Holds(r, kShift, code);
            const KeySym sym = SymbolOf(r.control, code, shift ? 1 : 0);
            std::string mods;
            for (auto [on, name] : {std::pair{ctrl, "ctrl"}, {alt, "alt"}, {shift, "shift"}})
                if (on) mods.append(mods.empty() ? "" : "+").append(name);
            const char* name = XKeysymToString(sym);
            std::fprintf(r.log, "key %s %s\n", mods.empty() ? "-" : mods.c_str(), name ? name : "NoSymbol");
            std::fflush(r.log);
            if (ModifierOf(SymbolOf(r.control, code, 0)) != kNone) r.held.insert(code);
        } else if (type == KeyRelease) {
            r.held.erase(code);
        }
    }
    XRecordFreeData(data);
}

} // namespace

int main(int argc, char** argv) {
    std::string logPath, displayName;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--log")) logPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--display")) displayName = argv[i + 1];
        else logPath.clear(), i = argc;
    }
    if (logPath.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s --log FILE [--display :N]\n", argv[0]);
        return 2;
    }
    Recorder r;
    const char* name = displayName.empty() ? nullptr : displayName.c_str();
    r.control = XOpenDisplay(name);
    Display* data = XOpenDisplay(name);
    if (!r.control || !data) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(r.control, &major, &minor)) {
        std::fprintf(stderr, "%s: the X server has no RECORD extension\n", argv[0]);
        return 1;
    }
    r.log = std::fopen(logPath.c_str(), "a");
    if (!r.log) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], logPath.c_str());
        return 1;
    }

    XRecordClientSpec clients = XRecordAllClients;
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordContext context = XRecordCreateContext(r.control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(r.control, False);
    if (!context || !XRecordEnableContextAsync(data, context, OnData, reinterpret_cast<XPointer>(&r))) {
        std::fprintf(stderr, "%s: cannot record\n", argv[0]);
        return 1;
    }
    pollfd fd{ConnectionNumber(data), POLLIN, 0};
    for (;;) {
        XRecordProcessReplies(data);
        if (poll(&fd, 1, -1) < 0) return 1;
    }
}
