/*
 * Picks an end pose when the control gains focus, then watches it play. Near its end the control
 * announces the exit and hands the character to the void control, while the face is refreshed on
 * each update.
 */
#include "dance/control/ExitControl.h"

#include "core/message/MsgBus.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"

using namespace control;

namespace {

// How far the end pose has played before the dancer is done.
constexpr float kEndPlayed = 0.98f;

}  // namespace

void cExitControl::gainFocus(eControlState) {
    iControlGame& game = ControlGame();
    iControlBody& b = body();
    int32_t anim = 0;
    // A replay does not look at the result: it takes one of the two middle poses at random.
    if (game.isReplay()) {
        anim = kMiddleAnim + static_cast<int32_t>(game.random() & 1u);
    } else {
        anim = getEndAnim(b.peepIndex());
    }
    b.play(anim, false, -1.0f);
    updateFacialExpression();
}

int32_t cExitControl::getEndAnim(int32_t dancer) {
    iControlGame& game = ControlGame();
    const int32_t coin = static_cast<int32_t>(game.random() & 1u);
    const int32_t low = game.endLowThreshold();
    const int32_t high =
        game.frontEndFlow() == kTrialFlow ? game.endTrialHighThreshold() : game.endHighThreshold();
    const int32_t type = game.gameType();
    int32_t pair = kWorstAnim;
    if (type == kGameTypeAudition) {
        pair = kBestAnim;
    } else if ((type & kGameTypeEditionBit) != 0) {
        pair = game.editionValidity(body().peepIndex()) >= 1.0f ? kBestAnim : kWorstAnim;
    } else {
        // With thresholds 40 and 80, a result of 39 gives the worst pair, 40 the middle and 80 the
        // best. The coin then picks within the pair, so 80 plays animation 25 or 26.
        const int32_t percent = game.resultPercent(dancer);
        pair = percent < low ? kWorstAnim : percent < high ? kMiddleAnim : kBestAnim;
    }
    return pair + coin;
}

void cExitControl::update() {
    iControlBody& b = body();
    if (b.getCurrentAnimFramePercent(kBodyLayer) >= kEndPlayed) {
        if (cMsgBus* bus = DanceStageHost().bus()) {
            bus->WriteMsg(GameExitAnimCompleteMsg{});
        }
        b.setControlState(kControlVoid);
    }
    updateFacialExpression();
}

void cExitControl::updateFacialExpression() {
    const cStage* stage = body().stage();
    const bool twoDancers = stage != nullptr && stage->isBumping();
    body().setFacialState(twoDancers ? cRiderFacialState{0, 3, 1, 13}
                                     : cRiderFacialState{0, 4, 1, 14});
}
