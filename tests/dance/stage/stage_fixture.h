#pragma once

// The move tests' item database and beat grid, with a stage host whose song
// time, singer, population and world the tests set, a bus of its own, and
// the move managers and back-end game type put back after each test.

#include <gtest/gtest.h>

#include <map>

#include "core/hash/HashName.h"
#include "core/message/MsgBus.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/backend/CommonBE.h"
#include "moves_fixture.h"
#include "world/world_records.h"

namespace stagetest {

class TestStageHost final : public iDanceStageHost {
public:
    float songTime() const override { return time; }
    int32_t currentSingingPlayer() const override { return singer; }
    int32_t activeCharacterCount() const override { return activeCount; }
    bool dancerWorldPosition(int32_t dancer, t4Vector* position) const override {
        *position = t4Vector(1000.0f + static_cast<float>(dancer), 0.0f, 0.0f, 1.0f);
        return true;
    }
    cMsgBus* bus() const override { return &messages; }
    tInstanceRecord* worldInstance(uint64_t hash) const override {
        const auto found = instances.find(hash);
        return found != instances.end() ? found->second : nullptr;
    }
    iSpotFX* spotFX() const override { return &star; }

    float time = 0.0f;
    int32_t singer = 3;
    int32_t activeCount = 2;
    mutable cMsgBus messages;
    std::map<uint64_t, tInstanceRecord*> instances;
    mutable cSpotFXStandIn star;
};

class StageTest : public movestest::MovesTest {
protected:
    void SetUp() override {
        MovesTest::SetUp();
        mSavedGameType = cCommonBE::Data.gameType;
        mHost.messages.Init();
        SetDanceStageHost(&mHost);
    }
    void TearDown() override {
        MoveMan::Destroy();
        MoveMan::mStage = nullptr;
        SetDanceStageHost(nullptr);
        cCommonBE::Data.gameType = mSavedGameType;
        MovesTest::TearDown();
    }

    // Makes the bus's posts readable (one game update of the bus).
    void NextBusFrame() { mHost.messages.Update(); }

    // A 5 x 5 stage of 125-unit cells at height `z` without a camera file.
    void BuildStage(cStage& stage, float z = 0.0f) {
        const tBEGameType saved = cCommonBE::Data.gameType;
        cCommonBE::Data.gameType = kGameTypeCutScene;
        stage.createStage(t2Vector(5.0f, 5.0f), t4Vector(0.0f, 0.0f, z, 1.0f),
                          t4Vector(1.0f, 0.0f, 0.0f, 0.0f), 125.0f);
        cCommonBE::Data.gameType = saved;
    }

    TestStageHost mHost;
    tBEGameType mSavedGameType = kGameTypeInvalid;
};

}  // namespace stagetest
