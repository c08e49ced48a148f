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
// Within those limits the work of decoding such a picture still varies widely, so it is estimated
// from its scans' headers and data before any scan is decoded, and counted again scan by scan as
// libjpeg reads them. The steps are about nanoseconds of libjpeg's own decoding, measured on its
// costliest data of each kind:
// - a scan passes over each of its blocks, an empty one too;
// - Huffman-coded data costs by its bytes, every code taking at least a bit of them (once the data
//   ends, libjpeg decodes nothing more);
// - an arithmetic-coded coefficient costs by its binary decisions, which need almost no data: its
//   first decoding takes up to about 30 of them, for the largest values, and a refinement a few;
// - the picture is made from its blocks (at libjpeg's reduced size: 1, 1/2, 1/4 or 1/8) and each
//   pixel it gives is converted to RGB and reduced to the fit.
constexpr std::uint64_t kMaxJpegWork = 1'000'000'000;
constexpr std::uint64_t kJpegScanBlockWork = 16;
constexpr std::uint64_t kJpegHuffmanByteWork = 48;
constexpr std::uint64_t kJpegArithmeticFirstWork = 160;
constexpr std::uint64_t kJpegArithmeticRefineWork = 24;
constexpr std::uint64_t kJpegOutputBlockWork[4] = {24, 16, 12, 10};
constexpr std::uint64_t kJpegOutputPixelWork = 4;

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
