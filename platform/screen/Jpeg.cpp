#include "platform/screen/Jpeg.h"

#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace platform::screen {
namespace {

// libjpeg reports errors by calling error_exit, which must not return; we jump back to the
// routine that started the work. The routines below hold no C++ objects of their own, so the
// jump skips no destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Called between rows of the decoding, and before the first row of each scan; stops it past
    // the most scans, or before a scan that passes the most work.
    jpeg_progress_mgr progress;
    // For a picture coded otherwise than Terravane codes its own: the work of its scans so far,
    // and the last scan counted.
    bool bounded = false;
    std::uint64_t work = 0;
    int scansCounted = 0;
};

void OnError(j_common_ptr c) {
    auto* m = reinterpret_cast<ErrorManager*>(c->err);
    (*c->err->format_message)(c, m->message);
    std::longjmp(m->jump, 1);
}

// The steps of the scan libjpeg has just read the header of (Jpeg.h): the blocks it passes over
// (one component's, or the whole units of several interleaved) and their coefficients. A
// sequential scan decodes every coefficient, whatever its header says.
std::uint64_t ScanWork(const jpeg_decompress_struct& c) {
    std::uint64_t blocks = 0;
    if (c.comps_in_scan == 1) {
        blocks = std::uint64_t(c.cur_comp_info[0]->width_in_blocks) * c.cur_comp_info[0]->height_in_blocks;
    } else {
        auto ceilDiv = [](std::uint64_t n, std::uint64_t d) { return d == 0 ? n : (n + d - 1) / d; };
        const std::uint64_t units = ceilDiv(c.image_width, std::uint64_t(c.max_h_samp_factor) * DCTSIZE) *
                                    ceilDiv(c.image_height, std::uint64_t(c.max_v_samp_factor) * DCTSIZE);
        for (int i = 0; i < c.comps_in_scan; ++i)
            blocks += units * std::uint64_t(c.cur_comp_info[i]->h_samp_factor * c.cur_comp_info[i]->v_samp_factor);
    }
    const bool progressive = c.progressive_mode;
    const std::uint64_t coefficients =
        !progressive ? DCTSIZE2 : c.Se >= c.Ss ? std::uint64_t(c.Se - c.Ss + 1) : 0;
    const bool first = !progressive || c.Ah == 0;
    return blocks * (kJpegBlockWork + coefficients * (c.arith_code && first ? kJpegArithmeticFirstWork : 1));
}

const char* CodingOf(const jpeg_decompress_struct& c) {
    const bool severalScans = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&c));
    return !c.arith_code ? "in several scans" : severalScans ? "arithmetic-coded in several scans" : "arithmetic-coded";
}

// Each scan passes over every block of the picture, even an empty one: a picture of thousands
// of scans would hold the viewer for minutes. Libjpeg calls this before it reads the first row
// of a scan, so a scan that would pass the most work is never decoded.
void OnProgress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    auto* m = reinterpret_cast<ErrorManager*>(c->err);
    if (d->input_scan_number > kMaxJpegScans) {
        std::snprintf(m->message, JMSG_LENGTH_MAX, "JPEG picture of more than %d scans", kMaxJpegScans);
        std::longjmp(m->jump, 1);
    }
    if (!m->bounded || d->input_scan_number == m->scansCounted) return;
    m->scansCounted = d->input_scan_number;
    m->work += ScanWork(*d);
    if (m->work <= kMaxJpegWork) return;
    std::snprintf(m->message, JMSG_LENGTH_MAX,
                  "JPEG picture too costly to decode (%u x %u %s: its scan %d passes the limit for such a picture "
                  "of %d million steps of work)",
                  unsigned(d->image_width), unsigned(d->image_height), CodingOf(*d), d->input_scan_number,
                  int(kMaxJpegWork / 1'000'000));
    std::longjmp(m->jump, 1);
}

void Quiet(j_common_ptr, int) {}

bool EncodeRaw(const std::uint8_t* rgb, int width, int height, int quality, unsigned char** out,
               unsigned long* outSize, char* message) {
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = Quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, outSize);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(rgb) + std::size_t(c.next_scanline) * std::size_t(width) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// What a picture in several scans holds until its last scan: every block of every component,
// as libjpeg allocates them.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& c) {
    std::uint64_t bytes = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& k = c.comp_info[i];
        auto roundUp = [](std::uint64_t n, std::uint64_t m) { return m == 0 ? n : (n + m - 1) / m * m; };
        bytes += roundUp(k.width_in_blocks, std::uint64_t(k.h_samp_factor)) *
                 roundUp(k.height_in_blocks, std::uint64_t(k.v_samp_factor)) * sizeof(JBLOCK);
    }
    return bytes;
}

