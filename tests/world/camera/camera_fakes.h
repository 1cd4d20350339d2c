#pragma once

// A small stage camera file held in code, dancers that record their hide
// flag, and a camera host that answers from fields the tests set.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/math/Matrix4.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/BETypes.h"
#include "world/camera/camera_dancer.h"
#include "world/camera/camera_host.h"
#include "world/camera/camera_stage.h"

namespace camtest {

// Placements are simple functions of the cells, so a test can tell which
// cells a placement was made for.
class FakeStage : public iCameraStage {
public:
    struct tIntroCamera {
        t4Vector position;
        t4Vector target;
    };

    t4Vector getCamInitPos() const override;
    t4Vector getCamInitTgt() const override;
    t2Vector getDancerCurrentPosition(int32_t dancer) const override { return cells[dancer]; }
    uint32_t getIntroCamCount() const override { return introCount; }
    t4Vector getIntroCamPos(uint32_t index) const override { return introCamera(index).position; }
    t4Vector getIntroCamTgt(uint32_t index) const override { return introCamera(index).target; }
    float getIntroCamTransitionDuration() const override { return introDuration; }
    t4Vector getMultiPlayerCameraPosition(const t2Vector& c0, const t2Vector& c1) const override;
    t4Vector getMultiPlayerCameraTarget(const t2Vector& c0, const t2Vector& c1) const override;
    t4Vector getSinglePlayerCameraPosition(const t2Vector& cell) const override;
    t4Vector getSinglePlayerCameraTarget(const t2Vector& cell) const override;
    bool isTwoDancers() const override { return twoDancers; }
    float getShakeLevel() const override { return shakeLevel; }

    // Intro camera i sits at (1000 + 100 i, 50 i, 400) and looks at (10 i, 0, 60); the
    // count may claim more cameras than the file describes in full.
    tIntroCamera introCamera(uint32_t index) const;

    t2Vector cells[2] = {t2Vector(0.0f, 0.0f), t2Vector(1.0f, 0.0f)};
    uint32_t introCount = 6;
    float introDuration = 1.0f;
    bool twoDancers = false;
    float shakeLevel = 0.0f;
};

class FakeDancer : public iCameraDancer {
public:
    FakeDancer(const t4Vector& position, float height) : position(position), height(height) {}
    t4Vector getPosition() const override { return position; }
    t4Vector getHeightOffset() const override { return t4Vector(0.0f, 0.0f, height, 0.0f); }
    void setHidden(bool value) override {
        hidden = value;
        ++hideWrites;
    }

    t4Vector position;
    float height;
    bool hidden = false;
    int hideWrites = 0;
};

class FakeHost : public iCameraHost {
public:
    FakeHost();
    ~FakeHost() override;

    uint32_t updateCounter() const override { return counter; }
    int32_t updateRate() const override { return 60; }
    const cMsgBus* bus() const override { return messages.get(); }
    int32_t currentEventGameType() const override { return eventGameType; }
    uint32_t tvDisplayFormat() const override { return tvFormat; }
    t2Vector initialDancerCell(int32_t dancer) const override { return startCells[dancer]; }
    int32_t currentSingingPlayer() const override { return singer; }
    iCameraDancer* populationDancer(int32_t index) const override { return population[index]; }
    float inputValue(int32_t state) const override;

    // Posts the messages and makes them the bus's read window.
    template <typename T>
    void deliver(const std::vector<T>& posts) {
        for (const T& msg : posts) {
            messages->WriteMsg(msg);
        }
        messages->Update();
    }
    // Empties the read window.
    void clearMessages() { messages->Update(); }

    std::unique_ptr<cMsgBus> messages;
    uint32_t counter = 1000;
    int32_t eventGameType = -1;
    uint32_t tvFormat = 0;
    t2Vector startCells[2] = {t2Vector(2.0f, 2.0f), t2Vector(3.0f, 2.0f)};
    int32_t singer = kSingingNobody;
    iCameraDancer* population[2] = {nullptr, nullptr};
    std::map<int32_t, float> inputs;

private:
    tBEGameType mSavedGameType;
};

// Row vector × matrix, the convention of the view matrices (the engine's
// vector-matrix operator dots with the rows instead).
t4Vector RowTimes(const t4Vector& v, const t4mat& m);

PlayerMoveMsg MoveMsg(int32_t dancer, const t2Vector& cell, float duration);
PageMsg PageEndMsg(int32_t nextSinger);

}  // namespace camtest
