#pragma once
// Copies of the primary monitor of an X display.

#include "platform/screen/Image.h"

#include <stdexcept>
#include <string>

namespace platform::screen {

class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest side of a rectangle that can be captured (the X protocol's coordinates).
constexpr int kMaxCaptureSide = 32767;

struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The primary monitor's part of the X screen, where the toolkit places windows: the picture of
// RandR's primary output, else of the first output that shows one; the whole screen without
// RandR or such an output. `displayName` empty: $DISPLAY. Raises CaptureError when the display
// cannot be reached.
ScreenArea PrimaryScreenArea(const std::string& displayName = std::string());

// The primary monitor (the whole screen when it is the only one). Raises CaptureError when the
// display cannot be reached or read.
Image CaptureScreen(const std::string& displayName = std::string());

// A rectangle of the screen; parts outside the screen are black. Empty for a zero size.
Image CaptureScreenRect(int left, int top, int width, int height,
                        const std::string& displayName = std::string());

} // namespace platform::screen