// The refusal of a picture beyond the limits, before anything is allocated for it; false when
// it is within them.
bool BeyondLimits(const jpeg_decompress_struct& c, std::size_t size, char* message) {
    if (std::uint64_t(c.image_width) * c.image_height > kMaxJpegPixels) {
        std::snprintf(message, JMSG_LENGTH_MAX, "JPEG picture too large (%u x %u; the limit is %u megapixels)",
                      unsigned(c.image_width), unsigned(c.image_height), unsigned(kMaxJpegPixels >> 20));
        return true;
    }
    const bool severalScans = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&c));
    if (!severalScans && !c.arith_code) return false;
    if (std::int64_t(size) > kMaxJpegOtherwiseFileBytes) {
        std::snprintf(message, JMSG_LENGTH_MAX,
                      "JPEG picture too large (%s, %.1f MiB; the limit for such a picture is %d MiB)",
                      severalScans ? "in several scans" : "arithmetic-coded", double(size) / (1 << 20),
                      int(kMaxJpegOtherwiseFileBytes >> 20));
        return true;
    }
    if (severalScans && CoefficientBytes(c) > std::uint64_t(kMaxJpegCoefficientBytes)) {
        std::snprintf(message, JMSG_LENGTH_MAX,
                      "JPEG picture too large (%u x %u in several scans; the limit for such a picture is %d MiB "
                      "of coefficients, 8 megapixels in full colour)",
                      unsigned(c.image_width), unsigned(c.image_height), int(kMaxJpegCoefficientBytes >> 20));
        return true;
    }
    return false;
}

// The largest reduction of libjpeg's own (1/2, 1/4, 1/8, made while decoding) that still leaves
// the picture at least as large as the fit on both sides.
unsigned ScaleDenominator(const jpeg_decompress_struct& c, JpegFit fit) {
    const std::uint64_t w = std::min<std::uint64_t>(c.image_width, std::uint64_t(fit.width));
    const std::uint64_t h = std::min<std::uint64_t>(c.image_height, std::uint64_t(fit.height));
    unsigned denominator = 8;
    while (denominator > 1 && ((c.image_width + denominator - 1) / denominator < w ||
                               (c.image_height + denominator - 1) / denominator < h))
        denominator /= 2;
    return denominator;
}

// Buffers of the reduction to the fit, owned by the caller (the jump out of libjpeg must not
// skip their destructors).
struct Reduction {
    std::vector<std::uint8_t> row;    // one decoded row
    std::vector<std::uint64_t> sums;  // one row of the fit, red, green and blue
    std::vector<std::uint32_t> from;  // the first decoded column of each column of the fit, and the end
};

// The rounded mean of the `count` decoded values a pixel of the fit covers, which add up to
// `sum`. A division for each of the fit's values took much of an 8K screen's time: with
// `magic` = 2^40 / count + 1 a multiplication gives the same, as the sum is less than 256 times
// the count, for fewer than 65,536 values.
std::uint8_t Mean(std::uint64_t sum, std::uint64_t count, std::uint64_t magic) {
    const std::uint64_t total = sum + count / 2;
    return std::uint8_t(count < 65536 ? (total * magic) >> 40 : total / count);
}

