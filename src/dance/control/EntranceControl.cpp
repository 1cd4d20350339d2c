/*
 * Holds back a single GameEntryAnimCompleteMsg until the body has left the entrance animation and,
 * in dance, karaoke and edition games, the intro time has passed. Gaining focus resets the timer
 * and both flags.
 */
#include "dance/control/EntranceControl.h"

#include "core/message/MsgBus.h"
#include "dance/stage/dance_stage_host.h"

using namespace control;

namespace {

// A quarter of the slack, in float32, after the intro camera's transition.
constexpr float kIntroSlack = 0.0833333358168602f;

}  // namespace

void cEntranceControl::gainFocus(eControlState) {
    body().setFacialState(cRiderFacialState{0, 2, 2, 12});
    m_entranceOver = false;
    m_timer = 0.0f;
    m_completionSent = false;
}

void cEntranceControl::update() {
    iControlGame& game = ControlGame();
    const int32_t type = game.gameType();
    if (type == kGameTypeCutScene) {
        return;
    }
    bool done = true;
    if ((type & (kGameTypeDanceBit | kGameTypeKaraokeBit | kGameTypeEditionBit)) != 0) {
        done = m_timer >= game.introDuration() + kIntroSlack;
    }
    // The end of the animation is noted in the other branch, so the message goes out on a later
    // update at the earliest.
    if (m_entranceOver && done && !m_completionSent) {
        if (cMsgBus* bus = DanceStageHost().bus()) {
            GameEntryAnimCompleteMsg msg;
            msg.mKind = 0;
            bus->WriteMsg(msg);
        }
        m_completionSent = true;
    } else if (body().getCurrentAnimCategory(kBodyLayer) != kCategoryEntrance) {
        m_entranceOver = true;
    }
    m_timer += kUpdateSeconds;
}
