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
};

void OnError(j_common_ptr c) {
    auto* m = reinterpret_cast<ErrorManager*>(c->err);
    (*c->err->format_message)(c, m->message);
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

// Fills `image` (already empty) and returns true, or returns false with a message.
bool DecodeRaw(const std::uint8_t* data, std::size_t size, Image* image, char* message) {
    jpeg_decompress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = Quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c, TRUE);
    if (std::uint64_t(c.image_width) * c.image_height > kMaxJpegPixels) {
        jpeg_destroy_decompress(&c);
        std::snprintf(message, JMSG_LENGTH_MAX, "JPEG picture too large (%u x %u; the limit is %u megapixels)",
                      unsigned(c.image_width), unsigned(c.image_height), unsigned(kMaxJpegPixels >> 20));
        return false;
    }
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    if (c.output_components != 3) {
        jpeg_destroy_decompress(&c);
        std::snprintf(message, JMSG_LENGTH_MAX, "Unsupported JPEG colour format");
        return false;
    }
    image->width = int(c.output_width);
    image->height = int(c.output_height);
    image->rgb.resize(std::size_t(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = image->rgb.data() + std::size_t(c.output_scanline) * c.output_width * 3;
        jpeg_read_scanlines(&c, &row, 1);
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

Image Decode(const std::uint8_t* data, std::size_t size) {
    Image image;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeRaw(data, size, &image, message)) throw JpegError(std::string("JPEG error: ") + message);
    return image;
}

} // namespace

Image DecodeJpeg(const std::vector<std::uint8_t>& bytes) { return Decode(bytes.data(), bytes.size()); }

void SaveJpeg(const std::string& path, const Image& image, int quality) {
    std::vector<std::uint8_t> bytes = EncodeJpeg(image, quality);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw JpegError("Cannot write " + path);
}

Image LoadJpeg(const std::string& path) {
    fs::RegularFile file(path);
    if (!file.IsOpen()) throw JpegError("Cannot open " + path + ": " + file.Reason());
    const std::string tooLarge = "Cannot read " + path + ": larger than the " +
                                 std::to_string(kMaxJpegFileBytes >> 20) + " MiB of a picture";
    if (file.Size() > kMaxJpegFileBytes) throw JpegError(tooLarge);
    auto content = file.ReadAll(kMaxJpegFileBytes);
    if (!content) throw JpegError(file.Error() == EFBIG ? tooLarge : "Cannot read " + path + ": " + file.Reason());
    return Decode(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
}

} // namespace platform::screen
