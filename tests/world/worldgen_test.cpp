// The world tool and the demo world: the source reader's mistakes, the dump
// of the demo archive, the same bytes on every build, mkdisc's hook and the
// golden plan picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content_packers.h"
#include "host/machine.h"
#include "painter_dump.h"
#include "painter_layout.h"
#include "picture_compare.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"
#include "render/painter/cWorldPainterManRender.h"
#include "render_scenes.h"
#include "rvl/vi.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"
#include "world/cAnimFrame.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/painter/painter_image_writer.h"
#include "world_bytes.h"
#include "world_commands.h"
#include "world_shot.h"
#include "world_source.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemoSource = fs::path(ENCORE_CONTENT_DIR) / "data/worlds/vaduzaderozurid.world.txt";

// A file that cannot be opened gives an empty vector and no error, which is why the test of
// repeated builds first asserts that what it read is not empty.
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
        {"painter Smog 8 0 0\n", "line 1: no region type Smog"},
        {"painter Fog 0 0 0\n", "line 1: painter TYPE SCALE"},
        {"painter Fog 8 0 0\npainter Fog 4 0 0\n", "line 2: a second painter layer of Fog"},
        {"region r Fog 0.5 0 0 1 1\n", "line 1: no painter layer Fog"},
        {"painter Fog 8 0 0\nregion r Fog 0.5 1 0 0 1\n", "line 2: region NAME"},
        {"painter Fog 8 0 0\nregion r Fog 0 0 0 1 1\nregion r Fog 0 0 0 1 1\n",
         "line 3: a second region r"},
        {"param r FogNear 1\n", "line 1: no region r"},
        {"animation ball 4 playing\n", "line 1: no model ball"},
        {"material m -\nmodel b m 1 1 1\nanimation b 0 playing\n", "line 3: animation MODEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 spinning\n", "line 3: animation MODEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing beats 0\n",
         "line 3: animation MODEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing steps 2\n",
         "line 3: animation MODEL"},
        {"material m -\nmodel b m 1 1 1 glowing\n", "line 2: model NAME"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nanimation b 2 stopped\n",
         "line 4: a second animation of b"},
        {"material m -\nmodel b m 1 1 1\nchannel b 5 linear 0 0 4 360\n",
         "line 3: no animation of model b"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 16 linear 0 0 4 1\n",
         "line 4: channel MODEL CHANNEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 5 linear 0 0\n",
         "line 4: channel MODEL CHANNEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 5 linear 0 0 4\n",
         "line 4: channel MODEL CHANNEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 5 jumpy 0 0 4 1\n",
         "line 4: channel MODEL CHANNEL"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 5 eased 2 0 2 1\n",
         "line 4: key times must rise"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 5 eased 0 0 x 1\n",
         "line 4: a key is a time and a value"},
        {"material m -\nmodel b m 1 1 1\nanimation b 4 playing\nchannel b 1 linear 0 0 4 1\n"
         "channel b 1 eased 0 0 4 1\n",
         "line 5: a second channel 1 of b"},
        {"painter Fog 8 0 0\nregion r Fog 0 0 0 1 1\nparam r DrawDistance 1\n",
         "line 3: Fog has no float or integer parameter DrawDistance"},
    };
    for (const auto& c : cases) {
        // A new source for each case keeps what one text declared before its mistake from being
        // seen by the next, where it could turn into a duplicate name.
        worldgen::WorldSource source;
        std::string error;
        EXPECT_FALSE(worldgen::ParseWorldSource(c.text, source, &error)) << c.text;
        // rfind with position 0 can match only at the start, so this is a "starts with" check: the
        // wording after the expected part is free to change.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << " gave " << error;
    }
}

