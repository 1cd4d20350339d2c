// Every renderscene scene drawn now is the committed golden image, byte for
// byte. A scene that differs writes what it drew to renderscene-drawn-PID/ in
// the temporary folder. After a deliberate change, look at the new pictures
// and replace the golden ones with
// `encore-tool renderscene NAME tests/render/golden/NAME.png`.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "picture_compare.h"
#include "render_scenes.h"

namespace {

namespace fs = std::filesystem;

std::vector<const renderscene::Scene*> AllScenes() {
    std::vector<const renderscene::Scene*> out;
    for (const renderscene::Scene& scene : renderscene::Scenes()) {
        out.push_back(&scene);
    }
    return out;
}

class RenderSceneGolden : public ::testing::TestWithParam<const renderscene::Scene*> {};

TEST_P(RenderSceneGolden, MatchesTheCommittedPicture) {
    const renderscene::Scene& scene = *GetParam();
    const host::video::Picture drawn = renderscene::RenderScene(scene);
    EXPECT_EQ(drawn.width, 640);
    EXPECT_EQ(drawn.height, 448);
    const std::string goldenPath =
        (fs::path(ENCORE_RENDERSCENE_GOLDEN_DIR) / (std::string(scene.name) + ".png")).string();
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(drawn, goldenPath, "renderscene-drawn", scene.name),
              "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderSceneGolden, ::testing::ValuesIn(AllScenes()),
                         [](const ::testing::TestParamInfo<const renderscene::Scene*>& info) {
                             std::string name = info.param->name;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

TEST(RenderSceneGolden, SafeZoneBoxIsWhereTheFractionsPutIt) {
    const host::video::Picture picture =
        renderscene::RenderScene(*renderscene::FindScene("safe-zone"));
    auto green = [&picture](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
        // The display copy's vertical filter and the frame buffer's shared
        // chroma soften the one-pixel line: green clearly above the others.
        const int r = picture.rgb[at], g = picture.rgb[at + 1], b = picture.rgb[at + 2];
        return g > r + 40 && g > b + 40;
    };
    // 0.844 × 640 wide and 0.808 × 480 high, centred on 640 × 448.
    EXPECT_TRUE(green(320, 30) || green(320, 31)) << "top edge";
    EXPECT_TRUE(green(50, 224) || green(49, 224)) << "left edge";
    EXPECT_TRUE(green(590, 224) || green(589, 224)) << "right edge";
    EXPECT_FALSE(green(320, 224)) << "inside";
}

TEST(RenderSceneGolden, SixteenTimesATexelOf26ClampsToWhite) {
    const host::video::Picture picture =
        renderscene::RenderScene(*renderscene::FindScene("posterize-shaders"));
    auto pixel = [&picture](int x, int y, int channel) {
        return picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3 + channel];
    };
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_GE(pixel(320, 370, channel), 250) << "shader 27 over 26: (4 × 26) doubled twice";
        EXPECT_LE(pixel(45, 80, channel), 12) << "the plain ramp starts black";
    }
    // A quarter along the ramp (texel 16, intensity 64) the ×4 shader is
    // already at full intensity.
    EXPECT_GE(pixel(40 + 560 * 17 / 64, 180, 1), 245);
}

}  // namespace
