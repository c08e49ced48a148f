#include "platform/screen/Jpeg.h"
#include "platform/tests/support/Pictures.h"
#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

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

    // A header that claims a picture beyond the limit is refused before anything is allocated
    // for it.
    for (const auto& [width, height] : {std::pair{65000, 65000}, std::pair{8192, 4097}}) {
        try {
            DecodeJpeg(platform::test::JpegClaiming(width, height));
            ADD_FAILURE() << "a " << width << " x " << height << " picture was decoded";
        } catch (const JpegError& e) {
            EXPECT_EQ(std::string(e.what()), "JPEG error: JPEG picture too large (" + std::to_string(width) + " x " +
                                                 std::to_string(height) + "; the limit is 32 megapixels)");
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
