// The world tool and the demo world: the source reader's mistakes, the dump
// of the demo archive, the same bytes on every build, mkdisc's hook and the
// golden plan picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content_packers.h"
#include "picture_compare.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"
#include "world_commands.h"
#include "world_source.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemoSource = fs::path(ENCORE_CONTENT_DIR) / "data/worlds/vaduzaderozurid.world.txt";

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(WorldSource, MistakesNameTheirLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"model box nothing 1 1 1\n", "line 1: no material nothing"},
        {"material m -\n\nmodel box m 1 1\n", "line 3: model NAME"},
        {"material m -\nmodel box m 1 1 40000\n", "line 2: model sizes"},
        {"instance x nomodel 0 0 0\n", "line 1: no model nomodel"},
        {"material m -\nmodel b m 1 1 1\ninstance x b 0 0 0 shown\n", "line 3: instance NAME"},
        {"light l 7 0 0 0 1 1 1 1\n", "line 1: light NAME"},
        {"image i 0 4 1 2 3\n", "line 1: image NAME"},
        {"location averyveryverylongname 0 0 0 0 1 0\n", "line 1: location"},
        {"control c 1 2 nobody\n", "line 1: no instance nobody"},
        {"halo h 0 0 nan 1\n", "line 1: halo"},
        {"wobble w\n", "line 1: unknown directive wobble"},
    };
    for (const auto& c : cases) {
        worldgen::WorldSource source;
        std::string error;
        EXPECT_FALSE(worldgen::ParseWorldSource(c.text, source, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << " gave " << error;
    }
}

class DemoWorld : public support::TempFolderTest {
protected:
    DemoWorld() : TempFolderTest("encore-world") {}

    fs::path BuildDemo() {
        const std::vector<uint8_t> source = ReadAll(kDemoSource);
        std::vector<uint8_t> archive;
        std::string error;
        EXPECT_TRUE(
            worldgen::WriteWorldFromSource(source, "vaduzaderozurid.world.txt", archive, &error))
            << error;
        const fs::path path = mFolder / "vaduzaderozurid.big";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()),
                   static_cast<std::streamsize>(archive.size()));
        return path;
    }
};

TEST_F(DemoWorld, TheDumpListsHullsRecordsInOrderAndNames) {
    const fs::path archive = BuildDemo();
    const support::CommandResult result =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return worldgen::RunWorldCommand({"dump", archive.string()}, out, err);
        });
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string& text = result.out;
    EXPECT_NE(text.find("hulls 3 (first 0, 3 in this file), locations 1\n"), std::string::npos);
    EXPECT_NE(text.find("hull 0: resource "), std::string::npos);
    EXPECT_NE(text.find("hull 1: none "), std::string::npos);
    EXPECT_NE(text.find("hull 2: streamed kind 0 records "), std::string::npos);
    EXPECT_NE(text.find("spatial 1 box (-20000, -20000, -20000)-(20000, 20000, 20000)"),
              std::string::npos);

    // Hull 2's records come in dependency order and its run ends in "DNEC".
    const size_t run = text.find("hull 2 run:");
    ASSERT_NE(run, std::string::npos);
    const char* order[] = {"  material ", "  model ",         "  instance ", "  light ",
                           "  halo ",     "  group-control ", "  end DNEC"};
    size_t last = run;
    for (const char* kind : order) {
        const size_t first = text.find(kind, run);
        ASSERT_NE(first, std::string::npos) << kind;
        EXPECT_GE(first, last) << kind << " comes too early";
        last = text.rfind(kind);
    }
    EXPECT_EQ(text.find("refused"), std::string::npos);

    // Instance names (type 1) and the light name (type 7).
    const size_t instances = text.find("names of type 1:");
    const size_t lights = text.find("names of type 7: 1\n");
    ASSERT_NE(instances, std::string::npos);
    ASSERT_NE(lights, std::string::npos);
    for (const char* name : {" glue_1\n", " glue_2\n", " di_discoBall\n"}) {
        const size_t at = text.find(name, instances);
        EXPECT_TRUE(at != std::string::npos && at < lights) << name;
    }
    EXPECT_NE(text.find(" _light_cell\n", lights), std::string::npos);
    EXPECT_NE(text.find("\"glue_1\": model"), std::string::npos);
    EXPECT_NE(text.find("visibility 0"), std::string::npos);
}

