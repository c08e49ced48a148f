#pragma once
// The picture of the whole screen kept with each acceptable map.

#include "platform/screen/Image.h"

#include <cstdint>
#include <string>
#include <vector>

// Captures the primary screen and writes it to the file as a colour JPEG of the quality (25..100
// in the setup dialog). The file is replaced whole or not at all; a screen that cannot be read
// raises a CaptureError and writes nothing.
void SaveScreenShotAsJpeg(const std::string& fileName, int quality);
// The same picture as the bytes of a JPEG file.
std::vector<std::uint8_t> ScreenShotAsJpeg(int quality);

// Copies a rectangle of the screen into the bitmap; nothing for a zero width or height.
void CaptureScreenRect(int left, int top, int width, int height, platform::screen::Image& bitmap);

// Encodes the bitmap as JPEG at the quality into the stream (replacing its contents).
void BitmapToJpegStream(const platform::screen::Image& bitmap, std::vector<std::uint8_t>& stream, int quality);
