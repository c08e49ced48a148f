#pragma once
// JPEG files for tests: pictures whose header claims other dimensions, so that a check of the
// dimensions can be tried without a picture of that size; pictures of one colour as large as
// JPEG allows, made without encoding them; and pictures coded otherwise than Terravane codes its
// own (progressive, in scans of their own, with scans added, arithmetic-coded, or made of chosen
// coefficients), made with libjpeg (link JPEG::JPEG).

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
    bool grey = false;        // one component
    std::vector<jpeg_scan_info> scans = {}; // scans of its own instead of libjpeg's progression
};

// A progression of one component's coefficients one at a time: the DC coefficients and then
// each AC one in a scan of its own, all but their lowest bit, then their lowest bits, DC and the
// AC ones from the first, up to `scans` scans in all (65 to 128).
inline std::vector<jpeg_scan_info> OneCoefficientAtATime(int scans) {
    std::vector<jpeg_scan_info> script;
    auto add = [&script](int ss, int se, int ah, int al) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = 1;
        scan.Ss = ss, scan.Se = se, scan.Ah = ah, scan.Al = al;
        script.push_back(scan);
    };
    add(0, 0, 0, 1);
    for (int k = 1; k < 64; ++k) add(k, k, 0, 1);
    add(0, 0, 1, 0);
    for (int k = 1; int(script.size()) < scans && k < 64; ++k) add(k, k, 1, 0);
    return script;
}

// A libjpeg compressor of a picture into memory, its defaults set.
struct MemoryCompressor {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    MemoryCompressor(int width, int height, int components, J_COLOR_SPACE space) {
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &buffer, &size);
        c.image_width = JDIMENSION(width);
        c.image_height = JDIMENSION(height);
        c.input_components = components;
        c.in_color_space = space;
        jpeg_set_defaults(&c);
    }
    MemoryCompressor(const MemoryCompressor&) = delete;
    MemoryCompressor& operator=(const MemoryCompressor&) = delete;
    // Ends the picture; its bytes.
    std::vector<std::uint8_t> Finish() {
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::vector<std::uint8_t> bytes(buffer, buffer + size);
        std::free(buffer);
        return bytes;
    }
};

// The scans and the entropy coding `coding` asks for, on a compressor with its defaults set
// (`coding` keeps the scans it is given until the compressor is done).
inline void ApplyCoding(jpeg_compress_struct& c, Coding& coding) {
    if (!coding.scans.empty()) {
        c.scan_info = coding.scans.data();
        c.num_scans = int(coding.scans.size());
    } else if (coding.progressive) {
        jpeg_simple_progression(&c);
    }
    c.arith_code = coding.arithmetic ? TRUE : FALSE;
}

// A picture encoded by libjpeg as `coding` says. An extra scan refines the first component's
// lowest bit of its DC coefficients and holds no data, as a crafted file's scans may.
inline std::vector<std::uint8_t> EncodeCoded(const screen::Image& image, Coding coding) {
    MemoryCompressor compressor(image.width, image.height, 3, JCS_RGB);
    jpeg_compress_struct& c = compressor.c;
    if (coding.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    jpeg_set_quality(&c, coding.quality, TRUE);
    if (coding.fullColour) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    ApplyCoding(c, coding);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(image.Pixel(0, int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    std::vector<std::uint8_t> bytes = compressor.Finish();
    if (coding.extraScans > 0) {
        bytes.resize(bytes.size() - 2); // the end of the picture comes after them
        const std::uint8_t scan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x10};
        for (int i = 0; i < coding.extraScans; ++i) bytes.insert(bytes.end(), std::begin(scan), std::end(scan));
        bytes.insert(bytes.end(), {0xFF, 0xD9});
    }
    return bytes;
}

// A grey picture of quality 100 made of its coefficients, not of pixels: every AC coefficient of
// every block `value` (1023 is the largest), its DC coefficients 0, coded as `coding` says
// (arithmetic or not, sequential or libjpeg's progression or scans of its own).
inline std::vector<std::uint8_t> GreyOfCoefficients(int width, int height, int value, Coding coding) {
    MemoryCompressor compressor(width, height, 1, JCS_GRAYSCALE);
    jpeg_compress_struct& c = compressor.c;
    jpeg_set_quality(&c, 100, TRUE);
    const JDIMENSION columns = JDIMENSION(width + 7) / 8, rows = JDIMENSION(height + 7) / 8;
    jvirt_barray_ptr blocks[1] = {
        (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, columns, rows, 1)};
    ApplyCoding(c, coding);
    jpeg_write_coefficients(&c, blocks);
    for (JDIMENSION row = 0; row < rows; ++row) {
        JBLOCKARRAY line =
            (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), blocks[0], row, 1, TRUE);
        for (JDIMENSION column = 0; column < columns; ++column)
            for (int k = 0; k < DCTSIZE2; ++k) line[0][column][k] = JCOEF(k == 0 ? 0 : value);
    }
    return compressor.Finish();
}

// The same picture coded again as `coding` says, its coefficients unchanged, as jpegtran
// -arithmetic or -progressive does (`coding.quality` and the colour settings are not used).
inline std::vector<std::uint8_t> Recoded(const std::vector<std::uint8_t>& bytes, Coding coding) {
    jpeg_decompress_struct d;
    jpeg_error_mgr derr;
    d.err = jpeg_std_error(&derr);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
    MemoryCompressor compressor(1, 1, 1, JCS_GRAYSCALE);
    jpeg_compress_struct& c = compressor.c;
    jpeg_copy_critical_parameters(&d, &c);
    ApplyCoding(c, coding);
    jpeg_write_coefficients(&c, coefficients);
    std::vector<std::uint8_t> recoded = compressor.Finish();
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return recoded;
}

// The number of scans of a picture: its start-of-scan markers.
inline int ScanCount(const std::vector<std::uint8_t>& bytes) {
    int scans = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) scans += bytes[i] == 0xFF && bytes[i + 1] == 0xDA;
    return scans;
}

} // namespace platform::test