TEST_F(DemoWorld, EveryBuildWritesTheSameBytes) {
    const std::vector<uint8_t> first = ReadAll(BuildDemo());
    const std::vector<uint8_t> second = ReadAll(BuildDemo());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The "stored" build differs only in how chunks are kept: same length of
    // records, larger file.
    const support::CommandResult stored =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return worldgen::RunWorldCommand(
                {"build", kDemoSource.string(), (mFolder / "stored.big").string(), "--stored"}, out,
                err);
        });
    ASSERT_EQ(stored.code, 0) << stored.err;
    EXPECT_GT(fs::file_size(mFolder / "stored.big"), first.size());
}

TEST_F(DemoWorld, MkdiscWritesTheWorldAsItsArchive) {
    const mkdisc::SourceWriter* writer = mkdisc::FindSourceWriter(kDemoSource);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(mkdisc::SourceTarget(*writer, "data/worlds/vaduzaderozurid.world.txt"),
              fs::path("data/worlds/vaduzaderozurid.big"));
    std::string error;
    const fs::path target = mFolder / "vaduzaderozurid.big";
    ASSERT_TRUE(mkdisc::WriteFromSource(*writer, kDemoSource, target, &error)) << error;
    EXPECT_EQ(ReadAll(target), ReadAll(BuildDemo()));
}

// The plan of the demo archive with extra arguments, against a golden picture.
void ExpectPlanMatches(const fs::path& archive, const fs::path& png,
                       const std::vector<std::string>& extra, const char* golden) {
    std::vector<std::string> arguments = {"plan", archive.string(), png.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const support::CommandResult result =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return worldgen::RunWorldCommand(arguments, out, err);
        });
    ASSERT_EQ(result.code, 0) << result.err;
    host::video::Picture expected;
    host::video::Picture actual;
    std::string error;
    ASSERT_TRUE(gxscene_test::ReadPng((fs::path(ENCORE_WORLD_GOLDEN_DIR) / golden).string(),
                                      expected, error))
        << error;
    ASSERT_TRUE(gxscene_test::ReadPng(png.string(), actual, error)) << error;
    const gxscene_test::PictureDifference difference =
        gxscene_test::ComparePictures(expected, actual);
    EXPECT_TRUE(difference.Same()) << gxscene_test::Describe(difference, expected, actual);
}

TEST_F(DemoWorld, ThePlanMatchesTheGoldenPicture) {
    ExpectPlanMatches(BuildDemo(), mFolder / "plan.png", {}, "vaduzaderozurid_plan.png");
}

// A focus box at the origin takes in every instance; the query box's walk
// visits every cell of this small world.
TEST_F(DemoWorld, ThePlanWithAQueryAndAFocusMatchesTheGoldenPicture) {
    ExpectPlanMatches(BuildDemo(), mFolder / "plan.png",
                      {"--focus", "0,0,0", "--query", "-300,-300,-10,300,300,200"},
                      "vaduzaderozurid_plan_focus_query.png");
}

TEST_F(DemoWorld, BadArchivesAndArgumentsFailWithAReason) {
    const fs::path junk = mFolder / "vaduzaderozurid.big";
    std::ofstream(junk, std::ios::binary) << "not an archive";
    const struct {
        std::vector<std::string> arguments;
        int code;
    } cases[] = {
        {{"dump", junk.string()}, 1},
        {{"dump", (mFolder / "missing.big").string()}, 1},
        {{"plan", junk.string(), (mFolder / "p.png").string()}, 1},
        {{"plan", junk.string(), (mFolder / "p.png").string(), "--query", "1,2,3,4,5"}, 2},
        {{"plan", junk.string(), (mFolder / "p.png").string(), "--focus", "1,2,x"}, 2},
        {{"plan", junk.string(), (mFolder / "p.png").string(), "--focus"}, 2},
        {{"build", (mFolder / "missing.world.txt").string(), (mFolder / "o.big").string()}, 1},
        {{"build", kDemoSource.string(), (mFolder / "o.big").string(), "--chunk", "3"}, 2},
        {{"frobnicate"}, 2},
        {{}, 2},
    };
    for (const auto& c : cases) {
        const support::CommandResult result =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return worldgen::RunWorldCommand(c.arguments, out, err);
            });
        EXPECT_EQ(result.code, c.code) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_FALSE(result.err.empty());
    }
}

}  // namespace
