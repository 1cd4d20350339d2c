// The message boxes as they reach the screen: geometry and colours over the
// frozen picture, the 16:9 layout, and screenshots of every box for review.

#include <filesystem>

#include "core/shell/ngc_exception.h"
#include "host/video.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb At(const std::vector<uint8_t>& rgb, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
}

void ExpectColour(const std::vector<uint8_t>& rgb, int x, int y, Rgb expected, const char* what) {
    const Rgb got = At(rgb, x, y);
    EXPECT_NEAR(got.r, expected.r, 4) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.g, expected.g, 4) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.b, expected.b, 4) << what << " at " << x << "," << y;
}

// Text (white, anti-aliased) against the panel and bands, whose red is below
// 20.
bool IsBright(const std::vector<uint8_t>& rgb, int x, int y) {
    return At(rgb, x, y).r > 80;
}

// Left and right ends of the bright (text) pixels inside a rectangle.
std::pair<int, int> BrightSpan(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1) {
    int left = x1;
    int right = x0 - 1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (IsBright(rgb, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

using MessageBoxTest = ShellTest;

TEST_F(MessageBoxTest, TheBoxIsDrawnOverTheFrozenPictureInItsColours) {
    std::vector<uint8_t> before;
    Run([&] {
        before = FrameBufferRgb();
        gNGCException.displayNGCError(kExceptionInsertDisc);
    });
    const std::vector<uint8_t> rgb = FrameBufferRgb();
    const int x0 = 80;
    const int y0 = 136;
    const int x1 = x0 + 480;
    const int y1 = y0 + 208;
    ExpectColour(rgb, x0 + 2, y0 + 2, {255, 255, 255}, "outer box");
    ExpectColour(rgb, x1 - 3, y1 - 2, {255, 255, 255}, "outer box");
    ExpectColour(rgb, x0 + 10, y0 + 10, {47, 122, 156}, "inset box");
    ExpectColour(rgb, x1 - 10, y1 - 6, {47, 122, 156}, "inset box");
    ExpectColour(rgb, x0 + 25, y0 + 100, {19, 87, 117}, "left band");
    ExpectColour(rgb, x0 + 200, y0 + 20, {19, 87, 117}, "top band");
    ExpectColour(rgb, x1 - 25, y0 + 100, {19, 87, 117}, "right band");
    ExpectColour(rgb, x0 + 200, y1 - 20, {19, 87, 117}, "bottom band");
    ExpectColour(rgb, x0 + 35, y0 + 30, {15, 66, 96}, "inner panel");
    // Outside the box the frozen picture is untouched.
    for (auto [x, y] : {std::pair{x0 - 1, y0 + 50}, std::pair{x1, y0 + 50},
                        std::pair{x0 + 50, y0 - 1}, std::pair{x0 + 50, y1}, std::pair{5, 5}}) {
        const Rgb was = At(before, x, y);
        ExpectColour(rgb, x, y, was, "picture");
    }
    // The text is in the panel, centred on the box.
    auto [left, right] = BrightSpan(rgb, x0 + 31, y0 + 25, x1 - 31, y1 - 25);
    ASSERT_LT(left, right) << "no text in the panel";
    EXPECT_NEAR((left + right) / 2.0, 320.0, 2.0);
    // The box is presented and the frame synchronisation is held off.
    EXPECT_EQ(VIGetNextFrameBuffer(), static_cast<void*>(graphics_.frameBuffer));
    EXPECT_FALSE(graphics_.viCheckEnabled);
}

TEST_F(MessageBoxTest, OnAWideTelevisionTheBoxIsNarrowerAndTheTextSqueezed) {
    std::pair<int, int> spans[2];
    std::vector<uint8_t> wide;
    for (uint32_t format : {0u, 1u}) {
        graphics_.tvFormat = format;
        Run([&] { gNGCException.displayNGCError(kExceptionFatal); });
        const std::vector<uint8_t> rgb = FrameBufferRgb();
        const int boxWidth = format == 1 ? 352 : 480;
        const int x0 = (kWidth - boxWidth) / 2;
        spans[format] = BrightSpan(rgb, x0 + 31, 136 + 25, x0 + boxWidth - 31, 136 + 208 - 25);
        if (format == 1)
            wide = rgb;
    }
    // The white border starts at 144 and ends at 495 on 16:9.
    ExpectColour(wide, 144, 200, {255, 255, 255}, "wide box edge");
    ExpectColour(wide, 495, 200, {255, 255, 255}, "wide box edge");
    for (int x : {143, 496}) {
        const Rgb outside = At(wide, x, 200);
        EXPECT_FALSE(outside.r > 240 && outside.g > 240 && outside.b > 240) << x;
    }
    const double narrow = spans[0].second - spans[0].first + 1;
    const double squeezed = spans[1].second - spans[1].first + 1;
    ASSERT_GT(narrow, 100.0);
    EXPECT_NEAR(squeezed / narrow, 640.0 / (640.0 + 214.0), 0.02);
}

TEST_F(MessageBoxTest, ScreenshotsOfEveryBoxForReview) {
    // Written next to the test program, for a reviewer to look at.
    const std::filesystem::path folder = "shell_shots";
    std::filesystem::create_directories(folder);
    struct Language {
        const char* name;
        int32_t localization;
    };
    for (const Language language : {Language{"en", 0}, Language{"fr", 1}, Language{"de", 2}}) {
        for (uint32_t format : {0u, 1u}) {
            for (int32_t message : {0, 1, 2, 3, 6}) {
                graphics_.tvFormat = format;
                localization_.language = language.localization;
                host::video::Picture picture;
                Run([&] {
                    gNGCException.NGCSpecialChecks(nullptr, 0);  // picks the language row
                    gNGCException.displayNGCError(static_cast<eExceptionMessage>(message));
                    VIWaitForRetrace();
                    picture = host::video::CapturePicture();
                });
                ASSERT_EQ(picture.width, kWidth);
                ASSERT_EQ(picture.height, kHeight);
                // The centre of the box is the panel or text, not the picture.
                const int x0 = (kWidth - (format == 1 ? 352 : 480)) / 2;
                const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + x0 + 35) * 3;
                EXPECT_LT(picture.rgb[centre], 100);
                const std::string name = std::string("message") + std::to_string(message) + "_" +
                                         language.name + (format == 1 ? "_16x9" : "_4x3") + ".png";
                EXPECT_TRUE(host::video::WritePng(picture, (folder / name).string())) << name;
            }
        }
    }
}

}  // namespace
}  // namespace shell_test
