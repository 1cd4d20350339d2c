#pragma once

// A character and a game that record what the controls ask of them, on top
// of the stage tests' item database, beat grid (120 beats a minute), stage
// host and bus.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dance/control/control_services.h"
#include "dance/moves/GroovyMove.h"
#include "stage_fixture.h"

namespace controltest {

class FakeBody final : public iControlBody {
public:
    struct tPlay {
        int anim;
        bool force;
        float blend;
    };

    // The facial animations (visemes and the neutral face) go to layer 2,
    // everything else to the body layer.
    static int LayerOf(int anim) { return anim >= 133 && anim <= 143 ? 2 : 3; }

    int getCurrentAnimID(int layer) const override { return current[layer]; }
    void play(int animId, bool force, float blendTime) override {
        plays.push_back({animId, force, blendTime});
        current[LayerOf(animId)] = animId;
    }
    float getCurrentAnimLength(int) const override { return length; }
    float getCurrentAnimFramePercent(int) const override { return framePercent; }
    void setAnimPosition(float fraction) override { animPosition = fraction; }
    void setAnimTimescale(float scale) override { timeScale = scale; }

    int32_t peepIndex() const override { return peep; }
    int32_t character() const override { return characterId; }
    bool isGuy() const override { return guy; }
    int32_t brainType() const override { return brain; }
    int32_t skillLevel() const override { return skill; }
    cStage* stage() const override { return stagePtr; }
    int getCurrentAnimCategory(int layer) const override { return category[layer]; }
    void freezeAnimation() override { log.push_back("freeze"); }
    void resetAnimation() override {
        log.push_back("resetAnimation");
        for (int& id : current) {
            id = 310;
        }
    }
    void setFacialGraftMask() override { ++graftMasks; }
    void settlePose() override { log.push_back("settle"); }
    t4Vector position() const override { return pos; }
    void setPosition(const t4Vector& p) override { pos = p; }
    void setInStepPosition(const t4Vector& p) override { inStep = p; }
    void setPose(const t4Vector& p, const tQuaternion& q) override {
        pos = p;
        orientation = q;
        log.push_back("pose");
    }
    void setFacialState(const cRiderFacialState& state) override { facial = state; }
    void setControlState(eControlState state) override { states.push_back(state); }
    void resetDanceState() override { log.push_back("resetDanceState"); }
    void setSpineForce() override { log.push_back("spineForce"); }
    void brainInit() override { log.push_back("brainInit"); }
    void vibrationReset() override { log.push_back("vibrationReset"); }
    void pauseRecognition() override { ++pauses; }
    void resumeRecognition() override { ++resumes; }
    void clearVibrations() override { ++vibrationClears; }
    void biasPad(const GroovyMove& groovy, float weight) override {
        biasGroovy = groovy.GetId();
        biasWeight = weight;
    }
    bool hasView() const override { return view >= 0; }
    int32_t viewIndex() const override { return view; }
    void resetView() override { log.push_back("resetView"); }
    void resetEffects() override { log.push_back("resetEffects"); }
    void comboChargeState(int32_t state) override { comboCharge.push_back(state); }
    void comboStrike() override { ++strikes; }
    void onFireStart() override { ++onFireStarts; }
    void onFireStop(bool, bool) override { ++onFireStops; }
    void luminaroStart() override {}
    void luminaroStop(bool) override {}

    bool logged(const std::string& what) const {
        for (const std::string& entry : log) {
            if (entry == what) {
                return true;
            }
        }
        return false;
    }

    int peep = 0;
    int characterId = 0;
    bool guy = false;
    int brain = kBrainCPU;
    int skill = 3;
    int view = -1;
    cStage* stagePtr = nullptr;
    int current[4] = {310, 310, 310, 310};
    int category[4] = {0, 0, 0, 0};
    float length = 1.0f;
    float framePercent = 0.0f;
    float animPosition = -1.0f;
    float timeScale = -1.0f;
    t4Vector pos{0.0f, 0.0f, 0.0f, 1.0f};
    t4Vector inStep{0.0f, 0.0f, 0.0f, 1.0f};
    tQuaternion orientation = tQuaternion::Identity;
    cRiderFacialState facial{};
    std::vector<tPlay> plays;
    std::vector<eControlState> states;
    std::vector<std::string> log;
    std::vector<int32_t> comboCharge;
    int graftMasks = 0;
    int pauses = 0;
    int resumes = 0;
    int vibrationClears = 0;
    int strikes = 0;
    int onFireStarts = 0;
    int onFireStops = 0;
    int biasGroovy = -2;
    float biasWeight = 0.0f;
};

class FakeGame final : public iControlGame {
public:
    struct tHud {
        int32_t player;
        int32_t element;
        int32_t a;
        int32_t b;
    };

    int32_t gameType() const override { return type; }
    int32_t danceStyle() const override { return style; }
    bool isReplay() const override { return replay; }
    int32_t frontEndFlow() const override { return flow; }
    int32_t resultPercent(int32_t dancer) const override { return percent[dancer == 1 ? 1 : 0]; }
    float editionValidity(int32_t) const override { return validity; }
    int32_t editedChoreographyLevel() const override { return editedLevel; }
    float introDuration() const override { return intro; }
    uint32_t appFrame() const override { return frame; }
    uint32_t random() const override { return coin; }
    void displayHud(int32_t player, int32_t element, int32_t a, int32_t b) override {
        shown.push_back({player, element, a, b});
    }
    void removeHud(int32_t player, int32_t element) override {
        removed.push_back({player, element, 0, 0});
    }
    bool messageHud(int32_t player, int32_t element, int32_t message, int32_t a,
                    int32_t b) override {
        messaged.push_back({player, element, message, a + b});
        return true;
    }
    void playSound(int32_t soundType, int32_t dancer) override {
        sounds.push_back({soundType, dancer});
    }
    int32_t startLoop(int32_t, int32_t) override {
        ++loopsStarted;
        return ++lastLoop;
    }
    void setLoopParameter(int32_t loop, int32_t value) override {
        loopParameters.push_back({loop, value});
    }
    void stopLoop(int32_t loop) override { stoppedLoops.push_back(loop); }
    void crowdSound(int32_t value) override { crowd.push_back(value); }

    int32_t type = 1;
    int32_t style = 0;
    bool replay = false;
    int32_t flow = 0;
    int32_t percent[2] = {0, 0};
    float validity = 0.0f;
    int32_t editedLevel = 1;
    float intro = 1.0f;
    uint32_t frame = 1;
    uint32_t coin = 0;
    std::vector<tHud> shown;
    std::vector<tHud> removed;
    std::vector<tHud> messaged;
    std::vector<std::pair<int32_t, int32_t>> sounds;
    int32_t loopsStarted = 0;
    int32_t lastLoop = 0;
    std::vector<std::pair<int32_t, int32_t>> loopParameters;
    std::vector<int32_t> stoppedLoops;
    std::vector<int32_t> crowd;
};

class ControlTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        SetControlGame(&mGame);
    }
    void TearDown() override {
        SetControlGame(nullptr);
        StageTest::TearDown();
    }

    cMsgBus& Bus() { return mHost.messages; }

    template <typename T>
    std::vector<T> Readable() {
        std::vector<T> out;
        for (const T* m = Bus().ReadFrameMsg<T>(); m != nullptr; m = Bus().NextReadFrameMsg(m)) {
            out.push_back(*m);
        }
        return out;
    }

    FakeGame mGame;
    FakeBody mBody;
};

}  // namespace controltest