// The writer's segments go through each key: straight between keys, or
// eased with no speed at either key; the decoded record plays them back.
TEST(WorldSource, AnimationKeysBecomeSegmentsThroughEveryKey) {
    // Channel 5 has two keys, 0 at 0 s and 360 at 4 s, so it climbs 90 a second. Channel 2 has
    // three, 0 at 0 s, 100 at 1 s and -20 at 4 s, so it rises for one second and falls for three.
    // The source names channel 5 first on purpose of the order check below.
    const char* text =
        "material m -\n"
        "model b m 10 10 10 on-fire\n"
        "animation b 4 stopped beats 4\n"
        "channel b 5 linear 0 0 4 360\n"
        "channel b 2 eased 0 0 1 100 4 -20\n";
    const worldgen::WorldFiles files = worldtest::BuildFromSource(text);
    std::vector<uint8_t> modelBytes;
    tStreamHullDatabase db;
    std::string error;
    ASSERT_TRUE(ReadHullDatabase(files.gdb.data(), files.gdb.size(), db, &error)) << error;
    // Hull 2 is the one whose run holds the streamed records. The walk hands over one record at a
    // time, and the model's bytes are copied out so that they can be decoded once the walk is
    // over.
    ASSERT_TRUE(WalkHullRun(
        files.gsb.data(), files.gsb.size(), db.hulls[2].runOffset, db.hulls[2].recordCount, true,
        [&](const tStreamRecord& r) {
            if (r.header.type == kStreamModel) {
                modelBytes.assign(r.data, r.data + r.header.size);
            }
        },
        &error))
        << error;
    tModelRecord model;
    ASSERT_TRUE(
        DecodeModel({modelBytes.data(), static_cast<uint32_t>(modelBytes.size())}, model, &error))
        << error;
    EXPECT_EQ(model.m_animationLength, 4.0f);
    // These come from the words of the source: "stopped" sets the flag, "beats 4" the steps and
    // "on-fire" the model's flags.
    EXPECT_EQ(model.m_startStopped, 1u);
    EXPECT_EQ(model.m_beatSteps, 4);
    EXPECT_EQ(model.m_flags, kModelOnFireLit);
    // Asserted, not just expected, because the next line indexes the animation list and relies on
    // part 0 using entry 0.
    ASSERT_EQ(model.m_parts[0].m_anim, 0);
    const tAnimRecord& record = model.m_animations[0];
    // One bit for each channel present: channels 2 and 5 give 4 + 32 = 36.
    EXPECT_EQ(record.m_mask, (1u << 2) | (1u << 5));
    ASSERT_EQ(record.m_channels.size(), 2u);
    // The record keeps its channels by rising number, whatever the order in the source. A channel
    // has one segment fewer than it has keys: three keys make two segments, two keys make one.
    EXPECT_EQ(record.m_channels[0].m_segments.size(), 2u);  // channel 2 first
    EXPECT_EQ(record.m_channels[1].m_segments.size(), 1u);
    cAnimFrame frame;
    frame.setAnimRecord(&record);
    struct Case {
        float t;
        float height;
        float angle;
    };
    // Worked from the keys. At 0.5 s the height is halfway from 0 to 100, so 50, and the angle is
    // 0.5 * 90 = 45. At 2.5 s it is halfway between the keys at 1 s and 4 s, so (100 - 20) / 2 =
    // 40, with the angle at 225. The last time stops just short of the end at 4 s, where the
    // height has all but reached -20 and the angle is 3.999 * 90 = 359.91.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},    {0.5f, 50.0f, 45.0f},      {1.0f, 100.0f, 90.0f},
        {2.5f, 40.0f, 225.0f}, {3.999f, -20.0f, 359.91f},
    };
    for (const Case& c : cases) {
        frame.update(c.t);
        // m_values is indexed by channel number, not by the position of the channel in the record:
        // 2 is the height and 5 the angle about z.
        EXPECT_NEAR(frame.m_values[2], c.height, 1e-2f) << c.t;
        EXPECT_NEAR(frame.m_values[5], c.angle, 1e-2f) << c.t;
    }
    // Eased: no speed at the keys, the fastest halfway.
    t4Vector linear;
    t4Vector angular;
    for (float t : {0.0f, 1.0f}) {
        // linear.z is the rate of channel 2 and angular.z that of channel 5. The angle grows by 90
        // a second, yet the expected rate is -90: getDeriv reports the turn with the opposite sign
        // to the channel's values.
        frame.getDeriv(t, linear, angular);
        EXPECT_NEAR(linear.z, 0.0f, 1e-3f) << t;
        EXPECT_NEAR(angular.z, -90.0f, 1e-3f) << t;
    }
    frame.getDeriv(0.5f, linear, angular);
    // The eased segment climbs 100 in one second, a mean speed of 100. A cubic that starts and
    // ends at rest is fastest halfway, at 1.5 times its mean, which gives 150.
    EXPECT_NEAR(linear.z, 150.0f, 1e-2f);
}

