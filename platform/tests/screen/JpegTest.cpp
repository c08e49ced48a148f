#include "platform/screen/Jpeg.h"
#include "platform/tests/support/Pictures.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

using namespace platform::screen;
using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

// A picture with smooth areas and fine detail, so quality shows in the file size.
Image TestPicture(int width, int height) {
    Image image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.rgb.data() + (std::size_t(y) * width + x) * 3;
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = std::uint8_t(((x / 4 + y / 4) % 2) ? 200 : 40);
        }
    return image;
}

double MeanDifference(const Image& a, const Image& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

TEST(JpegTest, RoundTripsAndQualityGovernsSize) {
    TempDir dir;
    const Image picture = TestPicture(160, 120);
    std::size_t previous = 0;
    double previousDifference = 1e9;
    for (int quality : {25, 70, 100}) {
        const std::string path = dir / ('q' + std::to_string(quality) + ".jpg");
        SaveJpeg(path, picture, quality);
        std::size_t size = std::filesystem::file_size(path);
        EXPECT_GT(size, previous) << "quality " << quality;
        previous = size;
        Image back = LoadJpeg(path);
        ASSERT_EQ(back.width, 160);
        ASSERT_EQ(back.height, 120);
        const double difference = MeanDifference(picture, back);
        EXPECT_LT(difference, previousDifference) << "quality " << quality;
        EXPECT_LT(difference, 30.0) << "quality " << quality;
        previousDifference = difference;
    }
    // Qualities outside the range are taken as its bounds.
    EXPECT_EQ(EncodeJpeg(picture, 500), EncodeJpeg(picture, 100));
    EXPECT_EQ(DecodeJpeg(EncodeJpeg(picture, 0)).width, 160);
}

TEST(JpegTest, RefusesWhatIsNotAPicture) {
    TempDir dir;
    EXPECT_THROW(EncodeJpeg(Image{}, 70), JpegError);
    EXPECT_THROW(EncodeJpeg(Image{4, 4, std::vector<std::uint8_t>(10)}, 70), JpegError);
    EXPECT_THROW(DecodeJpeg({}), JpegError);
    EXPECT_THROW(DecodeJpeg({'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}), JpegError);
    EXPECT_THROW(LoadJpeg(dir / "missing.jpg"), JpegError);
    EXPECT_THROW(LoadJpeg(dir.Path().string()), JpegError);
    EXPECT_THROW(SaveJpeg(dir / "no/folder/x.jpg", TestPicture(8, 8), 70), JpegError);

}

std::string Refusal(const std::vector<std::uint8_t>& bytes, JpegFit fit = {1920, 1080}) {
    try {
        const Image image = DecodeJpeg(bytes, fit);
        return "decoded, " + std::to_string(image.width) + " x " + std::to_string(image.height);
    } catch (const JpegError& e) {
        return e.what();
    }
}

// The same in a child process with a few seconds of CPU: a picture that is no longer refused
// where it should be fails its test at once instead of decoding for minutes.
std::string RefusalWithin(const std::vector<std::uint8_t>& bytes, int cpuSeconds = 5) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(out[0]);
        const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds)};
        if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(2);
        const std::string result = Refusal(bytes);
        const bool written = write(out[1], result.data(), result.size()) == ssize_t(result.size());
        _exit(written ? 0 : 1);
    }
    close(out[1]);
    std::string result;
    char chunk[256];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.append(chunk, std::size_t(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return "still decoding after " + std::to_string(cpuSeconds) + " s of CPU (signal " +
               std::to_string(WTERMSIG(status)) + ")";
    return result;
}

// A picture is decoded no larger than the fit, each side on its own: libjpeg decodes it at a half,
// a quarter or an eighth where that still covers the fit, and the rest is the mean of the pixels
// each pixel of the fit covers. A smaller picture keeps its size.
TEST(JpegTest, PicturesAreDecodedNoLargerThanTheirFit) {
    // Four quarters of their own colour.
    Image quarters{640, 480, std::vector<std::uint8_t>(640 * 480 * 3)};
    const std::uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            std::copy_n(colours[(y >= 240) * 2 + (x >= 320)], 3, const_cast<std::uint8_t*>(quarters.Pixel(x, y)));
    const std::vector<std::uint8_t> bytes = EncodeJpeg(quarters, 95);
    struct Case {
        JpegFit fit;
        int width, height;
    };
    const Case cases[] = {
        {{}, 640, 480},           {{640, 480}, 640, 480}, {{320, 240}, 320, 240}, {{100, 100}, 100, 100},
        {{1000, 100}, 640, 100}, {{7, 5}, 7, 5},          {{1, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fit.width) + " x " + std::to_string(c.fit.height));
        const Image image = DecodeJpeg(bytes, c.fit);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        if (c.width == 1) {
            for (int k = 0; k < 3; ++k) {
                const int mean = (colours[0][k] + colours[1][k] + colours[2][k] + colours[3][k]) / 4;
                EXPECT_NEAR(image.Pixel(0, 0)[k], mean, 6) << k;
            }
            continue;
        }
        // The middle of each quarter keeps its colour.
        for (int q = 0; q < 4; ++q) {
            const std::uint8_t* p = image.Pixel((q % 2 * 2 + 1) * c.width / 4, (q / 2 * 2 + 1) * c.height / 4);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], colours[q][k], 12) << "quarter " << q << " channel " << k;
        }
    }
}

