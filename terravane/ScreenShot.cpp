/*
 * Captures the whole screen, or a rectangle of it, and encodes the image as JPEG; the whole-screen
 * path goes capture, then BitmapToJpegStream, then one whole-file write.
 */
#include "terravane/ScreenShot.h"

#include "platform/fs/FileSystem.h"
#include "platform/screen/Capture.h"
#include "platform/screen/Jpeg.h"

void SaveScreenShotAsJpeg(const std::string& fileName, int quality) {
    const std::vector<std::uint8_t> stream = ScreenShotAsJpeg(quality);
    platform::fs::WriteFileSafely(fileName, stream.data(), stream.size());
}

std::vector<std::uint8_t> ScreenShotAsJpeg(int quality) {
    std::vector<std::uint8_t> stream;
    BitmapToJpegStream(platform::screen::CaptureScreen(), stream, quality);
    return stream;
}

void CaptureScreenRect(int left, int top, int width, int height, platform::screen::Image& bitmap) {
    // A zero width or height returns at once and leaves the bitmap as it was.
    if (width == 0 || height == 0) return;
    bitmap = platform::screen::CaptureScreenRect(left, top, width, height);
}

void BitmapToJpegStream(const platform::screen::Image& bitmap, std::vector<std::uint8_t>& stream, int quality) {
    stream = platform::screen::EncodeJpeg(bitmap, quality);
}
