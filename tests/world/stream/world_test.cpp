// The world over a small stage built by the world writer: names found once
// their hull is in, the cel-shading light, stage locations, a missing hull
// database, the multi-particle manager's bookkeeping, and painter images
// handed to the world's painter while their hull is in.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/hash/HashName.h"
#include "gamedata/backend/CommonBE.h"
#include "stream_fixture.h"
#include "world/cAnimObjectNode.h"
#include "world/cBucketMan.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cMultiParticleMan.h"
#include "world/stream/cWorld.h"
#include "world_source.h"
#include "world_writer.h"

namespace streamtest {
namespace {

// Numbers the tests rely on: the fan's channel turns 360 degrees over 4 frames, so one frame is 90
// degrees; the lift's animation ends at frame 2 and starts stopped; the haze region reaches 1024
// from the origin and sets FogNear to 1234. The two crates share a model without animation.
constexpr const char* kStage = R"(
location a_long_location 1 2 3 0 1 0
material plain -
model box plain 100 100 100
instance crate box 0 0 0
instance far_crate box 5000 0 0
model fan plain 50 50 10
animation fan 4 playing
channel fan 5 linear 0 0 4 360
instance spinner fan 100 0 0
model lift plain 50 50 10
animation lift 2 stopped
channel lift 2 linear 0 0 2 100
instance lift_1 lift -100 0 0
light _light_cell 1 0 0 500 1000 0.25 0.5 0.75
painter Fog 8 -2048 -2048
region haze Fog 0 -1024 -1024 1024 1024
param haze FogNear 1234
)";

// Each test gets freshly built files from SetUp, makes its own cWorld, loads it by name and runs
// loadLoop to bring the hulls in. Tests that need other files change m_files.m_files before
// calling load.
class WorldTest : public StreamTest {
protected:
    // The asserts stop the set-up at the first error, and gtest then skips the test body. The map
    // keys carry the "big:" prefix and an extension, while load is given the bare name.
    void SetUp() override {
        worldgen::WorldSource source;
        std::string error;
        ASSERT_TRUE(worldgen::ParseWorldSource(kStage, source, &error)) << error;
        worldgen::WorldFiles files;
        ASSERT_TRUE(worldgen::BuildWorldFiles(source, {}, files, &error)) << error;
        m_files.m_files["big:data/worlds/test.gdb"] = files.gdb;
        m_files.m_files["big:data/worlds/test.gsb"] = files.gsb;
        m_files.m_files["big:data/worlds/test.ghm"] = files.ghm;
        m_files.m_files["big:data/worlds/test.gsm"] = files.gsm;
    }

    // The game's load loop: focus 0 at the origin, unthrottled, until no
    // focus streams.
    int loadLoop(cWorld& world) {
        // The slot may be empty, as the loop is also run on a world whose load failed.
        if (cHullFocus* focus = cHullMan::HullFocus[0]) {
            focus->m_active = true;
            focus->setFocus(t4Vector(0, 0, 0, 1), 29000.0f, 500.0f, 14000.0f);
        }
        cHullMan::UpdateTicks = 0;
        world.cache().m_streamMan.m_bandWidthLimited = false;
        int updates = 0;
        // Updates at least once, so a world with nothing to stream returns 1. The limit of 1000
        // keeps a stream that does not settle from hanging the test; callers that care check that
        // the result is below it.
        do {
            // The tick moves before the update, so that each update sees a new time.
            gTicks += 1;
            world.update();
            ++updates;
        } while (cHullMan::anyFocusStreaming() && updates < 1000);
        return updates;
    }
};

// Follows a name through its two stages: load makes the hash map turn it into an id, but the
// record behind that id can be found once its hull has streamed in. The same lookup is therefore
// made before and after loadLoop.
TEST_F(WorldTest, NamedRecordsAppearOnceTheirHullIsIn) {
    cWorld world;
    EXPECT_EQ(cWorld::m_pTheWorld, &world);
    ASSERT_TRUE(world.load("data/worlds/test", &m_nash));
    const uint64_t crate = GetHashValue64("crate");
    EXPECT_NE(world.hashMap()->getResourceIDByHash(kMapInstanceNames, crate), kNoResourceID);
    EXPECT_EQ(world.getInstanceByHash(crate), nullptr) << "named, not loaded yet";
    EXPECT_LT(loadLoop(world), 1000);
    const tInstanceRecord* instance = world.getInstanceByHash(crate);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->m_materialBlock, nullptr) << "its model came first and resolved";
    EXPECT_NE(world.findModel(instance->m_modelId), nullptr);
    // What the renderer draws the instance from: its model and the model's
    // materials as records.
    EXPECT_EQ(instance->m_model, world.findModel(instance->m_modelId));
    ASSERT_NE(instance->m_model, nullptr);
    const tMaterialBlockRecord& block = instance->m_model->m_materialBlock;
    // The loop below uses one index for both lists, so it needs them to be of equal length.
    ASSERT_EQ(block.m_records.size(), block.m_materials.size());
    for (size_t m = 0; m < block.m_records.size(); ++m) {
        EXPECT_NE(block.m_records[m], nullptr) << "material " << m << " streams before the model";
    }
    EXPECT_EQ(instance->m_flags & 0x400u, 0u) << "the hull has finished loading";
    EXPECT_EQ(world.getInstanceByHash(GetHashValue64("no_such_thing")), nullptr);

