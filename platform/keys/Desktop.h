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

    // Activates the window whose title equals `title`, else the first whose title begins with
    // it ignoring case: restores it when minimised, raises it and gives it the keyboard.
    bool AppActivate(const std::string& title);

    // Types the key string into the window that has the keyboard. With `wait`, the program's
    // own pending events are dispatched (the event pump) after each key. False, with nothing
    // typed, for a malformed string.
    bool SendKeys(const std::string& keys, bool wait);

    // Dispatches the program's own pending events; set by the program's user-interface layer.
    void SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Every top-level window and its title, topmost first.
    std::vector<std::pair<WindowId, std::string>> TopLevelWindows();

private:
    unsigned KeycodeFor(std::uint32_t keysym, bool& needsShift);
    void Key(unsigned keycode, bool press);

    Display* display_ = nullptr;
    std::function<void()> pump_;
    std::map<std::uint32_t, unsigned> borrowed_; // keysym -> spare keycode bound for it
};

} // namespace platform::keys
