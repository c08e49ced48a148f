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

// Larger pictures are refused rather than read or allocated: 32 megapixels (8192 x 4096, or a
// whole 7680 x 4320 screen) cost the viewer about 230 MB shown (3 bytes a pixel decoded, 4 in
// the picture on screen), and the file of any such picture Terravane writes is far below the
// limit of the file.
constexpr std::uint64_t kMaxJpegPixels = std::uint64_t{1} << 25;
constexpr std::int64_t kMaxJpegFileBytes = std::int64_t{64} << 20;

// Quality 1..100 (the programs use 25..100); values outside are taken as the nearest bound.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality);
Image DecodeJpeg(const std::vector<std::uint8_t>& bytes);

// Creates or overwrites the file.
void SaveJpeg(const std::string& path, const Image& image, int quality);
// A file of more than kMaxJpegFileBytes is refused before it is read.
Image LoadJpeg(const std::string& path);

} // namespace platform::screen
