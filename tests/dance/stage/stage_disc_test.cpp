// The stage and the move managers on a booted machine with a small disc:
// the camera file read through the engine's file layer (present, short or
// missing) and the choreography index's active choreography loaded into the
// managers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dance/moves/ChoreoFileHandler.h"
#include "gamedata/saves/ChoreoManager.h"
#include "stage_fixture.h"
#include "stagecam_recipe.h"
#include "support/engine/engine_machine.h"

namespace {

namespace fs = std::filesystem;
using stagetest::StageTest;

// Puts a temporary directory in the place of the game disc and runs stage and move manager code
// against it. SetUp makes an empty tree, a test may add files to it, and the directory's path then
// goes to RunWithEngineFiles with a lambda holding the engine work and its expectations. The file
// must be written before that call, and the code it returns is checked against 0 afterwards. The
// game type, managers and stage host are put back by the base fixture.
class StageDiscTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        mDisc = fs::temp_directory_path() / ("stage-disc-" + std::to_string(::getpid()));
        // Leftovers under the same name could turn the missing-file case into a present one.
        fs::remove_all(mDisc);
        fs::create_directories(mDisc / "data/worlds");
    }
    void TearDown() override {
        fs::remove_all(mDisc);
        StageTest::TearDown();
    }

    // The path is relative to the disc root and its directory must exist, because ofstream creates
    // none; SetUp makes data/worlds. The temporary stream closes at the end of the statement, so
    // the file is complete on return.
    void WriteDiscFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(mDisc / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // A dance stage named after world `world` built on the disc.
    static std::unique_ptr<cStage> BuildDanceStage(const char* world) {
        // The type must be set before createStage: the fixture's BuildStage switches to the
        // cutscene type to build a stage without a camera file.
        cCommonBE::Data.gameType = kGameTypeDance;
        auto stage = std::make_unique<cStage>(true, true);
        // The name comes before createStage because the camera path is made from it, less its last
        // letter: "authoredd" reads data/worlds/authored.cam.
        stage->setName(world);
        stage->createStage(t2Vector(5, 5), t4Vector(0, 0, 0, 1), t4Vector(1, 0, 0, 0), 125.0f);
        return stage;
    }

    fs::path mDisc;
};

TEST_F(StageDiscTest, CameraFileFromTheDiscOrFromTheGrid) {
    stagecam::tRecipe recipe;
    recipe.introDuration = 3.0f;
    recipe.intro.resize(2);
    recipe.intro[1].position = t3Vector(1, 2, 3);
    auto cameras = std::make_unique<stagecam::tStageCameras>();
    stagecam::BuildCameras(recipe, *cameras);
    // Set after BuildCameras so that the built tables cannot overwrite it. The grid would give x =
    // 250 for this cell, so reading 7 proves the file was used.
    cameras->single[stagecam::SingleIndex(4, 0)].position = t3Vector(7, 7, 7);
    WriteDiscFile("data/worlds/authored.cam", stagecam::WriteCameraFile(*cameras));
    // 100 bytes end inside the camera tables, long before the intro cameras.
    WriteDiscFile("data/worlds/cut.cam", std::vector<uint8_t>(100, 0x41));

    const int code = support::RunWithEngineFiles(mDisc.string(), [&] {
        const std::unique_ptr<cStage> authored = BuildDanceStage("authoredd");
        EXPECT_EQ(authored->getIntroCamCount(), 2u);
        EXPECT_FLOAT_EQ(authored->getIntroCamTransitionDuration(), 3.0f);
        EXPECT_FLOAT_EQ(authored->getIntroCamPos(1).z, 3.0f);
        EXPECT_FLOAT_EQ(authored->getSinglePlayerCameraPosition(t2Vector(4, 0)).x, 7.0f);

        // Short and missing files: the grid's cameras and one intro camera.
        for (const char* world : {"cutd", "missingd"}) {
            const std::unique_ptr<cStage> stage = BuildDanceStage(world);
            EXPECT_EQ(stage->getIntroCamCount(), 1u) << world;
            EXPECT_FLOAT_EQ(stage->getCamInitPos().y, -600.0f) << world;
            // Cell 4 lies two cells from the centre cell: (4 - 2) * 125 = 250.
            EXPECT_FLOAT_EQ(stage->getSinglePlayerCameraPosition(t2Vector(4, 0)).x, 250.0f)
                << world;
        }
    });
    EXPECT_EQ(code, 0);
}