    const tLightRecord* light = world.getLightByHash(GetHashValue64("_light_cell"));
    ASSERT_NE(light, nullptr);
    // 0.25 and 0.75 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(light->m_colour[0], 0.25f);
    EXPECT_EQ(light->m_colour[2], 0.75f);
    EXPECT_EQ(light->m_vector[2], -1.0f);

    ASSERT_EQ(cCommonBE::Data.locationCount, 1);
    // The stage name has 15 characters; the first 11 are kept, followed by the terminator that the
    // string comparison needs.
    EXPECT_STREQ(cCommonBE::Data.locations[0].name, "a_long_loca");
    EXPECT_EQ(cCommonBE::Data.locations[0].first.y, 2.0f);
}

TEST_F(WorldTest, PainterImagesServeQueriesWhileTheirHullIsIn) {
    // Made before any world exists and kept through the whole test, so one query object sees the
    // image arrive and go.
    std::unique_ptr<cWorldPainterQuery> fog(cWorldPainterMan::getQuery(kWPR_Fog));
    {
        cWorld world;
        EXPECT_EQ(CurrentWorldPainterMan(), &world.painter());
        ASSERT_TRUE(world.load("data/worlds/test", &m_nash));
        EXPECT_EQ(world.painter().hullCount(), 0u) << "nothing streamed yet";
        loadLoop(world);
        ASSERT_EQ(world.painter().hullCount(), 1u);
        EXPECT_EQ(world.painter().getCacheIndex(2), 0) << "filed under the record's hull";
        EXPECT_TRUE(world.painter().hull(0).hasImage());
        EXPECT_EQ(*fog->queryPosition(0.0f, 0.0f, kWPFreshDistance)->FogNear(), 1234.0f);
        // 1500 lies past the region's edge at 1024, so the answer is the default 3000 although the
        // image is loaded.
        EXPECT_EQ(*fog->queryPosition(1500.0f, 0.0f, kWPFreshDistance)->FogNear(), 3000.0f)
            << "outside the region: the defaults";

        // The hull leaves the focus: its chunk is unresolved and the painter
        // lets go of the image before the stream data is freed.
        cHullMan::HullFocus[0]->updatePosition(t4Vector(200000.0f, 0.0f, 0.0f, 1.0f));
        cHullMan::UpdateTicks = 0;
        // Letting go may take several updates, so the loop runs until the image is gone. After 400
        // rounds it gives up and the check below fails instead of the test hanging.
        for (int i = 0; i < 400 && world.painter().hullCount() != 0; ++i) {
            gTicks += 1;
            world.update();
        }
        EXPECT_EQ(world.painter().hullCount(), 0u);
        // The world is still alive here, so this shows the fallback after the hull goes, apart
        // from the world's own destruction.
        EXPECT_EQ(*fog->queryPosition(0.0f, 0.0f, kWPFreshDistance)->FogNear(), 3000.0f);
    }
    EXPECT_EQ(CurrentWorldPainterMan(), nullptr) << "the world took its painter with it";
}