// Painter layers cut their trees where the regions' edges fall; where regions
// overlap the one listed first wins.
TEST(WorldSource, PainterRegionsBecomeQuadtreeLeaves) {
    // The two regions share the square from (0, 0) to (10, 10). The layer's cells are 1 unit wide
    // and its origin is (-100, -100), so the edges, all whole numbers, fall on cell borders.
    const char* text =
        "painter Fog 1 -100 -100\n"
        "region first Fog 0 -10 -10 10 10\n"
        "region second Fog 0 0 0 50 50\n"
        "param second FogNear 123\n";
    worldgen::WorldSource source;
    std::string error;
    ASSERT_TRUE(worldgen::ParseWorldSource(text, source, &error)) << error;
    std::vector<uint8_t> image;
    ASSERT_TRUE(worldgen::BuildPainterImage(source, image, &error)) << error;
    cWorldPainterHull hull;
    hull.reset();
    // The header only points at the image's bytes, so the vector has to stay alive and unchanged
    // while the hull loads from it.
    const tWPHeader header{image.data(), static_cast<uint32_t>(image.size())};
    hull.load(2, &header);
    ASSERT_TRUE(hull.hasImage());
    // The image has 19 slots though the source paints one layer: a layer's slot is given by its
    // type, Fog being 5, and slots without a layer return null.
    EXPECT_EQ(hull.layerCount(), 19);
    EXPECT_EQ(hull.layer(4), nullptr) << "only the Fog slot holds a layer";
    const cWorldPainterLayer* fog = hull.layer(5);
    ASSERT_NE(fog, nullptr);
    ASSERT_EQ(fog->m_regions.size(), 2u);
    // A region holds its low edges but not its high ones: (-10, -10) is in the first region, while
    // (10, 10) has left it and falls to the second, and (50, 50) is in neither. (5, 5) lies in
    // both and goes to the first. (-101, 0) is below the tree's origin, and y = 32668 is 32,768
    // cells above it, one more than a signed 16-bit number holds; both must give -1 and not wrap
    // round to a cell inside.
    const struct {
        float x;
        float y;
        int32_t region;
    } cases[] = {
        {0.0f, 0.0f, 0},    {5.0f, 5.0f, 0},     {-10.0f, -10.0f, 0},  {9.5f, -9.5f, 0},
        {10.0f, 10.0f, 1},  {20.0f, 40.0f, 1},   {49.5f, 0.0f, 1},     {50.0f, 50.0f, -1},
        {-10.5f, 0.0f, -1}, {-101.0f, 0.0f, -1}, {0.0f, 32668.0f, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fog->getQuadTreeContents(c.x, c.y), c.region) << c.x << ", " << c.y;
    }
    tWPInGameData_Fog set;
    // At weight 1 the set takes the region's own values in full. FogNear was given by the param
    // line, while FogFar was not, so it shows what the writer fills in for parameters the source
    // leaves out.
    set.blend(&fog->m_regions[1].payload, 1.0f);
    EXPECT_EQ(*set.FogNear(), 123.0f);
    EXPECT_EQ(*set.FogFar(), 10000.0f) << "the type's default";
}

TEST(WorldSource, APainterLayerBeyondFifteenBitNodeIndicesIsRefused) {
    // Edges one cell off the tree's splits run down to single cells all
    // along their length.
    worldgen::WorldSource source;
    std::string error;
    // The source itself is valid, so parsing has to succeed and only the building fail. Each side
    // of the region is 19,998 cells long, and with single cells on both sides of an edge one side
    // alone needs more leaves than the 32,768 nodes that 15 bits can number.
    ASSERT_TRUE(worldgen::ParseWorldSource("painter Fog 1 0 0\nregion r Fog 0 1 1 19999 19999\n",
                                           source, &error))
        << error;
    std::vector<uint8_t> image;
    EXPECT_FALSE(worldgen::BuildPainterImage(source, image, &error));
    EXPECT_NE(error.find("32,768 tree nodes"), std::string::npos) << error;
}

// Sixteen internal nodes whose four children are all the next one: a tree
// of one path as the look-up sees it, 4^16 cells to a walk that visits
// every child.
std::vector<uint8_t> SharedNodesImage() {
    tWPImageLayer layer;
    for (uint16_t i = 0; i < 16; ++i) {
        tWPImageNode node;
        node.internal = true;
        // The four children all name node i + 1, so the sixteen nodes form a chain 0 to 15 that
        // ends at node 16. The indices only ever rise, so there is no loop, and a look-up that
        // picks one child per level ends after sixteen steps.
        node.children = {static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1),
                         static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1)};
        layer.nodes.push_back(node);
    }
    // Node 16, the leaf that the children of node 15 point at. Without it they would name a node
    // that does not exist.
    layer.nodes.push_back(tWPImageNode{false, {}, 0});
    layer.regions.push_back({5, WPDefaultPayload(5, 0.0f)});
    tWPImageSource source;
    // Six slots, 0 to 5, are the fewest that let the layer sit in slot 5, the one that belongs to
    // Fog; the other five stay empty.
    source.slots.resize(6);
    source.slots[5] = layer;
    return WritePainterImage(source);
}

