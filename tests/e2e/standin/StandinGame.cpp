// The stand-in game window.
//
//   terravane_standin_game --title TITLE --log FILE [--display :N]
//                          [--geometry X,Y,W,H] [--color RRGGBB]
//
// Opens one top-level window with the title and background colour at the given place and
// appends a line to FILE for each event of interest, flushed at once:
//   ready                 the window is shown
//   key MODS NAME         a key press; MODS is "-" or ctrl, alt, shift joined by "+"; NAME is
//                         the key's symbol name with Shift applied (Q, Down, Return, eacute)
//   focus in | focus out  the window gained or lost the keyboard
// It ends when its window is closed or on SIGTERM.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

struct Options {
    std::string title = "Civilization III: Conquests";
    std::string log;
    std::string display;
    int x = 0, y = 0, width = 640, height = 480;
    unsigned long color = 0x204060;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--title") o.title = value;
        else if (key == "--log") o.log = value;
        else if (key == "--display") o.display = value;
        else if (key == "--color") o.color = std::strtoul(value.c_str(), nullptr, 16);
        else if (key == "--geometry") {
            if (std::sscanf(value.c_str(), "%d,%d,%d,%d", &o.x, &o.y, &o.width, &o.height) != 4)
                return false;
        } else
            return false;
    }
    return argc % 2 == 1 && !o.log.empty() && o.width > 0 && o.height > 0;
}

std::string Modifiers(unsigned state) {
    std::string mods;
    auto add = [&](const char* name) { mods += mods.empty() ? name : std::string("+") + name; };
    if (state & ControlMask) add("ctrl");
    if (state & Mod1Mask) add("alt");
    if (state & ShiftMask) add("shift");
    return mods.empty() ? "-" : mods;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: %s --title TITLE --log FILE [--display :N] "
                             "[--geometry X,Y,W,H] [--color RRGGBB]\n", argv[0]);
        return 2;
    }
    FILE* log = std::fopen(o.log.c_str(), "a");
    if (!log) return 1;
    Display* d = XOpenDisplay(o.display.empty() ? nullptr : o.display.c_str());
    if (!d) return 1;

    int screen = DefaultScreen(d);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = o.color; // a 24-bit true-colour screen takes it as RGB
    attrs.event_mask = KeyPressMask | FocusChangeMask | StructureNotifyMask;
    Window w = XCreateWindow(d, RootWindow(d, screen), o.x, o.y, unsigned(o.width),
                             unsigned(o.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask, &attrs);

    XStoreName(d, w, o.title.c_str());
    const long pid = long(getpid()); // as the game's window says whose it is
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(o.title.data()),
                    int(o.title.size()));
    XSizeHints hints{};
    hints.flags = PPosition | PSize;
    hints.x = o.x, hints.y = o.y, hints.width = o.width, hints.height = o.height;
    XSetWMNormalHints(d, w, &hints);
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = True;
    XSetWMHints(d, w, &wm);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &deleteWindow, 1);
    XMapRaised(d, w);

    bool shown = false;
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        switch (ev.type) {
        case MapNotify:
            if (!shown) std::fprintf(log, "ready\n");
            shown = true;
            break;
        case MappingNotify:
            // Key senders bind missing characters to spare keys; read the new map.
            XRefreshKeyboardMapping(&ev.xmapping);
            break;
        case KeyPress: {
            KeySym sym = NoSymbol;
            char text[32];
            XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
            const char* name = XKeysymToString(sym);
            std::fprintf(log, "key %s %s\n", Modifiers(ev.xkey.state).c_str(),
                         name ? name : "NoSymbol");
            break;
        }
        case FocusIn:
            std::fprintf(log, "focus in\n");
            break;
        case FocusOut:
            std::fprintf(log, "focus out\n");
            break;
        case ClientMessage:
            if (Atom(ev.xclient.data.l[0]) == deleteWindow) {
                XCloseDisplay(d);
                std::fclose(log);
                return 0;
            }
            break;
        default:
            break;
        }
        std::fflush(log);
    }
}
