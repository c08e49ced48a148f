#include "platform/screen/Capture.h"
#include "platform/screen/Jpeg.h"
#include "platform/tests/support/TempDir.h"
#include "platform/tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform::screen;
using namespace platform::test;

namespace {

::testing::AssertionResult Near(const std::uint8_t* p, int r, int g, int b, int tolerance) {
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
        std::abs(p[2] - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel is " << int(p[0]) << "," << int(p[1]) << ","
                                         << int(p[2]) << ", expected " << r << "," << g << "," << b;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body, so machines without Xvfb report skips, not
        // failures.
        if (FindXvfb().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.Start(1024, 768, &error)) << error;
        // A red window in the top left corner of a black screen.
        const std::string log = dir_ / "game.log";
        game_ = StartStandinGame(xvfb_.Display(), "Civilization III: Conquests", log,
                                 "0,0,300,200", "ff0000");
        // Both conditions are needed: the log line shows the program started, and the red probe
        // pixel at 150,100 shows its window is painted, so no test captures a black screen.
        ASSERT_TRUE(WaitUntil([&] {
            if (ReadFile(log).find("ready") == std::string::npos) return false;
            Image probe = CaptureScreenRect(150, 100, 1, 1, xvfb_.Display());
            return probe.rgb[0] == 255;
        }));
    }

    TempDir dir_;
    XvfbServer xvfb_;
    ChildProcess game_;
};

TEST_F(CaptureTest, CapturesTheWholeScreenIntoAJpeg) {
    Image screen = CaptureScreen(xvfb_.Display());
    ASSERT_EQ(screen.width, 1024);
    ASSERT_EQ(screen.height, 768);
    EXPECT_TRUE(Near(screen.Pixel(0, 0), 255, 0, 0, 0));
    EXPECT_TRUE(Near(screen.Pixel(299, 199), 255, 0, 0, 0));
    // Columns 300 and rows 200 are the first pixels past the window's right and bottom edges.
    EXPECT_TRUE(Near(screen.Pixel(300, 199), 0, 0, 0, 0));
    EXPECT_TRUE(Near(screen.Pixel(299, 200), 0, 0, 0, 0));
    EXPECT_TRUE(Near(screen.Pixel(1023, 767), 0, 0, 0, 0));

    const std::string low = dir_ / "00000042-25.jpg", high = dir_ / "00000042-100.jpg";
    SaveJpeg(low, screen, 25);
    SaveJpeg(high, screen, 100);
    EXPECT_GT(std::filesystem::file_size(high), std::filesystem::file_size(low));
    for (const std::string& path : {low, high}) {
        Image back = LoadJpeg(path);
        ASSERT_EQ(back.width, 1024) << path;
        ASSERT_EQ(back.height, 768) << path;
        // A tolerance of 24 absorbs JPEG loss; both pixels lie well inside uniform areas, away
        // from the edge where colours blur.
        EXPECT_TRUE(Near(back.Pixel(150, 100), 255, 0, 0, 24)) << path;
        EXPECT_TRUE(Near(back.Pixel(700, 500), 0, 0, 0, 24)) << path;
    }
}

TEST_F(CaptureTest, CapturesRectanglesClippedToTheScreen) {
    // The result keeps the asked size of 50 x 40: the screen's pixel 0,0 lands at 10,20, and the
    // part outside the screen reads black.
    Image part = CaptureScreenRect(-10, -20, 50, 40, xvfb_.Display());
    ASSERT_EQ(part.width, 50);
    ASSERT_EQ(part.height, 40);
    EXPECT_TRUE(Near(part.Pixel(5, 5), 0, 0, 0, 0)) << "outside the screen";
    EXPECT_TRUE(Near(part.Pixel(10, 20), 255, 0, 0, 0)) << "the screen's top left pixel";
    Image corner = CaptureScreenRect(1000, 760, 50, 50, xvfb_.Display());
    EXPECT_EQ(corner.width, 50);
    EXPECT_TRUE(Near(corner.Pixel(49, 49), 0, 0, 0, 0));
    EXPECT_TRUE(CaptureScreenRect(0, 0, 0, 10, xvfb_.Display()).Empty());
    // A rectangle wholly off the screen still yields 10 x 10 x 3 = 300 bytes.
    EXPECT_TRUE(CaptureScreenRect(5000, 5000, 10, 10, xvfb_.Display()).rgb.size() == 300);
}

// Of two monitors only the primary one is captured: the output shows a part of the screen.
TEST_F(CaptureTest, CapturesThePrimaryMonitorOnly) {
    std::string error;
    // With the output at 200,100, captured column 99 is screen column 299, still in the window,
    // and captured column 100 is screen column 300, outside it.
    ASSERT_TRUE(ShowPrimaryOutputAt(xvfb_.Display(), 200, 100, 640, 480, &error)) << error;
    const ScreenArea area = PrimaryScreenArea(xvfb_.Display());
    EXPECT_EQ(area.left, 200);
    EXPECT_EQ(area.top, 100);
    Image screen = CaptureScreen(xvfb_.Display());
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    EXPECT_TRUE(Near(screen.Pixel(0, 0), 255, 0, 0, 0)) << "the screen's pixel at 200,100";
    EXPECT_TRUE(Near(screen.Pixel(99, 99), 255, 0, 0, 0));
    EXPECT_TRUE(Near(screen.Pixel(100, 0), 0, 0, 0, 0));
    EXPECT_TRUE(Near(screen.Pixel(0, 100), 0, 0, 0, 0));
}

TEST(CaptureErrorTest, UnreachableDisplayRaises) {
    EXPECT_THROW(CaptureScreen(":9999"), CaptureError);
}

} // namespace
