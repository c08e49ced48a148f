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
    // For a picture coded otherwise than Terravane codes its own: the work of making it and of
    // its scans so far, and the last scan counted.
    bool bounded = false;
    std::uint64_t work = 0;
    int scansCounted = 0;
};

void OnError(j_common_ptr c) {
    auto* m = reinterpret_cast<ErrorManager*>(c->err);
    (*c->err->format_message)(c, m->message);
    std::longjmp(m->jump, 1);
}

// A scan as its header gives it: the components it codes, its band of coefficients and whether
// it refines them.
struct Scan {
    int components = 0;
    const jpeg_component_info* component[MAX_COMPS_IN_SCAN] = {};
    int Ss = 0;
    int Se = DCTSIZE2 - 1;
    int Ah = 0;
};

// The scan libjpeg has just read the header of.
Scan CurrentScan(const jpeg_decompress_struct& c) {
    Scan scan;
    scan.components = std::clamp(c.comps_in_scan, 0, MAX_COMPS_IN_SCAN);
    for (int i = 0; i < scan.components; ++i) scan.component[i] = c.cur_comp_info[i];
    scan.Ss = c.Ss;
    scan.Se = c.Se;
    scan.Ah = c.Ah;
    return scan;
}

// The blocks of a component that a scan passes over: all of its own, or the whole units of
// several interleaved.
std::uint64_t ScanBlocks(const jpeg_decompress_struct& c, const Scan& scan, const jpeg_component_info& k) {
    if (scan.components == 1) return std::uint64_t(k.width_in_blocks) * k.height_in_blocks;
    auto ceilDiv = [](std::uint64_t n, std::uint64_t d) { return d == 0 ? n : (n + d - 1) / d; };
    const std::uint64_t units = ceilDiv(c.image_width, std::uint64_t(c.max_h_samp_factor) * DCTSIZE) *
                                ceilDiv(c.image_height, std::uint64_t(c.max_v_samp_factor) * DCTSIZE);
    return units * std::uint64_t(k.h_samp_factor) * std::uint64_t(k.v_samp_factor);
}

// The steps of a scan (Jpeg.h) with `data` bytes of coded data. A sequential scan decodes every
// coefficient, whatever its header says.
std::uint64_t ScanWork(const jpeg_decompress_struct& c, const Scan& scan, std::uint64_t data) {
    std::uint64_t blocks = 0;
    for (int i = 0; i < scan.components; ++i) blocks += ScanBlocks(c, scan, *scan.component[i]);
    if (!c.arith_code) return blocks * kJpegScanBlockWork + data * kJpegHuffmanByteWork;
    const bool progressive = c.progressive_mode;
    const std::uint64_t coefficients =
        !progressive ? DCTSIZE2 : scan.Se >= scan.Ss ? std::uint64_t(scan.Se - scan.Ss + 1) : 0;
    const bool first = !progressive || scan.Ah == 0;
    return blocks * (kJpegScanBlockWork + coefficients * (first ? kJpegArithmeticFirstWork : kJpegArithmeticRefineWork));
}

// The steps of making the picture from its blocks, once libjpeg's output size is set.
std::uint64_t OutputWork(const jpeg_decompress_struct& c) {
    const unsigned denominator = c.scale_denom;
    const std::size_t reduction = denominator >= 8 ? 3 : denominator >= 4 ? 2 : denominator >= 2 ? 1 : 0;
    std::uint64_t blocks = 0;
    for (int i = 0; i < c.num_components; ++i)
        blocks += std::uint64_t(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
    return blocks * kJpegOutputBlockWork[reduction] +
           std::uint64_t(c.output_width) * c.output_height * kJpegOutputPixelWork;
}

// The bytes of coded data from `at` up to the next marker (restart markers are part of the
// data), or to the end.
std::size_t DataBytes(const std::uint8_t* at, const std::uint8_t* end) {
    for (const std::uint8_t* p = at;;) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, std::size_t(end - p)));
        if (!p) return std::size_t(end - at);
        const std::uint8_t* code = p + 1;
        while (code < end && *code == 0xFF) ++code;
        if (code == end) return std::size_t(end - at);
        if (*code != 0x00 && (*code < 0xD0 || *code > 0xD7)) return std::size_t(p - at);
        p = code + 1;
    }
}

std::size_t DataBytes(const jpeg_decompress_struct& c) {
    return DataBytes(c.src->next_input_byte, c.src->next_input_byte + c.src->bytes_in_buffer);
}

const char* CodingOf(const jpeg_decompress_struct& c) {
    const bool severalScans = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&c));
    return !c.arith_code ? "in several scans" : severalScans ? "arithmetic-coded in several scans" : "arithmetic-coded";
}

void TooCostly(const jpeg_decompress_struct& c, int scan, char* message) {
    std::snprintf(message, JMSG_LENGTH_MAX,
                  "JPEG picture too costly to decode (%u x %u %s: its scan %d passes the limit for such a picture "
                  "of %d million steps of work)",
                  unsigned(c.image_width), unsigned(c.image_height), CodingOf(c), scan, int(kMaxJpegWork / 1'000'000));
}

void TooManyScans(char* message) {
    std::snprintf(message, JMSG_LENGTH_MAX, "JPEG picture of more than %d scans", kMaxJpegScans);
}