TEST(PainterImageWalks, SharedNodesEndTheDumpAndTheDebugView) {
    const std::vector<uint8_t> image = SharedNodesImage();
    // The image goes straight to the printing function, with no archive around it, and the
    // captured output is then checked for the notice and for its length.
    const support::CommandResult dump = support::CaptureCommand([&](std::FILE* out, std::FILE*) {
        worldgen::PrintPainterImage(out, image.data(), static_cast<uint32_t>(image.size()), 2);
        return 0;
    });
    EXPECT_NE(dump.out.find("nodes are shared: the rest is not printed"), std::string::npos)
        << dump.out;
    // A walk through every child would print far more than this, as 4^16 is over four billion; the
    // bound shows that the dump really stopped and did not just add the notice at the end.
    EXPECT_LT(dump.out.size(), 20000u);

    // The view draws through a real graphics manager and comes back.
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    // Set as the last step after the frame is drawn and checked once the machine has ended, so a
    // run that stops early cannot pass unnoticed.
    bool drawn = false;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        cWorldPainterMan painter;
        const tWPHeader header{image.data(), static_cast<uint32_t>(image.size())};
        painter.load(2, &header);
        EXPECT_EQ(painter.hullCount(), 1u);
        EXPECT_TRUE(painter.hull(0).hasImage()) << "shared nodes form no loop: the image loads";
        // The view takes its painter, its switch and its layer number from global state, so all
        // three are set before cWorldPainterManRender is called.
        SetCurrentWorldPainterMan(&painter);
        cVisualEffectsTest::m_Enable = 1;
        cVisualEffectsTest::m_LayerId = 5;
        // The painter's view may be drawn only once the manager reports that it is ready; each
        // turn of the loop waits for one retrace, which lets time pass on the machine.
        while (!man->IsRenderReady()) {
            VIWaitForRetrace();
        }
        cWorldPainterManRender();
        man->DrawFrame();
        drawn = true;
        // The globals are put back before the lambda returns. The painter is a local of this
        // lambda, so the current pointer would otherwise outlive it, and a switch left on would
        // show in the pictures of later tests.
        cVisualEffectsTest::m_Enable = 0;
        cVisualEffectsTest::m_LayerId = 0;
        SetCurrentWorldPainterMan(nullptr);
        return 0;
    });
    EXPECT_TRUE(drawn);
}

// Builds the demo world inside the temporary folder that the base class provides as mFolder.
// BuildDemo writes the archive under one fixed name and returns its path, and the tests hand that
// path to the world commands just as a user would on the command line.
class DemoWorld : public support::TempFolderTest {
protected:
    DemoWorld() : TempFolderTest("encore-world") {}

    // The writer is called directly here, not through the "build" command. Failures are recorded
    // with EXPECT, since ASSERT cannot be used in a function that returns a value, so the path
    // comes back even when the build went wrong.
    fs::path BuildDemo() {
        const std::vector<uint8_t> source = ReadAll(kDemoSource);
        std::vector<uint8_t> archive;
        std::string error;
        EXPECT_TRUE(
            worldgen::WriteWorldFromSource(source, "vaduzaderozurid.world.txt", archive, &error))
            << error;
        const fs::path path = mFolder / "vaduzaderozurid.big";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()),
                   static_cast<std::streamsize>(archive.size()));
        return path;
    }

    // What "world dump" prints for the demo archive.
    std::string DumpDemo() {
        const fs::path archive = BuildDemo();
        const support::CommandResult result =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return worldgen::RunWorldCommand({"dump", archive.string()}, out, err);
            });
        EXPECT_EQ(result.code, 0) << result.err;
        return result.out;
    }
};