TEST_F(StageDiscTest, ActiveChoreographyLoadsIntoTheManagers) {
    // Dancer 0 starts on (1, 3), dances hip-hop groovy 4 at beat 2 and steps
    // forwards at beat 4.
    MoveTimeline source(t2Vector(1, 3), t2Vector(1, 3), false);
    source.m_danceStyle = kDanceStyleHipHop;
    // Times are 500 per beat, so beat 2 is 1000 and beat 4 is 2000.
    source.AddGroovy(GroovyMove(4), 1000);
    source.AddDisplacement(DisplacementMove(kMoveForwards), 2000);
    std::vector<uint8_t> record(ChoreoManager::kRecordSize);
    ASSERT_GT(
        ChoreoFileHandler(&source, nullptr).SaveToBuffer(record.data(), ChoreoManager::kRecordSize),
        0u);

    const int code = support::RunWithEngineFiles(mDisc.string(), [&] {
        ChoreoManager* index = ChoreoManager::GetInstance();
        index->Init();
        cCommonBE::Data.gameType = kGameTypeDance;
        MoveMan::Create(kGameTypeDance);
        // Nothing is loaded while the index has no active choreography.
        MoveMan::LoadInitialPositionsFromActiveChoreography(1, kTimelineNormal);
        MoveMan::LoadChoreography(1, kTimelineNormal);
        MoveMan& manager = *MoveMan::Get(static_cast<eDancer>(0));
        // An unloaded timeline already counts one entry; the two moves of the record bring it to 3
        // below.
        EXPECT_EQ(manager.GetChoreography().GetCount(), 1);
        EXPECT_EQ(manager.GetInitialDancerPosition(), t2Vector(0, 0));

        std::copy(record.begin(), record.end(), index->mActive.record);
        // This flag is what lets the two load calls through; the same calls above changed nothing
        // without it.
        index->mActive.loaded = true;
        MoveMan::LoadInitialPositionsFromActiveChoreography(1, kTimelineNormal);
        MoveMan::LoadChoreography(1, kTimelineNormal);
        EXPECT_EQ(manager.GetInitialDancerPosition(), t2Vector(1, 3));
        EXPECT_EQ(manager.GetQuery().m_targetPos, t2Vector(1, 3));
        EXPECT_TRUE(manager.IsChoreoLoaded());
        EXPECT_EQ(manager.GetDanceStyle(), kDanceStyleHipHop);
        EXPECT_EQ(manager.GetTargetTimeline().m_danceStyle, kDanceStyleHipHop);
        EXPECT_EQ(manager.GetChoreography().GetCount(), 3);
        // The second dancer was not asked for.
        EXPECT_FALSE(MoveMan::Get(static_cast<eDancer>(1))->IsChoreoLoaded());

        // 500 is before the groovy's start at 1000, so the query reports GroovyMove(-1), meaning
        // none.
        manager.Update(500);
        EXPECT_EQ(manager.GetTargetTimeline().GetCount(), 3);
        EXPECT_TRUE(manager.GetQuery().GetOngoingTargetGroovy() == GroovyMove(-1));
        manager.Update(1500);
        EXPECT_EQ(manager.GetQuery().GetOngoingTargetGroovy(), GroovyMove(4));
        manager.Update(2500);
        // The step began at 2000, and forwards adds one to y: (1, 3) becomes (1, 4).
        EXPECT_EQ(manager.GetQuery().m_targetPos, t2Vector(1, 4));

        index->mActive.loaded = false;
        MoveMan::Destroy();
        index->Purge();
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
