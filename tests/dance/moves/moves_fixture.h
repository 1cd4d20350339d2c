#pragma once

// A small item database for the move tests, installed as the game's
// database for the life of the fixture, a song beat grid, and a recording
// animation controller.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dance/moves/move_services.h"
#include "gamedata/itemdb/ItemDB.h"

namespace movestest {

inline ItemDB::Groovy MakeGroovy(int id, DanceStyle style, int level, int beats) {
    ItemDB::Groovy g{};
    g.mGId = id;
    g.mHalId = 100 + id;
    g.mLevel = level;
    g.mCueSoundId = id == 1 ? -1 : id;
    g.mMetronomeType = 1;
    g.mDanceStyle = style;
    g.mBeatCount = beats;
    g.mAnimId = id;
    g.mGirlAnimBeatCount = beats;
    g.mGirlFlourishAnimBeatCount = 2 * beats;
    g.mGuyAnimBeatCount = beats + 1;
    g.mGuyFlourishAnimBeatCount = 2 * beats + 1;
    g.mTrainerAnimId = 10 + id;
    g.mTrainerAnimBeatCount = beats;
    return g;
}

inline ItemDB::Sequence MakeSequence(int id, DanceStyle style, int level, int swings) {
    ItemDB::Sequence s{};
    s.mGId = id;
    s.mDanceStyle = style;
    s.mLevel = level;
    for (int set = 0; set < ItemDB::kNumMoveSets; ++set) {
        for (int slot = 0; slot < ItemDB::kNumMoveSlots; ++slot) {
            s.mSwings[set][slot] = static_cast<SwingId>(slot < swings ? (set + slot) % 6 : -1);
        }
        s.mMotionCount[set] = swings;
    }
    s.mChosenMoveSet[0] = 0;
    s.mChosenMoveSet[1] = 3;
    return s;
}

// Groovies 0-3 pop level 1 (4, 2, 4, 2 beats), 4 hip-hop level 3, 5 pop
// level 0; the classifier's labels 0-3 stand for 0-3, label 7 for groovy 4
// and label 8 for groovy 0. Sequences: 0 pop level 1 with 4 swings, 1 pop
// level 2 with 3, 2 hip-hop level 1 without swings.
class MovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        const int beats[4] = {4, 2, 4, 2};
        for (int i = 0; i < 4; ++i) {
            mDb->AddGroovy(MakeGroovy(i, kDanceStylePop, 1, beats[i]));
        }
        mDb->AddGroovy(MakeGroovy(4, kDanceStyleHipHop, 3, 4));
        mDb->AddGroovy(MakeGroovy(5, kDanceStylePop, 0, 4));
        for (int i = 0; i < 4; ++i) {
            mDb->AddSvmMove({i, i});
        }
        mDb->AddSvmMove({7, 4});
        mDb->AddSvmMove({8, 0});
        mDb->AddSequence(MakeSequence(0, kDanceStylePop, 1, 4));
        mDb->AddSequence(MakeSequence(1, kDanceStylePop, 2, 3));
        mDb->AddSequence(MakeSequence(2, kDanceStyleHipHop, 1, 0));
        ItemDB::spInstance = mDb.get();
        SetSongBeats(&mBeats);
    }
    void TearDown() override {
        SetSongBeats(nullptr);
        ItemDB::spInstance = nullptr;
        MoveHooks() = tMoveHooks{};
    }

    void UseTempo(float bpm) { mBeats = cConstantTempoBeats(bpm); }

    std::unique_ptr<ItemDB> mDb;
    cConstantTempoBeats mBeats{120.0f};
};

// Records what the moves ask of a dancer's animation.
class RecordingAnimation final : public iDancerAnimation {
public:
    int getCurrentAnimID(int) const override { return currentId; }
    void play(int animId, bool force, float blendTime) override {
        played.push_back(animId);
        lastForce = force;
        lastBlend = blendTime;
        currentId = animId;
    }
    float getCurrentAnimLength(int) const override { return length; }
    float getCurrentAnimFramePercent(int) const override { return position; }
    void setAnimPosition(float fraction) override {
        position = fraction;
        positionSet = true;
    }
    void setAnimTimescale(float scale) override { timeScale = scale; }

    int currentId = 310;
    float length = 2.0f;
    float position = 0.0f;
    bool positionSet = false;
    float timeScale = -1.0f;
    bool lastForce = true;
    float lastBlend = 0.0f;
    std::vector<int> played;
};

}  // namespace movestest