TEST_F(WorldTest, AMissingHullDatabaseGivesAnEmptyWorld) {
    // Must come before load, which is where the database is looked up.
    m_files.m_files.erase("big:data/worlds/test.gdb");
    cWorld world;
    EXPECT_FALSE(world.load("data/worlds/test", &m_nash));
    EXPECT_EQ(loadLoop(world), 1) << "no focus streams";
    // Lookups must still be usable after a failed load, and answer null.
    EXPECT_EQ(world.getInstanceByHash(GetHashValue64("crate")), nullptr);
    EXPECT_EQ(world.getLightByHash(GetHashValue64("_light_cell")), nullptr);

    // 20 bytes end before offsets 44 and 48, where the header keeps its table offsets, so the
    // tables cannot be located.
    m_files.m_files["big:data/worlds/test.gdb"] = Bytes(20, 0);
    cWorld broken;
    EXPECT_FALSE(broken.load("data/worlds/test", &m_nash)) << "a short database is refused";
}

TEST_F(WorldTest, DestroyingTheWorldPurgesTheHulls) {
    {
        // The inner scope ends the world's life before the checks on the hull manager's static
        // state. The count above zero inside it shows that there was something to purge.
        cWorld world;
        ASSERT_TRUE(world.load("data/worlds/test", &m_nash));
        loadLoop(world);
        EXPECT_GT(cHullMan::NumHullNodes, 0u);
    }
    EXPECT_EQ(cWorld::m_pTheWorld, nullptr);
    EXPECT_EQ(cHullMan::NumHullNodes, 0u);
    EXPECT_EQ(cHullMan::GarbageCollector.size(), 0u);
}