// Every screen Terravane captures gives a picture that is shown, up to 32767 x 32767, and a
// picture of up to 1024 megapixels (32768 x 32768 is exactly that) is decoded at the size it is
// shown; larger ones are refused from their header, before anything is allocated for them.
TEST(JpegTest, PicturesOfEveryScreenTerravaneCapturesAreShown) {
    for (const auto& [width, height] :
         {std::pair{8192, 4320}, std::pair{15360, 8640}, std::pair{32767, 32767}, std::pair{32768, 32768}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Image image = DecodeJpeg(platform::test::JpegOfOneColour(width, height), {1920, 1080});
        ASSERT_EQ(image.width, 1920);
        ASSERT_EQ(image.height, 1080);
        EXPECT_NEAR(image.Pixel(960, 540)[0], 128, 2);
        EXPECT_NEAR(image.Pixel(1919, 1079)[2], 128, 2);
    }
    for (const auto& [width, height] : {std::pair{65000, 65000}, std::pair{32768, 32769}}) {
        EXPECT_EQ(RefusalWithin(platform::test::JpegClaiming(width, height)),
                  "JPEG error: JPEG picture too large (" + std::to_string(width) + " x " + std::to_string(height) +
                      "; the limit is 1024 megapixels)");
    }
}

// Pictures coded otherwise than Terravane codes its own cost more: each scan of a progressive
// picture passes over every block of it, even an empty scan, and its coefficients are all held
// until its last scan; arithmetic coding costs many times Huffman's per byte. Such pictures are
// shown up to 100 scans, 4 MiB and 48 MiB of coefficients, and refused beyond.
TEST(JpegTest, PicturesInSeveralScansOrArithmeticCodedHaveLimitsOfTheirOwn) {
    using platform::test::Coding;
    using platform::test::EncodeCoded;
    const Image small = TestPicture(64, 48);
    const std::vector<std::uint8_t> progressive = EncodeCoded(small, Coding{});
    const int scans = platform::test::ScanCount(progressive);
    ASSERT_EQ(scans, 10); // libjpeg's progression
    const Image grey{32, 32, std::vector<std::uint8_t>(32 * 32 * 3, 128)};
    const std::vector<std::uint8_t> fullColour = EncodeCoded(grey, Coding{.fullColour = true});
    // Past the picture's end, where nothing reads them, bytes only make the file larger.
    auto padded = [](std::vector<std::uint8_t> bytes, std::int64_t size) {
        bytes.resize(std::size_t(size));
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string result;
    };
    const Case cases[] = {
        {"100 scans", EncodeCoded(small, Coding{.extraScans = 100 - scans}), "decoded, 64 x 48"},
        {"101 scans", EncodeCoded(small, Coding{.extraScans = 101 - scans}),
         "JPEG error: JPEG picture of more than 100 scans"},
        {"10,000 scans", EncodeCoded(small, Coding{.extraScans = 10000 - scans}),
         "JPEG error: JPEG picture of more than 100 scans"},
        {"3880 x 2160 in full colour", platform::test::Claiming(fullColour, 3880, 2160), "decoded, 1920 x 1080"},
        {"3888 x 2160 in full colour", platform::test::Claiming(fullColour, 3888, 2160),
         "JPEG error: JPEG picture too large (3888 x 2160 in several scans; the limit for such a picture is 48 MiB "
         "of coefficients, 8 megapixels in full colour)"},
        {"8192 x 4096 with the colour halved", platform::test::Claiming(progressive, 8192, 4096),
         "JPEG error: JPEG picture too large (8192 x 4096 in several scans; the limit for such a picture is 48 MiB "
         "of coefficients, 8 megapixels in full colour)"},
        {"progressive, 4 MiB", padded(progressive, kMaxJpegOtherwiseFileBytes), "decoded, 64 x 48"},
        {"progressive, 4 MiB and a byte", padded(progressive, kMaxJpegOtherwiseFileBytes + 1),
         "JPEG error: JPEG picture too large (in several scans, 4.0 MiB; the limit for such a picture is 4 MiB)"},
        {"arithmetic-coded, 4 MiB", padded(EncodeCoded(small, Coding{.progressive = false, .arithmetic = true}),
                                           kMaxJpegOtherwiseFileBytes),
         "decoded, 64 x 48"},
        {"arithmetic-coded, 4 MiB and a byte",
         padded(EncodeCoded(small, Coding{.progressive = false, .arithmetic = true}), kMaxJpegOtherwiseFileBytes + 1),
         "JPEG error: JPEG picture too large (arithmetic-coded, 4.0 MiB; the limit for such a picture is 4 MiB)"},
    };
    for (const Case& c : cases) EXPECT_EQ(RefusalWithin(c.bytes), c.result) << c.name;
}

// Within those limits the work of decoding still varies a hundredfold: it is estimated scan by
// scan (Jpeg.h) from the headers of all the scans before any is decoded, and a picture whose
// scans pass the limit is refused at once. Shown at fit 1920 x 1080, a grey picture of
// 4096 x 3072 (196,608 blocks) is made at half its size: 16 steps a block and 4 a pixel,
// 15.7 million. In 100 scans, a coefficient at a time, it is shown Huffman-coded, as its data are
// few (each scan 16 steps a block), and refused arithmetic-coded at its scan 29: each of its first
// 64 scans takes 196,608 x (16 + 160) steps, and 28 of them make 984.6 million. A damaged scan
// header on the way changes nothing, as the refusal comes before libjpeg reads it. Empty scans
// over the most blocks a picture in several scans has (6144 x 4096) are within the work up to the
// most scans. A sequential arithmetic-coded block is 16 + 64 x 160 steps and 24 to make, and a
// pixel 4: a column of blocks 776 pixels high, 97 blocks and 8 x 776 pixels, is 1,021,992 steps,
// so 978 columns are shown and 979 refused. The headers claim the sizes, so the test decodes
// little.
TEST(JpegTest, PicturesInSeveralScansOrArithmeticCodedAreBoundedByTheirWork) {
    using platform::test::Claiming;
    using platform::test::Coding;
    using platform::test::EncodeCoded;
    using platform::test::ScanCount;
    const Image small = TestPicture(64, 48);
    const std::vector<jpeg_scan_info> script = platform::test::OneCoefficientAtATime(100);
    const std::vector<std::uint8_t> huffman = EncodeCoded(small, Coding{.grey = true, .scans = script});
    const std::vector<std::uint8_t> arithmetic =
        EncodeCoded(small, Coding{.arithmetic = true, .grey = true, .scans = script});
    ASSERT_EQ(ScanCount(huffman), 100);
    ASSERT_EQ(ScanCount(arithmetic), 100);
    // The second scan (the first AC coefficient) given a point transform no picture has: libjpeg
    // refuses it when it comes to it.
    std::vector<std::uint8_t> damaged = arithmetic;
    for (std::size_t i = 0, scans = 0; i + 1 < damaged.size(); ++i)
        if (damaged[i] == 0xFF && damaged[i + 1] == 0xDA && ++scans == 2) {
            ASSERT_EQ(damaged[i + 9], 1); // its point transform, Al
            damaged[i + 9] = 14;
            break;
        }
    ASSERT_EQ(Refusal(damaged, {64, 48}), "JPEG error: Invalid progressive parameters Ss=1 Se=1 Ah=0 Al=14");
    ASSERT_EQ(ScanCount(EncodeCoded(small, Coding{.grey = true})), 6); // libjpeg's progression
    auto inScans = [&small](int scans) {
        return Claiming(EncodeCoded(small, Coding{.extraScans = scans - 6, .grey = true}), 6144, 4096);
    };
    const std::vector<std::uint8_t> sequential =
        EncodeCoded(small, Coding{.progressive = false, .arithmetic = true, .grey = true});
    auto refused = [](const std::string& picture, int scan) {
        return "JPEG error: JPEG picture too costly to decode (" + picture + ": its scan " + std::to_string(scan) +
               " passes the limit for such a picture of 1000 million steps of work)";
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string result;
    };
    const Case cases[] = {
        {"100 scans, Huffman-coded", Claiming(huffman, 4096, 3072), "decoded, 1920 x 1080"},
        {"100 scans, arithmetic-coded", Claiming(arithmetic, 4096, 3072),
         refused("4096 x 3072 arithmetic-coded in several scans", 29)},
        {"100 scans, arithmetic-coded, the second damaged", Claiming(damaged, 4096, 3072),
         refused("4096 x 3072 arithmetic-coded in several scans", 29)},
        {"100 scans over the most blocks", inScans(100), "decoded, 1920 x 1080"},
        {"101 scans", inScans(101), "JPEG error: JPEG picture of more than 100 scans"},
        {"10,000 scans", inScans(10000), "JPEG error: JPEG picture of more than 100 scans"},
        {"978 x 97 blocks arithmetic-coded", Claiming(sequential, 7824, 776), "decoded, 1920 x 776"},
        {"979 x 97 blocks arithmetic-coded", Claiming(sequential, 7832, 776), refused("7832 x 776 arithmetic-coded", 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(RefusalWithin(c.bytes), c.result) << c.name;
}

// The work of an arithmetic-coded picture is estimated from its worst data, so a screenshot
// coded again so (as jpegtran -arithmetic does) is shown: one of 2560 x 1440 in one scan or in a
// scan for each component, and one of 1920 x 1080 in libjpeg's ten progressive scans.
TEST(JpegTest, ScreenshotsCodedAgainArithmeticCodedAreShown) {
    using platform::test::Coding;
    using platform::test::Recoded;
    using platform::test::ScanCount;
    const std::vector<std::uint8_t> large = EncodeJpeg(TestPicture(2560, 1440), 70);
    std::vector<jpeg_scan_info> byComponent(3);
    for (int i = 0; i < 3; ++i) {
        byComponent[std::size_t(i)].comps_in_scan = 1;
        byComponent[std::size_t(i)].component_index[0] = i;
        byComponent[std::size_t(i)].Se = DCTSIZE2 - 1;
    }
    const std::vector<std::uint8_t> inOne = Recoded(large, Coding{.progressive = false, .arithmetic = true});
    const std::vector<std::uint8_t> inThree = Recoded(large, Coding{.arithmetic = true, .scans = byComponent});
    const std::vector<std::uint8_t> progressive =
        Recoded(EncodeJpeg(TestPicture(1920, 1080), 70), Coding{.arithmetic = true});
    ASSERT_EQ(ScanCount(inThree), 3);
    ASSERT_EQ(ScanCount(progressive), 10);
    EXPECT_EQ(RefusalWithin(inOne), "decoded, 1920 x 1080");
    EXPECT_EQ(RefusalWithin(inThree), "decoded, 1920 x 1080");
    EXPECT_EQ(RefusalWithin(progressive), "decoded, 1920 x 1080");
    // Coded again, the picture is the same.
    const Image original = DecodeJpeg(large, {640, 360});
    EXPECT_LT(MeanDifference(DecodeJpeg(inOne, {640, 360}), original), 0.5);
}

// A picture in one Huffman-coded scan costs by its blocks, whatever its data: each block takes at
// least a code for its DC coefficient and one for its AC ones, so a file whose coded data cannot
// hold them is refused from its header, before any of its blocks is made (libjpeg would make
// the rest grey). Libjpeg's tables code a grey 16 x 16 unit of 6 blocks in 32 bits and have no
// code shorter than 2 bits, so 4,096 units of 1024 x 1024 take 12,288 bytes at least.
TEST(JpegTest, PicturesWhoseDataCannotHoldTheirBlocksAreRefused) {
    // Where a picture's coded data begins (after its scan's header) and ends (before its end).
    auto coded = [](const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 2; i + 3 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA)
                return std::pair{i + 2 + (std::size_t(bytes[i + 2]) << 8 | bytes[i + 3]), bytes.size() - 2};
        return std::pair{bytes.size(), bytes.size()};
    };
    auto cut = [&coded](std::vector<std::uint8_t> bytes, std::size_t data) {
        bytes.resize(coded(bytes).first + data);
        return bytes;
    };
    const std::vector<std::uint8_t> grey = platform::test::JpegOfOneColour(1024, 1024);
    ASSERT_EQ(coded(grey).second - coded(grey).first, 16384u);
    const std::vector<std::uint8_t> claiming = platform::test::JpegClaiming(32768, 32768);
    const std::size_t claimed = coded(claiming).second - coded(claiming).first;
    const std::vector<std::uint8_t> screenshot = EncodeJpeg(TestPicture(1920, 1080), 70);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string result;
    };
    const Case cases[] = {
        {"a gigapixel claimed", claiming,
         "JPEG error: JPEG picture cut short (32768 x 32768: its 25165824 blocks take at least 12582912 bytes of "
         "coded data, and it holds " + std::to_string(claimed) + ")"},
        {"as much data as its blocks take", cut(grey, 12288), "decoded, 1024 x 1024"},
        {"a byte less", cut(grey, 12287),
         "JPEG error: JPEG picture cut short (1024 x 1024: its 24576 blocks take at least 12288 bytes of coded data, "
         "and it holds 12287)"},
        {"a screenshot cut in half", cut(screenshot, (coded(screenshot).second - coded(screenshot).first) / 2),
         "decoded, 1920 x 1080"},
    };
    for (const Case& c : cases) EXPECT_EQ(RefusalWithin(c.bytes), c.result) << c.name;
}

// The scans' headers are read from the file before libjpeg reads them: a picture cut anywhere,
// or with any byte of its headers changed, is decoded or refused, and nothing is read past its
// end (the sanitizers' build checks that).
TEST(JpegTest, PicturesCutOrDamagedAnywhereAreDecodedOrRefused) {
    using platform::test::Coding;
    using platform::test::EncodeCoded;
    const Image small = TestPicture(24, 16);
    for (const Coding& coding : {Coding{}, Coding{.arithmetic = true}, Coding{.progressive = false, .arithmetic = true},
                                 Coding{.progressive = false}}) {
        const std::vector<std::uint8_t> bytes = EncodeCoded(small, coding);
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
            const std::string result = Refusal(cut);
            EXPECT_TRUE(result.starts_with("decoded") || result.starts_with("JPEG error")) << size << ": " << result;
        }
        for (std::size_t at = 0; at < bytes.size(); ++at)
            for (const std::uint8_t value : {0x00, 0x01, 0x7F, 0xDA, 0xFF}) {
                std::vector<std::uint8_t> damaged = bytes;
                damaged[at] = value;
                const std::string result = Refusal(damaged);
                EXPECT_TRUE(result.starts_with("decoded") || result.starts_with("JPEG error")) << at << ": " << result;
            }
    }
}

// A file larger than any picture is refused from its size, before it is read; one at the limit
// is read (here a small picture with zeros after it).
TEST(JpegTest, FilesBeyondTheLimitAreRefusedFromTheirSize) {
    TempDir dir;
    const std::vector<std::uint8_t> picture = EncodeJpeg(TestPicture(16, 16), 70);
    for (std::int64_t size : {kMaxJpegFileBytes, kMaxJpegFileBytes + 1}) {
        const std::string path = dir / "big.jpg";
        WriteFile(path, std::string(picture.begin(), picture.end()));
        std::filesystem::resize_file(path, std::uintmax_t(size)); // zeros, no disk
        if (size <= kMaxJpegFileBytes) {
            EXPECT_EQ(LoadJpeg(path).width, 16);
            continue;
        }
        try {
            LoadJpeg(path);
            ADD_FAILURE() << "a file of " << size << " bytes was read";
        } catch (const JpegError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read " + path + ": larger than the 64 MiB of a picture");
        }
    }
}

} // namespace
