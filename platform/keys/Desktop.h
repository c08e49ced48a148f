#pragma once
// Finding and activating top-level windows by title and typing key strings into the active
// window, on an X display through the XTest extension. Works with and without a window
// manager.

#include "platform/keys/KeyString.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace platform::keys {

using WindowId = unsigned long;

class DesktopError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which titles an activation takes: the equal title, then one that begins with it ignoring case
// (the Windows routine's rule); or the equal title alone, so that keys meant for one program
// never reach another whose title merely begins the same.
enum class TitleMatch { EqualOrPrefix, Equal };

class Desktop {
public:
    // Connects to the display (empty: $DISPLAY); raises DesktopError when it cannot, or when
    // the server lacks XTest.
    explicit Desktop(const std::string& displayName = std::string());
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The top-level window whose title equals `title` exactly; 0 when there is none.
    WindowId FindWindow(const std::string& title);
    // Every top-level window whose title equals `title` exactly: those shown or minimised first,
    // topmost first, then those their programs have withdrawn.
    std::vector<WindowId> FindWindows(const std::string& title);

    // The process that owns the window as the window says (_NET_WM_PID); 0 when it does not
    // say or the window is gone.
    long WindowPid(WindowId window);

    // Activates the window whose title equals `title`, else (with TitleMatch::EqualOrPrefix) the
    // first whose title begins with it ignoring case: restores it when minimised, raises it and
    // gives it the keyboard. True once the keyboard focus is on that window (or inside it, or on
    // its frame); the window is looked for and asked for again until then, for at most 2 seconds
    // in all. False when no window matched or it did not get the keyboard in that time.
    // A window that takes the focus itself (input hint off, WM_TAKE_FOCUS listed, as Wine's)
    // is activated through the window manager and sent WM_TAKE_FOCUS with the server's current
    // time, never given the focus directly, and counts as active only once the focus is on it
    // or inside it; one that has the focus already, though not from this object since, is sent
    // WM_TAKE_FOCUS directly, before any key. The window this object activated last is active
    // already while the focus has not left it since: it is not asked again (asking a Wine
    // window that has the keyboard makes Wine activate it anew, and keys arriving meanwhile can
    // be lost).
    bool AppActivate(const std::string& title, TitleMatch match = TitleMatch::EqualOrPrefix);
    // The same for a window whose title equals `title` and that `chosen` takes (of one program,
    // say): any other window, whatever its title, is never activated. The window activated; 0
    // when none was.
    WindowId ActivateWindowOf(const std::string& title, const std::function<bool(WindowId)>& chosen);
    // The same for this window; false at once when it is gone.
    bool ActivateWindow(WindowId window);
    // Whether keys typed now reach the window: the keyboard focus is on it or inside it (or, for
    // a window that does not take the focus itself, on the frame around it).
    bool HoldsKeyboard(WindowId window);
    // Whether the window is shown (mapped, and so are the windows around it).
    bool IsShown(WindowId window);

    // Types the key string into the window that has the keyboard. With `wait`, after each key
    // the X server has taken its events (a round trip) and then the event pump runs. False,
    // with nothing typed, for a malformed string. While a key (or a modifier typed with it) is
    // down, the server's auto-repeat is off for that key alone; it is as it was once the key is up.
    // With `into`, each key is typed only while that window holds the keyboard (HoldsKeyboard):
    // once another window has taken it, nothing more of the string is typed, and false.
    bool SendKeys(const std::string& keys, bool wait, WindowId into = 0);

    // The event pump of SendKeys. Its contract: it dispatches at most keyboard events of the
    // program's own windows, and never a click or other pointer input, so that no handler the
    // user starts (Stop, a menu) runs between the characters being typed; such input waits
    // for the program's next full pass over its events. platform::ui::ProcessKeyboardOnly
    // is such a pump.
    void SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Every top-level window and its title, topmost first.
    std::vector<std::pair<WindowId, std::string>> TopLevelWindows();

private:
    // Activates the window that `choose` picks from the top-level windows (0: none), looking
    // again until the activation's time is up. The window activated; 0 when none was.
    WindowId Activate(const std::function<WindowId(const std::vector<std::pair<WindowId, std::string>>&)>& choose);
    unsigned KeycodeFor(std::uint32_t keysym, bool& needsShift);
    void Key(unsigned keycode, bool press);
    // Turns the server's auto-repeat off for those of the keys that have it; they are returned.
    std::vector<unsigned> StopRepeating(const std::vector<unsigned>& keycodes);
    void SetRepeat(unsigned keycode, bool on);
    unsigned long ServerTime();
    // Follows the focus changes of the window activated last, and tells whether the focus left
    // it since (the events are taken).
    void WatchFocusOf(WindowId w);
    bool FocusLeftWatched();

    Display* display_ = nullptr;
    std::function<void()> pump_;
    std::map<std::uint32_t, unsigned> borrowed_; // keysym -> spare keycode bound for it
    unsigned long clock_ = 0; // an unmapped window of ours whose property changes tell the time
    WindowId activated_ = 0;  // the window AppActivate gave the keyboard to last
};

} // namespace platform::keys