TEST_F(DemoWorld, TheDumpListsHullsRecordsInOrderAndNames) {
    const std::string text = DumpDemo();
    EXPECT_NE(text.find("hulls 3 (first 0, 3 in this file), locations 1\n"), std::string::npos);
    EXPECT_NE(text.find("hull 0: resource "), std::string::npos);
    EXPECT_NE(text.find("hull 1: none "), std::string::npos);
    EXPECT_NE(text.find("hull 2: streamed kind 0 records "), std::string::npos);
    EXPECT_NE(text.find("spatial 1 box (-20000, -20000, -20000)-(20000, 20000, 20000)"),
              std::string::npos);

    // Hull 2's records come in dependency order and its run ends in "DNEC".
    const size_t run = text.find("hull 2 run:");
    // Everything below searches from this position, so the heading must exist: npos as a starting
    // point would find nothing.
    ASSERT_NE(run, std::string::npos);
    const char* order[] = {"  material ", "  model ",         "  instance ",      "  light ",
                           "  halo ",     "  group-control ", "  painter-image ", "  end DNEC"};
    // last holds the position of the previous kind's final line. Each kind must have its first
    // line at or after that point, so a light printed between two instances would fail. It starts
    // at the run's heading, so the first kind is only required to come after it.
    size_t last = run;
    for (const char* kind : order) {
        const size_t first = text.find(kind, run);
        ASSERT_NE(first, std::string::npos) << kind;
        EXPECT_GE(first, last) << kind << " comes too early";
        // rfind gives the final line of this kind, which the next kind may not precede. The
        // assertion above has shown that there is at least one.
        last = text.rfind(kind);
    }
    EXPECT_EQ(text.find("refused"), std::string::npos);

    // Instance names (type 1) and the light name (type 7).
    const size_t instances = text.find("names of type 1:");
    const size_t lights = text.find("names of type 7: 1\n");
    ASSERT_NE(instances, std::string::npos);
    ASSERT_NE(lights, std::string::npos);
    // The names of type 1 are listed before the heading of type 7, so a hit counts only between
    // the two; beyond it, the name would belong to another list.
    for (const char* name : {" glue_1\n", " glue_2\n", " di_discoBall\n"}) {
        const size_t at = text.find(name, instances);
        EXPECT_TRUE(at != std::string::npos && at < lights) << name;
    }
    EXPECT_NE(text.find(" _light_cell\n", lights), std::string::npos);
    EXPECT_NE(text.find("\"glue_1\": model"), std::string::npos);
    EXPECT_NE(text.find("visibility 0"), std::string::npos);
    // The disco ball's model turns about z through 360 degrees in 4 s: one
    // straight segment of channel 5, 90 degrees a second.
    EXPECT_NE(text.find(" animation 4s playing\n    part 0 channel 5: [0, 4) 0 0 90 0\n"),
              std::string::npos);

    // The model shader always multiplies by a light map: every material names
    // one (the same picture for all), or the stage would be drawn with
    // whatever texture another pass left bound.
    int materials = 0;
    // Filled from the first material found and then compared with each later one, so the test does
    // not depend on which number the texture has.
    std::string lightMap;
    for (size_t at = text.find(": textures "); at != std::string::npos;
         at = text.find(": textures ", at + 1)) {
        // ": textures " is 11 characters long, so the fields start right behind it: first the base
        // texture, then the light map. Forty characters are enough for both numbers, and the value
        // -1 stands for no texture.
        std::istringstream fields(text.substr(at + 11, 40));
        std::string base;
        std::string light;
        fields >> base >> light;
        EXPECT_NE(light, "-1") << text.substr(at, 60);
        if (lightMap.empty()) {
            lightMap = light;
        }
        EXPECT_EQ(light, lightMap);
        ++materials;
    }
    // Without this the loop would pass when it never ran, for example after a change to the dump's
    // wording.
    EXPECT_GT(materials, 0);
}

TEST_F(DemoWorld, TheDumpListsThePaintedRegionsWithTheirValues) {
    const std::string text = DumpDemo();
    const size_t painter = text.find("  painter-image 2:0 ");
    ASSERT_NE(painter, std::string::npos);
    EXPECT_NE(text.find(": version 28, 19 layer slots\n", painter), std::string::npos);
    // Each layer's lines in order: its head, the tree, then its region.
    const std::vector<std::vector<const char*>> layers = {
        {"    layer 4 (Camera): scale 8 origin (-2048, -2048)",
         "      node 0 (-2048, -2048)-(2048, 2048) region 0\n", "region 0: Camera, blend value 0\n",
         "        DrawDistance 12000\n"},
        {"    layer 5 (Fog):", "          node 8 (-1024, -1024)-(0, 0) region 0\n",
         "      21 nodes\n", "region 0: Fog, blend value 0.5\n", "        FogDensity 0.35\n",
         "        FogNear 2000\n", "        FogFar 9000\n", "        FogColourR 0.9\n",
         "        FogColourG 0.6\n", "        FogColourB 0.35\n", "        FogExponent 1\n"},
        {"    layer 18 (Character):", "region 0: Character, blend value 0.5\n",
         "        IrradianceR 1.1\n", "        IrradianceB 0.9\n",
         "        CelShadingContribution 0.8\n"},
    };
    // The search position only moves forward, from one found line to the next, so the lines must
    // appear in the listed order and a value printed for Camera cannot stand in for one of Fog.
    // The 21 nodes are as many as a root, its four children and their sixteen children add up to.
    size_t at = painter;
    for (const auto& lines : layers) {
        for (const char* line : lines) {
            const size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line;
            at = found;
        }
    }
}