// Instances of animated models get their nodes in the game's bucket 1 as
// they resolve, playing at once unless their model starts stopped, and
// lose them with their hull.
TEST_F(WorldTest, AnimatedInstancesPlayInBucketOneWhileTheirHullIsIn) {
    // The buckets have to be ready before the world loads, since nodes are put into them while
    // instances resolve.
    gBucketMan.init(7);
    gBucketMan.setsortflag(1);
    {
        cWorld world;
        ASSERT_TRUE(world.load("data/worlds/test", &m_nash));
        loadLoop(world);
        // Merged before the bucket is walked, and again at the end of each round of updates below.
        gBucketMan.mergeBucket(1);
        const tInstanceRecord* crate = world.getInstanceByHash(GetHashValue64("crate"));
        const tInstanceRecord* spinner = world.getInstanceByHash(GetHashValue64("spinner"));
        const tInstanceRecord* lift = world.getInstanceByHash(GetHashValue64("lift_1"));
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(spinner, nullptr);
        ASSERT_NE(lift, nullptr);
        EXPECT_EQ(crate->m_objectNode, nullptr);
        // The cast gives null both for a missing node and for one of another type, so the asserts
        // below cover either case.
        auto* turning = dynamic_cast<cAnimObjectNode*>(ActiveNode(spinner));
        auto* waiting = dynamic_cast<cAnimObjectNode*>(ActiveNode(lift));
        ASSERT_NE(turning, nullptr);
        ASSERT_NE(waiting, nullptr);
        int nodes = 0;
        // Walks the whole bucket, so a stray node would fail the identity check, and the count
        // shows that neither expected node is missing.
        for (cObjNode* node = gBucketMan.first(1); node != nullptr;
             node = gBucketMan.next(node, 1)) {
            EXPECT_TRUE(node == turning || node == waiting);
            EXPECT_TRUE(node->isType(kObjNodeWorldAnimated));
            ++nodes;
        }
        EXPECT_EQ(nodes, 2);
        EXPECT_EQ(turning->m_playing, 1);
        EXPECT_EQ(waiting->m_playing, 0);
        EXPECT_EQ(turning->m_mode, kAnimCycle);
        EXPECT_EQ(turning->m_endFrame, 4.0f);
        EXPECT_EQ(waiting->m_endFrame, 2.0f);
        // The speed is in frames per update: 60 updates of 1/60 move the animation by one frame.
        EXPECT_FLOAT_EQ(turning->m_speed, 1.0f / 60.0f);
        // The mask picks out bits 0x4 and 0x8; of the two, 0x8 alone must be set.
        EXPECT_EQ(spinner->m_flags & 0xCu, 0x8u);
        for (int update = 0; update < 60; ++update) {
            gBucketMan.updateBucket(1);
            gBucketMan.applyBucket(1);
            gBucketMan.mergeBucket(1);
        }
        // Sixty additions of 1/60 round a little, hence the tolerance. The stopped lift adds
        // nothing and must be exactly 0.
        EXPECT_NEAR(turning->m_frame, 1.0f, 1e-4f);
        EXPECT_EQ(waiting->m_frame, 0.0f);
        // A quarter turn: the fan's x axis now points along y.
        const t4Matrix* parts = turning->getAnimMats();
        // One frame of four is 360 / 4 = 90 degrees, so the first row's y part is the sine of 90,
        // which is 1.
        EXPECT_NEAR(parts[0].m[0][1], 1.0f, 2e-3f);
        // The turn leaves the translation row alone: 100 is the spinner's x on the stage.
        EXPECT_NEAR(parts[0].m[3][0], 100.0f, 1e-3f);

        // The hull leaves the focus: its nodes go before its records.
        cHullMan::HullFocus[0]->updatePosition(t4Vector(200000.0f, 0.0f, 0.0f, 1.0f));
        cHullMan::UpdateTicks = 0;
        // Stops as soon as the bucket is empty, with the same limit of 400 rounds as a guard.
        for (int i = 0; i < 400 && gBucketMan.first(1) != nullptr; ++i) {
            gTicks += 1;
            world.update();
        }
        EXPECT_EQ(gBucketMan.first(1), nullptr);
    }
    // Comes after the scope that held the world, so no record still refers to a node when the
    // buckets go.
    gBucketMan.purge();
    // Without the game's buckets (the content tools) the instances stay still.
    cWorld world;
    ASSERT_TRUE(world.load("data/worlds/test", &m_nash));
    loadLoop(world);
    const tInstanceRecord* spinner = world.getInstanceByHash(GetHashValue64("spinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->m_objectNode, nullptr);
}

// The demo stage: the disco ball plays at once, a quarter turn a second;
// the beat-stepped block waits for the song's beats.
TEST_F(WorldTest, TheDemoStagesDiscoBallTurnsFromTheStart) {
    // Reads the stage from the content directory at run time, so changes to that file can change
    // this test's result. The stream iterators copy every character, including the line breaks.
    std::ifstream file(std::string(ENCORE_CONTENT_DIR) + "/data/worlds/vaduzaderozurid.world.txt");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    worldgen::WorldSource source;
    std::string error;
    ASSERT_TRUE(worldgen::ParseWorldSource(text, source, &error)) << error;
    worldgen::WorldFiles files;
    ASSERT_TRUE(worldgen::BuildWorldFiles(source, {}, files, &error)) << error;
    // Stored under another name, so the files that SetUp made for the small stage remain beside
    // these.
    m_files.m_files["big:data/worlds/demo.gdb"] = files.gdb;
    m_files.m_files["big:data/worlds/demo.gsb"] = files.gsb;
    m_files.m_files["big:data/worlds/demo.ghm"] = files.ghm;
    m_files.m_files["big:data/worlds/demo.gsm"] = files.gsm;
    gBucketMan.init(7);
    gBucketMan.setsortflag(1);
    {
        cWorld world;
        ASSERT_TRUE(world.load("data/worlds/demo", &m_nash));
        loadLoop(world);
        gBucketMan.mergeBucket(1);
        const tInstanceRecord* ball = world.getInstanceByHash(GetHashValue64("di_discoBall"));
        const tInstanceRecord* block = world.getInstanceByHash(GetHashValue64("beat_block_1"));
        ASSERT_NE(ball, nullptr);
        ASSERT_NE(block, nullptr);
        auto* turning = dynamic_cast<cAnimObjectNode*>(ActiveNode(ball));
        auto* stepped = dynamic_cast<cAnimObjectNode*>(ActiveNode(block));
        ASSERT_NE(turning, nullptr);
        ASSERT_NE(stepped, nullptr);
        EXPECT_EQ(turning->m_playing, 1);
        EXPECT_EQ(stepped->m_playing, 0);
        EXPECT_EQ(turning->m_endFrame, 4.0f);
        int nodes = 0;
        for (cObjNode* node = gBucketMan.first(1); node != nullptr;
             node = gBucketMan.next(node, 1)) {
            ++nodes;
        }
        EXPECT_EQ(nodes, 2) << "the ball and the block";
        // Has to hold before the first entry is read below.
        ASSERT_EQ(turning->m_numAnimFrames, 1);
        for (int update = 0; update < 60; ++update) {
            gBucketMan.updateBucket(1);
        }
        // Called for what it leaves in m_animFrames; the returned matrices are not used.
        turning->getAnimMats();
        // 60 updates at 1/60 frame each reach frame 1 of 4, a quarter of 360 degrees. The
        // tolerance allows for rounding in the sum.
        EXPECT_NEAR(turning->m_animFrames[0].m_values[5], 90.0f, 1e-2f);
    }
    gBucketMan.purge();
}

// Sums the time it is given and keeps a copy of the arguments of each render call. Both lists grow
// together, so the same index in m_points and m_boxes belongs to one call.
class RecordingEmitter final : public iMultiParticleEmitter {
public:
    void update(float seconds) override { m_seconds += seconds; }
    void render(const tBoundBox& box, const t4Vector& point) override {
        m_points.push_back(point);
        m_boxes.push_back(box);
    }
    float m_seconds = 0.0f;
    std::vector<t4Vector> m_points;
    std::vector<tBoundBox> m_boxes;
};

// Checks that a system is drawn once for each of its instances that has a record, and that purging
// a hull drops that hull's ids. The manager is declared before the world and so outlives it.
TEST_F(WorldTest, MultiParticleSystemsFollowLoadedInstances) {
    cMultiParticleMan manager;
    manager.reset();  // empty: nothing to do
    EXPECT_EQ(cMultiParticleMan::TheMultiParticleMan, &manager);

    cWorld world;
    ASSERT_TRUE(world.load("data/worlds/test", &m_nash));
    loadLoop(world);
    const tInstanceRecord* crate = world.getInstanceByHash(GetHashValue64("crate"));
    ASSERT_NE(crate, nullptr);

    auto emitter = std::make_unique<RecordingEmitter>();
    // Taken before ownership moves into the system; it stays valid while manager.m_systems[1]
    // holds that system.
    RecordingEmitter* seen = emitter.get();
    tBoundBox box;
    box.min = t4Vector(-1, -1, -1, 1);
    box.max = t4Vector(1, 1, 1, 1);
    // The box and the offset are relative to an instance. With the crate at the origin, the point
    // drawn has z 0 + 10 = 10 and the box ends at x 0 + 1 = 1.
    manager.m_systems[1] =
        std::make_unique<cMultiParticle>(std::move(emitter), box, t4Vector(0, 0, 10, 0));
    cMultiParticle& system = *manager.m_systems[1];
    // The second id has no record in this stage. The count is kept apart from the list, so it is
    // set by hand to match.
    system.m_instanceIds = {crate->m_id, MakeResourceID(7, 0)};
    system.m_count = 2;
    manager.update();
    manager.render();
    // Time is passed on once per system and not once per id: two ids still give 1/60.
    EXPECT_FLOAT_EQ(seen->m_seconds, 1.0f / 60.0f);
    ASSERT_EQ(seen->m_points.size(), 1u) << "ids without a record are skipped";
    EXPECT_EQ(seen->m_points[0].z, crate->m_matrix.m[3][2] + 10.0f);
    EXPECT_EQ(seen->m_boxes[0].max.x, crate->m_matrix.m[3][0] + 1.0f);

    // Three of the four ids belong to hull 2, one at the front and two side by side at the end, so
    // removal has to cope with neighbours that both go.
    system.m_instanceIds = {MakeResourceID(2, 0), MakeResourceID(5, 1), MakeResourceID(2, 2),
                            MakeResourceID(2, 3)};
    system.m_count = 4;
    manager.purgeHull(2);
    EXPECT_EQ(system.m_count, 1);
    // The id that stays has moved from slot 1 to slot 0, so the first m_count entries are the live
    // ones.
    EXPECT_EQ(system.m_instanceIds[0], MakeResourceID(5, 1));
}

}  // namespace
}  // namespace streamtest