// Fills `image` (already empty) and returns true, or returns false with a message.
bool DecodeRaw(const std::uint8_t* data, std::size_t size, JpegFit fit, Image* image, Reduction* work, char* message) {
    jpeg_decompress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = Quiet;
    err.progress = {};
    err.progress.progress_monitor = OnProgress;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c, TRUE);
    if (BeyondLimits(c, size, message)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    err.bounded = c.arith_code || jpeg_has_multiple_scans(&c);
    c.progress = &err.progress;
    c.out_color_space = JCS_RGB;
    c.scale_num = 1;
    c.scale_denom = ScaleDenominator(c, fit);
    jpeg_start_decompress(&c);
    if (c.output_components != 3) {
        jpeg_destroy_decompress(&c);
        std::snprintf(message, JMSG_LENGTH_MAX, "Unsupported JPEG colour format");
        return false;
    }
    const std::size_t ow = c.output_width, oh = c.output_height;
    const std::size_t tw = std::min<std::size_t>(ow, std::size_t(fit.width));
    const std::size_t th = std::min<std::size_t>(oh, std::size_t(fit.height));
    image->width = int(tw);
    image->height = int(th);
    image->rgb.resize(tw * th * 3);
    if (tw == ow && th == oh) {
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = image->rgb.data() + std::size_t(c.output_scanline) * ow * 3;
            jpeg_read_scanlines(&c, &row, 1);
        }
    } else {
        // Each pixel of the fit is the mean of the decoded pixels it covers.
        work->row.resize(ow * 3);
        work->sums.assign(tw * 3, 0);
        work->from.resize(tw + 1);
        for (std::size_t x = 0; x <= tw; ++x) work->from[x] = std::uint32_t(x * ow / tw);
        // Each column of the fit covers the narrow number of decoded columns or one more.
        const std::uint64_t narrow = ow / tw;
        std::size_t y = 0, rows = 0;
        while (c.output_scanline < c.output_height) {
            JSAMPROW row = work->row.data();
            jpeg_read_scanlines(&c, &row, 1);
            const std::uint8_t* in = work->row.data();
            std::uint64_t* sum = work->sums.data();
            for (std::size_t x = 0; x < tw; ++x, sum += 3)
                for (const std::uint8_t* end = work->row.data() + std::size_t(work->from[x + 1]) * 3; in < end; in += 3) {
                    sum[0] += in[0];
                    sum[1] += in[1];
                    sum[2] += in[2];
                }
            ++rows;
            if (c.output_scanline < (y + 1) * oh / th) continue;
            std::uint8_t* out = image->rgb.data() + y * tw * 3;
            const std::uint64_t magic[2] = {(std::uint64_t{1} << 40) / (rows * narrow) + 1,
                                            (std::uint64_t{1} << 40) / (rows * (narrow + 1)) + 1};
            for (std::size_t x = 0; x < tw; ++x) {
                const std::uint64_t columns = work->from[x + 1] - work->from[x];
                const std::uint64_t count = rows * columns;
                for (int k = 0; k < 3; ++k) {
                    std::uint64_t& sum = work->sums[x * 3 + k];
                    out[x * 3 + k] = Mean(sum, count, magic[columns - narrow]);
                    sum = 0;
                }
            }
            ++y;
            rows = 0;
        }
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality) {
    if (image.Empty() || image.rgb.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        throw JpegError("No picture to encode");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    bool ok = EncodeRaw(image.rgb.data(), image.width, image.height, std::clamp(quality, 1, 100),
                        &buffer, &size, message);
    std::vector<std::uint8_t> bytes;
    if (ok) bytes.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok) throw JpegError(std::string("JPEG error: ") + message);
    return bytes;
}

namespace {

Image Decode(const std::uint8_t* data, std::size_t size, JpegFit fit) {
    fit.width = std::max(fit.width, 1);
    fit.height = std::max(fit.height, 1);
    Image image;
    Reduction work;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeRaw(data, size, fit, &image, &work, message)) throw JpegError(std::string("JPEG error: ") + message);
    return image;
}

} // namespace

Image DecodeJpeg(const std::vector<std::uint8_t>& bytes, JpegFit fit) { return Decode(bytes.data(), bytes.size(), fit); }

void SaveJpeg(const std::string& path, const Image& image, int quality) {
    std::vector<std::uint8_t> bytes = EncodeJpeg(image, quality);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw JpegError("Cannot write " + path);
}

Image LoadJpeg(const std::string& path, JpegFit fit) {
    fs::RegularFile file(path);
    if (!file.IsOpen()) throw JpegError("Cannot open " + path + ": " + file.Reason());
    const std::string tooLarge = "Cannot read " + path + ": larger than the " +
                                 std::to_string(kMaxJpegFileBytes >> 20) + " MiB of a picture";
    if (file.Size() > kMaxJpegFileBytes) throw JpegError(tooLarge);
    auto content = file.ReadAll(kMaxJpegFileBytes);
    if (!content) throw JpegError(file.Error() == EFBIG ? tooLarge : "Cannot read " + path + ": " + file.Reason());
    return Decode(reinterpret_cast<const std::uint8_t*>(content->data()), content->size(), fit);
}

} // namespace platform::screen