TEST_F(DemoWorld, EveryBuildWritesTheSameBytes) {
    // Both builds go to the same path, so the first archive is read into memory before the second
    // build writes over it.
    const std::vector<uint8_t> first = ReadAll(BuildDemo());
    const std::vector<uint8_t> second = ReadAll(BuildDemo());
    // Two empty reads would also compare equal.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The "stored" build differs only in how chunks are kept: same length of
    // records, larger file.
    const support::CommandResult stored =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            // This build goes through the command line and to its own file name, so it does not
            // disturb the archive compared above.
            return worldgen::RunWorldCommand(
                {"build", kDemoSource.string(), (mFolder / "stored.big").string(), "--stored"}, out,
                err);
        });
    ASSERT_EQ(stored.code, 0) << stored.err;
    EXPECT_GT(fs::file_size(mFolder / "stored.big"), first.size());
}

TEST_F(DemoWorld, MkdiscWritesTheWorldAsItsArchive) {
    // The writer is looked up by the source's path; null would mean that no writer claims this
    // kind of file.
    const mkdisc::SourceWriter* writer = mkdisc::FindSourceWriter(kDemoSource);
    ASSERT_NE(writer, nullptr);
    // The target keeps the folder and the stem, and ".world.txt" as a whole becomes ".big", not
    // just the last extension.
    EXPECT_EQ(mkdisc::SourceTarget(*writer, "data/worlds/vaduzaderozurid.world.txt"),
              fs::path("data/worlds/vaduzaderozurid.big"));
    std::string error;
    const fs::path target = mFolder / "vaduzaderozurid.big";
    ASSERT_TRUE(mkdisc::WriteFromSource(*writer, kDemoSource, target, &error)) << error;
    EXPECT_EQ(ReadAll(target), ReadAll(BuildDemo()));
}

// The picture a picture command (plan, shot) writes for the demo archive.
host::video::Picture RunPictureCommand(const char* command, const fs::path& archive,
                                       const fs::path& png, const std::vector<std::string>& extra) {
    // The command, the archive and the picture's path come first and the options follow, the order
    // that the world command is given throughout these tests.
    std::vector<std::string> arguments = {command, archive.string(), png.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const support::CommandResult result =
        support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return worldgen::RunWorldCommand(arguments, out, err);
        });
    EXPECT_EQ(result.code, 0) << result.err;
    host::video::Picture picture;
    std::string error;
    // The picture is read back from the PNG on disk, so what gets compared has passed through the
    // file and not just through the drawing code.
    EXPECT_TRUE(gxscene_test::ReadPng(png.string(), picture, error)) << error;
    return picture;
}

void ExpectSamePicture(const host::video::Picture& actual, const char* golden) {
    // The golden file's name without its extension names the picture in the check:
    // "vaduzaderozurid_plan.png" gives "vaduzaderozurid_plan".
    const std::string name = fs::path(golden).stem().string();
    // The check returns a text that is empty when the pictures agree; comparing it with "" makes a
    // failing test print the reason.
    EXPECT_EQ(
        gxscene_test::CheckAgainstGolden(
            actual, (fs::path(ENCORE_WORLD_GOLDEN_DIR) / golden).string(), "world-drawn", name),
        "");
}

// The plan of the demo archive with extra arguments, against a golden picture.
void ExpectPlanMatches(const fs::path& archive, const fs::path& png,
                       const std::vector<std::string>& extra, const char* golden) {
    ExpectSamePicture(RunPictureCommand("plan", archive, png, extra), golden);
}

TEST_F(DemoWorld, ThePlanMatchesTheGoldenPicture) {
    ExpectPlanMatches(BuildDemo(), mFolder / "plan.png", {}, "vaduzaderozurid_plan.png");
}

// A focus box at the origin takes in every instance; the query box's walk
// visits every cell of this small world.
TEST_F(DemoWorld, ThePlanWithAQueryAndAFocusMatchesTheGoldenPicture) {
    // The query is a box given as its low corner and then its high corner: x and y from -300 to
    // 300, z from -10 to 200.
    ExpectPlanMatches(BuildDemo(), mFolder / "plan.png",
                      {"--focus", "0,0,0", "--query", "-300,-300,-10,300,300,200"},
                      "vaduzaderozurid_plan_focus_query.png");
}

