// Every hudscene scene drawn over a disc holding the content's hud.big and
// HUD fonts is the committed golden image, byte for byte. A scene that
// differs writes what it drew to hudscene-drawn-PID/ in the temporary folder.
// After a deliberate change, look at the new pictures and replace the golden
// ones with `encore-tool hudscene --disc build/disc NAME
// tests/tools/hudscene/golden/NAME.png` after `make disc`.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "content_packers.h"
#include "font_source.h"
#include "hud_scenes.h"
#include "hudscene_command.h"
#include "picture_compare.h"
#include "song_source.h"
#include "song_writer.h"

namespace {

namespace fs = std::filesystem;

// The HUD's files written from the content, as mkdisc writes them.
class HudSceneDisc : public ::testing::Environment {
public:
    void SetUp() override {
        root = fs::temp_directory_path() / ("hudscene-disc-" + std::to_string(::getpid()));
        const fs::path content(ENCORE_CONTENT_DIR);
        fs::create_directories(root / "data/textures");
        fs::create_directories(root / "data/fonts");
        std::string why;
        ASSERT_TRUE(mkdisc::PackArchiveFolder(content / "data/textures/hud.big",
                                              root / "data/textures/hud.big", &why))
            << why;
        for (const char* font : {"_VandelText", "_VandelHud"}) {
            const fs::path recipe = content / "data/fonts" / (std::string(font) + ".gfn.txt");
            std::ifstream in(recipe, std::ios::binary);
            const std::vector<uint8_t> source{std::istreambuf_iterator<char>(in), {}};
            std::vector<uint8_t> image;
            ASSERT_TRUE(
                mkdisc::WriteFontFromSource(source, recipe.parent_path(), font, image, &why))
                << why;
            std::ofstream out(root / "data/fonts" / (std::string(font) + ".gfn"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data()),
                      static_cast<std::streamsize>(image.size()));
        }
        // The karaoke scene's chart: the first demo song's, as songgen
        // writes it.
        std::ifstream songText(content / "songs/007.txt", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(songText), {}};
        songgen::SongSource song;
        ASSERT_TRUE(songgen::ParseSongSource(text, &song, &why)) << why;
        const songgen::Bytes chart = songgen::WriteChart(song);
        fs::create_directories(root / "data/audio/Music/007");
        std::ofstream chartOut(root / "data/audio/Music/007/karaoke.bts", std::ios::binary);
        chartOut.write(reinterpret_cast<const char*>(chart.data()),
                       static_cast<std::streamsize>(chart.size()));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static inline fs::path root;
};

const auto* const kDisc = ::testing::AddGlobalTestEnvironment(new HudSceneDisc);

std::vector<const hudscene::Scene*> AllScenes() {
    std::vector<const hudscene::Scene*> out;
    for (const hudscene::Scene& scene : hudscene::Scenes()) {
        out.push_back(&scene);
    }
    return out;
}

class HudSceneGolden : public ::testing::TestWithParam<const hudscene::Scene*> {};

// Every scene runs on a machine of its own, one after the other in this
// process: nothing the renderer keeps may outlive its machine.
TEST(HudSceneMachines, ASecondMachineDrawsTheSamePicture) {
    const hudscene::Scene& scene = hudscene::Scenes().front();
    const host::video::Picture first = hudscene::RenderHudScene(scene, HudSceneDisc::root.string());
    const host::video::Picture second =
        hudscene::RenderHudScene(scene, HudSceneDisc::root.string());
    ASSERT_EQ(first.rgb.size(), second.rgb.size());
    size_t differing = 0;
    for (size_t i = 0; i < first.rgb.size(); ++i) {
        differing += first.rgb[i] != second.rgb[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "bytes differing between the two machines' pictures";
}

TEST_P(HudSceneGolden, MatchesTheCommittedPicture) {
    const hudscene::Scene& scene = *GetParam();
    const host::video::Picture drawn = hudscene::RenderHudScene(scene, HudSceneDisc::root.string());
    EXPECT_EQ(drawn.width, 640);
    EXPECT_EQ(drawn.height, 448);
    const std::string goldenPath =
        (fs::path(ENCORE_HUDSCENE_GOLDEN_DIR) / (std::string(scene.name) + ".png")).string();
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(drawn, goldenPath, "hudscene-drawn", scene.name),
              "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, HudSceneGolden, ::testing::ValuesIn(AllScenes()),
                         [](const ::testing::TestParamInfo<const hudscene::Scene*>& info) {
                             std::string name = info.param->name;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(HudSceneCommand, ListsScenesAndRefusesADiscWithoutTheHudFiles) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(hudscene::RunHudSceneCommand({"--list"}, out, err), 0);
    EXPECT_EQ(
        hudscene::RunHudSceneCommand({"--disc", "/nonexistent-disc", "quads", "x.png"}, out, err),
        1);
    EXPECT_EQ(hudscene::RunHudSceneCommand({"quads"}, out, err), 2);
    EXPECT_EQ(hudscene::RunHudSceneCommand(
                  {"--disc", HudSceneDisc::root.string(), "nothing", "x.png"}, out, err),
              1);
    std::rewind(out);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_EQ(std::string(line).rfind("quads", 0), 0u);
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
