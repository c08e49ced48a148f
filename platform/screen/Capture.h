#pragma once
// Copies of the primary screen of an X display.

#include "platform/screen/Image.h"

#include <stdexcept>
#include <string>

namespace platform::screen {

class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole screen. `displayName` empty: $DISPLAY. Raises CaptureError when the display
// cannot be reached or read.
Image CaptureScreen(const std::string& displayName = std::string());

// A rectangle of the screen; parts outside the screen are black. Empty for a zero size.
Image CaptureScreenRect(int left, int top, int width, int height,
                        const std::string& displayName = std::string());

} // namespace platform::screen