// Counts the work of every scan as OnProgress will, the first from libjpeg's reading of its
// header and the others from theirs in the file's markers, so that a picture whose scans pass the
// limits is refused before any of them is decoded; true with the message then. Libjpeg reads the same markers, and what
// this reading stops at (a damaged marker, the end of the picture) ends libjpeg's too.
bool ScansBeyondLimits(const jpeg_decompress_struct& c, std::uint64_t work, char* message) {
    const bool severalScans = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&c));
    const std::uint8_t* p = c.src->next_input_byte;
    const std::uint8_t* const end = p + c.src->bytes_in_buffer;
    Scan scan = CurrentScan(c);
    for (int number = 1;; ++number) {
        if (number > kMaxJpegScans) {
            TooManyScans(message);
            return true;
        }
        const std::size_t data = DataBytes(p, end);
        work += ScanWork(c, scan, data);
        if (work > kMaxJpegWork) {
            TooCostly(c, number, message);
            return true;
        }
        if (!severalScans) return false;
        p += data;
        // The markers up to the next scan; bytes that are none are passed over, as libjpeg does.
        for (bool found = false; !found;) {
            p = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, std::size_t(end - p)));
            if (!p) return false;
            while (p < end && *p == 0xFF) ++p;
            if (p == end) return false;
            const std::uint8_t code = *p++;
            if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue; // no segment
            if (code == 0xD8 || code == 0xD9 || end - p < 2) return false;                // libjpeg ends there
            const std::size_t length = std::size_t(p[0]) << 8 | p[1];
            if (length < 2 || std::size_t(end - p) < length) return false;
            if (code == 0xDA) {
                if (length < 3) return false;
                const int components = p[2];
                if (components < 1 || components > MAX_COMPS_IN_SCAN || length != std::size_t(6 + 2 * components))
                    return false;
                scan = Scan{};
                scan.components = components;
                for (int i = 0; i < components; ++i) {
                    for (int k = 0; k < c.num_components; ++k)
                        if (c.comp_info[k].component_id == p[3 + 2 * i]) scan.component[i] = &c.comp_info[k];
                    if (!scan.component[i]) return false;
                }
                scan.Ss = p[3 + 2 * components];
                scan.Se = p[4 + 2 * components];
                scan.Ah = p[5 + 2 * components] >> 4;
                found = true;
            }
            p += length;
        }
    }
}

// Libjpeg calls this before it reads the first row of each scan, and between rows: a scan that
// passes the most scans or the most work is never decoded. The scans were counted before the
// decoding began (ScansBeyondLimits); they are counted again here as libjpeg reads them.
void OnProgress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    auto* m = reinterpret_cast<ErrorManager*>(c->err);
    if (d->input_scan_number > kMaxJpegScans) {
        TooManyScans(m->message);
        std::longjmp(m->jump, 1);
    }
    if (!m->bounded || d->input_scan_number == m->scansCounted) return;
    m->scansCounted = d->input_scan_number;
    m->work += ScanWork(*d, CurrentScan(*d), DataBytes(*d));
    if (m->work <= kMaxJpegWork) return;
    TooCostly(*d, d->input_scan_number, m->message);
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

// The shortest code of a Huffman table; libjpeg's own tables, used where a picture has none,
// have none shorter than a bit.
int ShortestCode(const JHUFF_TBL* table) {
    if (table)
        for (int length = 1; length <= 16; ++length)
            if (table->bits[length] != 0) return length;
    return 1;
}

// A picture in one Huffman-coded scan costs by its blocks, whose making does not depend on the
// data, but each block takes at least a DC code and an AC one: a picture whose data cannot hold
// them is cut short, and what libjpeg would make of the rest is grey. Its message then.
bool CutShort(const jpeg_decompress_struct& c, char* message) {
    const Scan scan = CurrentScan(c);
    std::uint64_t blocks = 0, bits = 0;
    for (int i = 0; i < scan.components; ++i) {
        const jpeg_component_info& k = *scan.component[i];
        const std::uint64_t n = ScanBlocks(c, scan, k);
        blocks += n;
        bits += n * std::uint64_t(ShortestCode(c.dc_huff_tbl_ptrs[k.dc_tbl_no & 3]) +
                                  ShortestCode(c.ac_huff_tbl_ptrs[k.ac_tbl_no & 3]));
    }
    const std::uint64_t least = (bits + 7) / 8, data = DataBytes(c);
    if (data >= least) return false;
    std::snprintf(message, JMSG_LENGTH_MAX,
                  "JPEG picture cut short (%u x %u: its %llu blocks take at least %llu bytes of coded data, and it "
                  "holds %llu)",
                  unsigned(c.image_width), unsigned(c.image_height), static_cast<unsigned long long>(blocks),
                  static_cast<unsigned long long>(least), static_cast<unsigned long long>(data));
    return true;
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
    if (!severalScans && !c.arith_code) return CutShort(c, message);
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
    c.out_color_space = JCS_RGB;
    c.scale_num = 1;
    c.scale_denom = ScaleDenominator(c, fit);
    if (err.bounded) {
        jpeg_calc_output_dimensions(&c);
        err.work = OutputWork(c);
        if (ScansBeyondLimits(c, err.work, message)) {
            jpeg_destroy_decompress(&c);
            return false;
        }
    }
    c.progress = &err.progress;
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
