#pragma once
// JPEG files for tests: a small picture whose header claims other dimensions, so that a check of
// the dimensions can be tried without a picture of that size.

#include "platform/screen/Jpeg.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace platform::test {

inline std::vector<std::uint8_t> JpegClaiming(int width, int height) {
    const screen::Image image{16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 128)};
    std::vector<std::uint8_t> bytes = screen::EncodeJpeg(image, 70);
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // start of frame: height, width at +5
            bytes[i + 5] = std::uint8_t(height >> 8);
            bytes[i + 6] = std::uint8_t(height);
            bytes[i + 7] = std::uint8_t(width >> 8);
            bytes[i + 8] = std::uint8_t(width);
            return bytes;
        }
    throw std::logic_error("no start of frame in the encoded picture");
}

} // namespace platform::test
