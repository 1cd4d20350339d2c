/*
 * Gives the camera tests geometry that can be worked out by hand and a host that takes over shared
 * state while it lives. The stage's placements are linear in the cells or the camera index, so an
 * expected position follows from simple arithmetic. The host starts its message bus, switches the
 * global game type and installs itself through SetCameraHost; its destructor undoes the last two.
 * One host at a time is therefore the rule, and it must exist before camera code asks for it.
 */
#include "camera_fakes.h"

#include "gamedata/backend/CommonBE.h"

namespace camtest {

t4Vector FakeStage::getCamInitPos() const {
    return introCamera(0).position;
}
t4Vector FakeStage::getCamInitTgt() const {
    return introCamera(0).target;
}

FakeStage::tIntroCamera FakeStage::introCamera(uint32_t index) const {
    const float i = static_cast<float>(index);
    return {t4Vector(1000.0f + 100.0f * i, 50.0f * i, 400.0f, 1.0f),
            t4Vector(10.0f * i, 0.0f, 60.0f, 1.0f)};
}

// Summing the cells makes the result the same whichever dancer comes first: cells (0, 0) and (1,
// 0) give (100, −800, 350).
t4Vector FakeStage::getMultiPlayerCameraPosition(const t2Vector& c0, const t2Vector& c1) const {
    return t4Vector(100.0f * (c0.x + c1.x), 100.0f * (c0.y + c1.y) - 800.0f, 350.0f, 1.0f);
}
t4Vector FakeStage::getMultiPlayerCameraTarget(const t2Vector& c0, const t2Vector& c1) const {
    return t4Vector(100.0f * (c0.x + c1.x), 100.0f * (c0.y + c1.y), 90.0f, 1.0f);
}
t4Vector FakeStage::getSinglePlayerCameraPosition(const t2Vector& cell) const {
    return t4Vector(200.0f * cell.x, 200.0f * cell.y - 600.0f, 300.0f, 1.0f);
}
t4Vector FakeStage::getSinglePlayerCameraTarget(const t2Vector& cell) const {
    return t4Vector(200.0f * cell.x, 200.0f * cell.y, 80.0f, 1.0f);
}

FakeHost::FakeHost()
    : messages(std::make_unique<cMsgBus>()), mSavedGameType(cCommonBE::Data.gameType) {
    messages->Init();
    // A test that needs another game type must set it after the host is built.
    cCommonBE::Data.gameType = kGameTypeDance;
    SetCameraHost(this);
}

FakeHost::~FakeHost() {
    SetCameraHost(nullptr);
    cCommonBE::Data.gameType = mSavedGameType;
}

// A state missing from the map reads as 0, so clearing the map releases every input.
float FakeHost::inputValue(int32_t state) const {
    const auto it = inputs.find(state);
    return it == inputs.end() ? 0.0f : it->second;
}

// Row 3 is scaled by v.w, so a point (w = 1) is translated and a direction (w = 0) is only
// rotated.
t4Vector RowTimes(const t4Vector& v, const t4mat& m) {
    float out[4];
    for (int c = 0; c < 4; ++c) {
        out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
    }
    return t4Vector(out[0], out[1], out[2], out[3]);
}

PlayerMoveMsg MoveMsg(int32_t dancer, const t2Vector& cell, float duration) {
    PlayerMoveMsg msg;
    msg.mDancer = dancer;
    msg.mCellAfter = cell;
    msg.mStepDuration = duration;
    return msg;
}

PageMsg PageEndMsg(int32_t nextSinger) {
    PageMsg msg;
    msg.mSingerAfter = nextSinger;
    return msg;
}

}  // namespace camtest
