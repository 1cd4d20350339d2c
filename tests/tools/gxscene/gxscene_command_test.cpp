// encore-tool gxscene: the list, a scene written as a PNG, and the refusals.

#include "gxscene_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picture_compare.h"
#include "scene_list.h"
#include "support/command_capture.h"

namespace {

namespace fs = std::filesystem;

using Result = support::CommandResult;

// Drives the gxscene command in-process through a capture helper that supplies its two streams and
// returns the exit code with both texts. The tests check the command against the scene library it
// draws from: the printed list against Scenes(), and the written PNG against the same scene
// rendered directly. The refusals tell wrong usage, code 2, from a request that cannot be carried
// out, code 1.
Result RunTool(const std::vector<std::string>& arguments) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return gxscene::RunGxSceneCommand(arguments, out, err);
    });
}

TEST(GxSceneCommand, ListsEveryScene) {
    const Result result = RunTool({"--list"});
    EXPECT_EQ(0, result.code) << result.err;
    ASSERT_GE(gxscene::Scenes().size(), 5u);
    for (const gxscene::Scene& scene : gxscene::Scenes()) {
        // The space after the name keeps it from matching as the start of a longer one.
        EXPECT_NE(std::string::npos, result.out.find(std::string(scene.name) + " ")) << scene.name;
    }
    // The loop above follows whatever Scenes() holds, so only these fixed names would notice a
    // scene that was dropped or renamed.
    for (const char* name : {"lit-sphere", "textured-quads", "blended-quads", "fog-ramp",
                             "font-text", "near-floor", "aa-edges"}) {
        EXPECT_NE(nullptr, gxscene::FindScene(name)) << name;
    }
}

TEST(GxSceneCommand, WritesTheScenesPicture) {
    const fs::path folder =
        fs::temp_directory_path() / ("gxscene-command-" + std::to_string(::getpid()));
    // The folder has to exist first, since the command refuses a path whose folder is missing.
    fs::create_directories(folder);
    const std::string path = (folder / "text.png").string();
    const Result result = RunTool({"font-text", path});
    EXPECT_EQ(0, result.code) << result.err;
    host::video::Picture written;
    std::string error;
    ASSERT_TRUE(gxscene_test::ReadPng(path, written, error)) << error;
    // Rendering again gives the reference, so this holds only while a scene draws the same each
    // time and the PNG keeps the pixels exactly.
    const host::video::Picture drawn = gxscene::RenderScene(*gxscene::FindScene("font-text"));
    const gxscene_test::PictureDifference d = gxscene_test::ComparePictures(drawn, written);
    EXPECT_TRUE(d.Same()) << gxscene_test::Describe(d, drawn, written);
    fs::remove_all(folder);
}

TEST(GxSceneCommand, RefusesBadUsageUnknownScenesAndUnwritablePaths) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "usage: gxscene"},
        {{"--list", "extra"}, 2, "usage: gxscene"},
        {{"lit-sphere"}, 2, "usage: gxscene"},
        {{"lit-sphere", "a.png", "b.png"}, 2, "usage: gxscene"},
        {{"teapot", "out.png"}, 1, "no scene named \"teapot\""},
        {{"lit-sphere", "/nonexistent-folder/out.png"}, 1, "cannot write /nonexistent-folder"},
    };
    for (const Case& c : cases) {
        const Result result = RunTool(c.arguments);
        EXPECT_EQ(c.code, result.code) << c.message;
        EXPECT_NE(std::string::npos, result.err.find(c.message)) << result.err;
    }
    // The unknown scene was given this relative path, so its refusal must leave no file in the
    // working folder.
    EXPECT_FALSE(fs::exists("out.png"));
}

}  // namespace
