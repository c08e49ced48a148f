#pragma once
// JPEG files through libjpeg.

#include "platform/screen/Capture.h"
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

// Pictures beyond these limits are refused before they are decoded, bounding the viewer's time
// and memory; every screen Terravane captures (up to kMaxCaptureSide on either side) is within
// them.
constexpr std::uint64_t kMaxJpegPixels = std::uint64_t{1} << 30;
static_assert(std::uint64_t{kMaxCaptureSide} * kMaxCaptureSide <= kMaxJpegPixels);
constexpr std::int64_t kMaxJpegFileBytes = std::int64_t{64} << 20;
// A picture coded otherwise than Terravane codes its own (in several scans, as a progressive one
// is, or arithmetic-coded) costs far more to decode per byte, and one in several scans holds all
// its coefficients until its last scan: such a picture has tighter limits.
constexpr std::int64_t kMaxJpegOtherwiseFileBytes = std::int64_t{4} << 20;
constexpr int kMaxJpegScans = 100;
constexpr std::int64_t kMaxJpegCoefficientBytes = std::int64_t{48} << 20;
// Within those limits the work of decoding such a picture still varies widely, so it is counted
// in steps, scan by scan, and the decoding stops before the scan that would pass kMaxJpegWork. A
// scan takes kJpegBlockWork steps for each block it passes over, as an empty block costs too, and
// a step for each coefficient it decodes. An arithmetic-coded coefficient decoded for the first
// time takes kJpegArithmeticFirstWork: its value comes one binary decision at a time, none of which
// needs a whole bit of the file.
constexpr std::uint64_t kMaxJpegWork = 250'000'000;
constexpr std::uint64_t kJpegBlockWork = 8;
constexpr std::uint64_t kJpegArithmeticFirstWork = 64;

// The most a decoded picture may be, each side on its own; larger ones are reduced to it.
struct JpegFit {
    int width = 65535;
    int height = 65535;
};

// Quality 1..100 (the programs use 25..100); values outside are taken as the nearest bound.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality);
// The picture at its own size, or reduced to the fit: a picture shown stretched to a page
// needs no more pixels than the page, or the screen, has. Memory is then bounded by the fit.
Image DecodeJpeg(const std::vector<std::uint8_t>& bytes, JpegFit fit = {});

// Creates or overwrites the file.
void SaveJpeg(const std::string& path, const Image& image, int quality);
// A file of more than kMaxJpegFileBytes is refused before it is read.
Image LoadJpeg(const std::string& path, JpegFit fit = {});

} // namespace platform::screen