// Pixels with more green than anything else: the painter's outlines.
size_t GreenPixels(const host::video::Picture& picture) {
    // Green must lead both red and blue by more than 40. A pixel of 100, 150, 100 counts, as 150 >
    // 140; one of 120, 150, 100 does not, as 150 < 160. White and grey never count, since their
    // three values are equal.
    size_t count = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        if (picture.rgb[i + 1] > picture.rgb[i] + 40 &&
            picture.rgb[i + 1] > picture.rgb[i + 2] + 40) {
            ++count;
        }
    }
    return count;
}

// The streamed world's instances drawn through the renderer's model drawing
// and its painter's debug view: the Fog layer's cells at the floor's height
// (level with the tiles' tops, so their lines show through in places, and
// seen beyond them).
TEST_F(DemoWorld, TheShotOfTheFogLayerMatchesTheGoldenPicture) {
    // Slot 5 is the Fog layer, as the dump of the same archive shows.
    const host::video::Picture fog =
        RunPictureCommand("shot", BuildDemo(), mFolder / "shot.png", {"--painter-layer", "5"});
    ExpectSamePicture(fog, "vaduzaderozurid_shot_painter_fog.png");
}

// The disco ball turns a quarter turn a second: 30 updates (an eighth of a
// turn, as a box would look the same after a quarter) change the picture
// around the ball and nowhere else.
TEST_F(DemoWorld, TheDiscoBallTurnsBetweenShotsUpdatesApart) {
    const fs::path archive = BuildDemo();
    const std::vector<std::string> framing = {"--eye", "250,100,250", "--at", "250,380,109"};
    // The camera is the same for each shot and only the number of updates differs, so a changed
    // pixel can come only from what moved in between. Each shot has its own file name.
    auto shoot = [&](const char* updates, const char* name) {
        std::vector<std::string> extra = framing;
        extra.insert(extra.end(), {"--updates", updates});
        return RunPictureCommand("shot", archive, mFolder / name, extra);
    };
    const host::video::Picture still = shoot("0", "still.png");
    // At 90 degrees a second, 30 updates make an eighth of a turn, 45 degrees, so 60 updates are
    // one second. The 240 updates of the last shot are therefore 4 s, one whole turn, and that
    // shot is held against the golden picture of update 0.
    const host::video::Picture turned = shoot("30", "turned.png");
    ExpectSamePicture(still, "vaduzaderozurid_shot_ball_0.png");
    ExpectSamePicture(turned, "vaduzaderozurid_shot_ball_30.png");
    // The loop below reads both pictures with one index and divides by the width, so equal sizes
    // and a width above zero are required before it starts.
    ASSERT_EQ(still.rgb.size(), turned.rgb.size());
    ASSERT_GT(still.width, 0);
    int changed = 0;
    // The bounds start inside out, with left and top past the far edge and right and bottom before
    // the near one, so the first changed pixel sets all four.
    int left = still.width;
    int right = -1;
    int top = still.height;
    int bottom = -1;
    for (size_t i = 0; i < still.rgb.size(); i += 3) {
        if (still.rgb[i] == turned.rgb[i] && still.rgb[i + 1] == turned.rgb[i + 1] &&
            still.rgb[i + 2] == turned.rgb[i + 2]) {
            continue;
        }
        // Three bytes make a pixel and rows follow one another: in a picture 640 wide, byte 1923
        // belongs to pixel 641, which is x = 1, y = 1.
        const int pixel = static_cast<int>(i / 3);
        const int x = pixel % still.width;
        const int y = pixel / still.width;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++changed;
    }
    // This check also guards the four below: with no changed pixel the starting bounds would
    // satisfy them all.
    EXPECT_GT(changed, 500);
    // The ball stands in the middle of the frame, about a sixth of it wide.
    EXPECT_GE(left, still.width / 3);
    // Together the limits allow changes only in the middle third across and the middle half down.
    EXPECT_LE(right, still.width * 2 / 3);
    EXPECT_GE(top, still.height / 4);
    EXPECT_LE(bottom, still.height * 3 / 4);
    // And a whole turn later it looks as it did.
    ExpectSamePicture(shoot("240", "round.png"), "vaduzaderozurid_shot_ball_0.png");
}

