#include "platform/screen/Jpeg.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

    // A header that claims a huge picture is refused before anything is allocated for it.
    std::vector<std::uint8_t> bytes = EncodeJpeg(TestPicture(16, 16), 70);
    bool patched = false;
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // start of frame: height, width at +5
            bytes[i + 5] = bytes[i + 7] = 0xFD;
            bytes[i + 6] = bytes[i + 8] = 0xE8;
            patched = true;
            break;
        }
    ASSERT_TRUE(patched);
    try {
        DecodeJpeg(bytes);
        ADD_FAILURE() << "a 65000 x 65000 picture was decoded";
    } catch (const JpegError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

} // namespace
