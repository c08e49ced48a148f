#pragma once
// JPEG files for tests: pictures whose header claims other dimensions, so that a check of the
// dimensions can be tried without a picture of that size; pictures of one colour as large as
// JPEG allows, made without encoding them; and pictures coded otherwise than Terravane codes its
// own (progressive, with scans added, arithmetic-coded), made with libjpeg (link JPEG::JPEG).

#include "platform/screen/Jpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace platform::test {

// Sets the dimensions of the picture's frame (baseline, progressive or arithmetic-coded).
inline std::vector<std::uint8_t> Claiming(std::vector<std::uint8_t> bytes, int width, int height) {
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2 || bytes[i + 1] == 0xC9 ||
                                 bytes[i + 1] == 0xCA)) { // start of frame: height, width at +5
            bytes[i + 5] = std::uint8_t(height >> 8);
            bytes[i + 6] = std::uint8_t(height);
            bytes[i + 7] = std::uint8_t(width >> 8);
            bytes[i + 8] = std::uint8_t(width);
            return bytes;
        }
    throw std::logic_error("no start of frame in the picture");
}

inline std::vector<std::uint8_t> JpegClaiming(int width, int height) {
    const screen::Image image{16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 128)};
    return Claiming(screen::EncodeJpeg(image, 70), width, height);
}

// A grey picture of any size, as Terravane writes its pictures (one scan, colour halved both
// ways). Mid-grey gives every block of every component the same code bits, four bytes for each
// 16 x 16 pixels, so the picture is made by repeating them instead of encoding it.
inline std::vector<std::uint8_t> JpegOfOneColour(int width, int height) {
    const screen::Image block{16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 128)};
    const std::vector<std::uint8_t> small = screen::EncodeJpeg(block, 70);
    std::size_t scan = 0;
    for (std::size_t i = 2; i + 3 < small.size() && scan == 0; ++i)
        if (small[i] == 0xFF && small[i + 1] == 0xDA) scan = i + 2 + (std::size_t(small[i + 2]) << 8 | small[i + 3]);
    if (scan == 0 || small.size() != scan + 4 + 2) throw std::logic_error("unexpected code bits of a grey block");
    std::vector<std::uint8_t> bytes = Claiming(std::vector<std::uint8_t>(small.begin(), small.begin() + long(scan)),
                                               width, height);
    const std::uint64_t blocks = std::uint64_t((width + 15) / 16) * std::uint64_t((height + 15) / 16);
    bytes.reserve(bytes.size() + blocks * 4 + 2);
    for (std::uint64_t i = 0; i < blocks; ++i) bytes.insert(bytes.end(), small.begin() + long(scan), small.begin() + long(scan) + 4);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

struct Coding {
    bool progressive = true;
    bool arithmetic = false;
    bool fullColour = false;  // no halving of the colour
    int extraScans = 0;       // empty scans added before the end of the picture
    int quality = 75;
};

// A picture encoded by libjpeg as `coding` says. An extra scan refines the first component's
// lowest bit of its DC coefficients and holds no data, as a crafted file's scans may.
inline std::vector<std::uint8_t> EncodeCoded(const screen::Image& image, Coding coding) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(image.width);
    c.image_height = JDIMENSION(image.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, coding.quality, TRUE);
    if (coding.fullColour) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    if (coding.progressive) jpeg_simple_progression(&c);
    c.arith_code = coding.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(image.Pixel(0, int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    if (coding.extraScans > 0) {
        bytes.resize(bytes.size() - 2); // the end of the picture comes after them
        const std::uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x10};
        for (int i = 0; i < coding.extraScans; ++i) bytes.insert(bytes.end(), std::begin(scan), std::end(scan));
        bytes.insert(bytes.end(), {0xFF, 0xD9});
    }
    return bytes;
}

// The number of scans of a picture: its start-of-scan markers.
inline int ScanCount(const std::vector<std::uint8_t>& bytes) {
    int scans = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) scans += bytes[i] == 0xFF && bytes[i + 1] == 0xDA;
    return scans;
}

} // namespace platform::test