// The view draws nothing unless switched on or for a slot without a layer,
// and a slot past the image's last is clamped to it.
TEST_F(DemoWorld, ThePainterViewFollowsItsSwitchAndClampsTheLayer) {
    const fs::path archive = BuildDemo();
    const fs::path png = mFolder / "shot.png";
    // The same view without the painter's option is the baseline for the others. All five shots
    // use one file, which is read into memory before the next shot replaces it.
    const host::video::Picture off = RunPictureCommand("shot", archive, png, {});
    const host::video::Picture speech =
        RunPictureCommand("shot", archive, png, {"--painter-layer", "3"});
    const host::video::Picture fog =
        RunPictureCommand("shot", archive, png, {"--painter-layer", "5"});
    const host::video::Picture character =
        RunPictureCommand("shot", archive, png, {"--painter-layer", "18"});
    const host::video::Picture past =
        RunPictureCommand("shot", archive, png, {"--painter-layer", "200"});
    // The plain scene has no pixel that counts as green, so in the pictures below the count
    // measures the painter's lines alone.
    EXPECT_EQ(GreenPixels(off), 0u);
    EXPECT_EQ(speech.rgb, off.rgb) << "no layer in slot 3";
    EXPECT_GT(GreenPixels(fog), 0u);
    EXPECT_GT(GreenPixels(character), GreenPixels(fog)) << "the Character tree has more cells";
    // The image has 19 slots, 0 to 18, so a number past them ends up at 18, the Character layer.
    EXPECT_EQ(past.rgb, character.rgb) << "slot 200 is drawn as the last slot, 18";
}

// The cells lie at the first human dancer's height when a source gives one.
TEST_F(DemoWorld, ThePainterViewDrawsAtTheDancersHeight) {
    // The world is loaded once and drawn three times with the same options, so only the dancer's
    // height source can make the pictures differ.
    worldgen::LoadedWorld world;
    ASSERT_TRUE(worldgen::LoadWorld(BuildDemo().string(), world, stderr));
    worldgen::ShotOptions options;
    options.painterLayer = 5;
    auto shoot = [&](const char* name) {
        const fs::path png = mFolder / name;
        const support::CommandResult result =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return worldgen::Shot(world, png.string(), options, out, err);
            });
        EXPECT_EQ(result.code, 0) << result.err;
        host::video::Picture picture;
        std::string error;
        EXPECT_TRUE(gxscene_test::ReadPng(png.string(), picture, error)) << error;
        return picture;
    };
    const host::video::Picture floor = shoot("floor.png");
    // The source is a function that fills in the height and returns whether there is a dancer. It
    // is global and stays in force until it is replaced.
    SetWorldPainterDancerHeightSource([](float& z) {
        z = 300.0f;
        return true;
    });
    const host::video::Picture raised = shoot("raised.png");
    // Returning false leaves the height unset, and the view must then fall back to the floor, as
    // it does with no source at all.
    SetWorldPainterDancerHeightSource([](float&) { return false; });
    const host::video::Picture noDancer = shoot("none.png");
    // Removes the source again, as later tests in the same process would otherwise draw with it.
    SetWorldPainterDancerHeightSource(nullptr);
    EXPECT_GT(GreenPixels(raised), 0u);
    EXPECT_NE(raised.rgb, floor.rgb);
    EXPECT_EQ(noDancer.rgb, floor.rgb) << "no dancer: the floor";
}

TEST_F(DemoWorld, BadArchivesAndArgumentsFailWithAReason) {
    const fs::path junk = mFolder / "vaduzaderozurid.big";
    // The text is no archive, so any command that gets as far as reading the file must fail with
    // code 1.
    std::ofstream(junk, std::ios::binary) << "not an archive";
    // Code 1 means that a file could not be read, code 2 that the arguments are wrong. The cases
    // with code 2 that name the junk archive also show that arguments are checked before the
    // archive is opened, since opening it first would give 1. The number lists need their exact
    // length: five numbers are too few for a query box and two for an eye. A layer number must lie
    // within 0 to 255, so 256 is refused here, while 200 is accepted and clamped in the view's
    // test.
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
        {{"shot", junk.string(), (mFolder / "p.png").string()}, 1},
        {{"shot", junk.string(), (mFolder / "p.png").string(), "--painter-layer", "256"}, 2},
        {{"shot", junk.string(), (mFolder / "p.png").string(), "--painter-layer", "-1"}, 2},
        {{"shot", junk.string(), (mFolder / "p.png").string(), "--eye", "1,2"}, 2},
        {{"shot", junk.string(), (mFolder / "p.png").string(), "--updates", "-1"}, 2},
        {{"shot", junk.string(), (mFolder / "p.png").string(), "--updates", "3x"}, 2},
        {{"shot", junk.string(), (mFolder / "p.png").string(), "--updates"}, 2},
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
        // The last case has no arguments at all, so its label must not read element 0.
        EXPECT_EQ(result.code, c.code) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_FALSE(result.err.empty());
    }
}

}  // namespace
