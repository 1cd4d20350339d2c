// Every gxscene scene drawn now is the committed golden image, byte for
// byte. A scene that differs writes what it drew to gxscene-drawn-PID/ in
// the temporary folder and says where the first difference is. After a
// deliberate change to the graphics pipe, look at the new pictures and
// replace the golden ones with `encore-tool gxscene NAME golden/NAME.png`.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gx/raster_workers.h"
#include "picture_compare.h"
#include "scene_list.h"

namespace {

namespace fs = std::filesystem;

std::vector<const gxscene::Scene*> AllScenes() {
    std::vector<const gxscene::Scene*> out;
    for (const gxscene::Scene& scene : gxscene::Scenes()) {
        out.push_back(&scene);
    }
    return out;
}

// Distinct colours in a picture: a scene that stopped drawing shows one or
// two.
size_t DistinctColours(const host::video::Picture& picture) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        colours.insert(uint32_t{picture.rgb[i]} << 16 | uint32_t{picture.rgb[i + 1]} << 8 |
                       picture.rgb[i + 2]);
    }
    return colours.size();
}

class GxSceneGolden : public ::testing::TestWithParam<const gxscene::Scene*> {};

TEST_P(GxSceneGolden, MatchesTheCommittedPicture) {
    const gxscene::Scene& scene = *GetParam();
    const host::video::Picture drawn = gxscene::RenderScene(scene);
    EXPECT_GE(DistinctColours(drawn), 32u) << scene.name << " drew next to nothing";

    const std::string goldenPath =
        (fs::path(ENCORE_GXSCENE_GOLDEN_DIR) / (std::string(scene.name) + ".png")).string();
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(drawn, goldenPath, "gxscene-drawn", scene.name), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, GxSceneGolden, ::testing::ValuesIn(AllScenes()),
                         [](const ::testing::TestParamInfo<const gxscene::Scene*>& info) {
                             std::string name = info.param->name;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

// A golden image whose scene was renamed or removed would never be checked.
TEST(GxSceneGoldenFolder, HoldsOneImagePerSceneAndNothingElse) {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(ENCORE_GXSCENE_GOLDEN_DIR)) {
        files.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (const gxscene::Scene& scene : gxscene::Scenes()) {
        expected.insert(std::string(scene.name) + ".png");
    }
    EXPECT_EQ(expected, files);
}

// Each scene starts from a fresh pipe: what an earlier scene left (state,
// textures, palettes, frame buffer) never shows in a later one.
TEST(GxSceneRendering, ScenesDrawTheSameInAnyOrder) {
    std::vector<host::video::Picture> forward;
    for (const gxscene::Scene& scene : gxscene::Scenes()) {
        forward.push_back(gxscene::RenderScene(scene));
    }
    const auto scenes = gxscene::Scenes();
    for (size_t i = scenes.size(); i-- > 0;) {
        const host::video::Picture again = gxscene::RenderScene(scenes[i]);
        const gxscene_test::PictureDifference d = gxscene_test::ComparePictures(forward[i], again);
        EXPECT_TRUE(d.Same()) << scenes[i].name << ": "
                              << gxscene_test::Describe(d, forward[i], again);
    }
}

// The golden images are drawn with as many raster threads as the host has
// cores; on a host with another count they must still match.
TEST(GxSceneRendering, RasterThreadCountNeverChangesThePictures) {
    std::vector<host::video::Picture> usual;
    for (const gxscene::Scene& scene : gxscene::Scenes()) {
        usual.push_back(gxscene::RenderScene(scene));
    }
    for (int threads : {1, 3}) {
        gx::SetRasterThreads(threads);
        const auto scenes = gxscene::Scenes();
        for (size_t i = 0; i < scenes.size(); ++i) {
            const host::video::Picture drawn = gxscene::RenderScene(scenes[i]);
            const gxscene_test::PictureDifference d =
                gxscene_test::ComparePictures(usual[i], drawn);
            EXPECT_TRUE(d.Same()) << scenes[i].name << " with " << threads
                                  << " threads: " << gxscene_test::Describe(d, usual[i], drawn);
        }
    }
    gx::SetRasterThreads(0);
}

}  // namespace
