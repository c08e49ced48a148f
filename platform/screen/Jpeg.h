#pragma once
// JPEG files through libjpeg.

#include "platform/screen/Image.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::screen {

// Raised for a picture that cannot be encoded, decoded, read or written.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger pictures are refused rather than allocated.
constexpr std::uint64_t kMaxJpegPixels = 64ull * 1024 * 1024;

// Quality 1..100 (the programs use 25..100); values outside are taken as the nearest bound.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality);
Image DecodeJpeg(const std::vector<std::uint8_t>& bytes);

// Creates or overwrites the file.
void SaveJpeg(const std::string& path, const Image& image, int quality);
Image LoadJpeg(const std::string& path);

} // namespace platform::screen
