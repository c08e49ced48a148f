#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::screen {

// A picture as rows of 8-bit red, green, blue triples, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* Pixel(int x, int y) const {
        return rgb.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    }
};

} // namespace platform::screen
