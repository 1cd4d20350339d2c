/*
 * Supplies the character-specific rules that the base controller calls while it walks its layers.
 * updateRule advances one sequence and reports its triggers; expireRule reacts to an ended
 * sequence by picking a follow-up and recording its id for the layer. The follow-up comes from the
 * sequence's logical id first, then from the character, then from the dance style of the current
 * event. Both rules look up the play attributes by the sequence's id, and both may free the
 * sequence they are given.
 */
#include "characters/anim/RiderAnim.h"

#include "characters/anim/anim_game_event.h"

namespace {

// Logical animations the expire rules name.
constexpr tAIAnimID kEntranceFirst = 19;
constexpr tAIAnimID kEntranceLast = 24;
constexpr tAIAnimID kPhonemeFirst = 133;
constexpr tAIAnimID kPhonemeLast = 143;
constexpr tAIAnimID kPhonemeRest = 141;
constexpr tAIAnimID kTrainerIdle = 145;
constexpr tAIAnimID kLucianIdle = 279;

}  // namespace

int32_t cRiderAnim::getGenericAnimFilter(eCharacter character) {
    // Characters 3 and 4, and 8 and 9, take each other's bit positions.
    static constexpr int32_t kFilters[kCharacterCount] = {1,  2,   4,   16,  8,   32,
                                                          64, 128, 512, 256, 1024};
    // The range is checked before the table is indexed; for a valid index the result has exactly
    // one bit set, for instance 16 for character 3.
    if (character < 0 || character >= kCharacterCount) {
        return -1;
    }
    return kFilters[character];
}

tAIAnimID cRiderAnim::styleIdle(int style) {
    switch (style) {
        case 0:
            return 5;
        case 1:
            return 4;
        case 2:
            return 6;
        default:
            return 0;
    }
}

tAIAnimID cRiderAnim::styleTransIdle(int style) {
    switch (style) {
        case 0:
            return 8;
        case 1:
            return 7;
        case 2:
            return 9;
        default:
            return 0;
    }
}

int cRiderAnim::currentStyle() {
    const tAnimGameEvent* event = AnimCurrentGameEvent();
    // -1 matches no case in styleIdle or styleTransIdle, so without an event both give animation
    // 0.
    return event != nullptr ? event->danceStyle : -1;
}

uint32_t cRiderAnim::mapAIDToGAD(tAIAnimID a) const {
    if (AIAnimEventMap == nullptr) {
        return kNoGameAnim;
    }
    return AIAnimEventMap->mapAIDToGAD(a, m_filter);
}

int cRiderAnim::advance(cAnimSequencer* layer, cAnimSequence* seq, float dt) {
    // Converts 60 Hz frames to seconds: a dt of 2 becomes 1/30. Clip time and weight move by the
    // same step.
    const float step = dt / 60.0f;
    seq->updateSubAnim(0, step);
    if (seq->updateWeight(step) == 1) {
        // The sequence is freed here, and the 1 returned tells the caller not to touch the pointer
        // again.
        layer->expire(seq);
        return 1;
    }
    return 0;
}

int cRiderAnim::onUpdateFWD(cAnimSequencer* layer, cAnimSequence* seq, float dt) {
    return advance(layer, seq, dt);
}

int cRiderAnim::onUpdateHOLD_LAST(cAnimSequencer* layer, cAnimSequence* seq, float dt) {
    return advance(layer, seq, dt);
}

int cRiderAnim::onUpdateCYCLE(cAnimSequencer* layer, cAnimSequence* seq, float dt) {
    return advance(layer, seq, dt);
}

void cRiderAnim::updateRule(cAnimSequencer* layer, cAnimSequence* seq, float dt) {
    // A sequence without attributes, or with an update rule not listed below, does not advance but
    // still has its events checked.
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(seq->m_id);
    int expired = 0;
    if (attrs != nullptr) {
        switch (attrs->updateRule) {
            case kUpdateFwd:
                expired = onUpdateFWD(layer, seq, dt);
                break;
            case kUpdateHoldLast:
                expired = onUpdateHOLD_LAST(layer, seq, dt);
                break;
            case kUpdateCycle:
                expired = onUpdateCYCLE(layer, seq, dt);
                break;
            default:
                break;
        }
    }
    // An expired sequence is already deleted, so its triggers can only be looked at when the
    // handler returned 0.
    if (expired == 0 && m_rider != nullptr) {
        m_rider->checkForAnimEvents(seq);
    }
}

void cRiderAnim::expireRule(cAnimSequencer* layer, cAnimSequence* seq) {
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(seq->m_id);
    const int index = layerIndex(layer);
    // Without attributes or with a layer that is not one of this controller's, the sequence and
    // the current id stay as they are.
    if (attrs == nullptr || index < 0) {
        return;
    }
    tAIAnimID next = kAIAnimNone;
    switch (attrs->expireRule) {
        case kExpireNop:
            next = onExpireNOP(layer, seq);
            break;
        case kExpireIntoIdle:
            next = onExpireINTO_IDLE(layer, seq);
            break;
        case kExpireCsIntoIdle:
            next = onExpireCS_INTO_IDLE(layer, seq);
            break;
        case kExpireHookEnding:
            next = onExpireHOOK_ENDING(layer, seq);
            break;
        case kExpireIntoTrans:
            next = onExpireINTO_TRANS(layer, seq);
            break;
        default:
            return;
    }
    // Written after the handler, so the handler's result replaces whatever play stored for this
    // layer on the way.
    m_current[index] = next;
}

tAIAnimID cRiderAnim::onExpireNOP(cAnimSequencer* layer, cAnimSequence* seq) {
    layer->expire(seq);
    return kAIAnimNone;
}

tAIAnimID cRiderAnim::onExpireCS_INTO_IDLE(cAnimSequencer* /*layer*/, cAnimSequence* /*seq*/) {
    // The sequence stays on screen; the cut-scene logic reads the layer's id.
    return kAIAnimCSIdle;
}

tAIAnimID cRiderAnim::onExpireHOOK_ENDING(cAnimSequencer* layer, cAnimSequence* seq) {
    // Goes through playInto, so the idle takes over the ended clip's weight instead of
    // cross-fading with it.
    return playInto(layer, seq, styleIdle(currentStyle()));
}

tAIAnimID cRiderAnim::onExpireINTO_TRANS(cAnimSequencer* layer, cAnimSequence* seq) {
    return playInto(layer, seq, styleTransIdle(currentStyle()));
}

// Picks the idle by the first test that matches, so the order of the tests matters: animation id,
// then character, then style. A blend time of -1 makes play use the idle's own attribute value,
// while 1.0 overrides it.
tAIAnimID cRiderAnim::onExpireINTO_IDLE(cAnimSequencer* layer, cAnimSequence* seq) {
    const tAIAnimID idle = styleIdle(currentStyle());
    const tAIAnimID a = seq->m_id;
    if (a >= kEntranceFirst && a <= kEntranceLast) {
        return playBlendIn(layer, seq, idle, 1.0f);
    }
    if (a == 25 || a == 27 || a == 29) {
        return playBlendIn(layer, seq, idle, -1.0f);
    }
    // The range includes kPhonemeRest itself. If 141 ends while it is still its layer's current
    // animation, play returns early and no second copy is started.
    if (a >= kPhonemeFirst && a <= kPhonemeLast) {
        return playBlendIn(layer, seq, kPhonemeRest, 1.0f);
    }
    // Without an owner the character matches neither special case and the style idle is used.
    const eCharacter character = m_rider != nullptr ? m_rider->animCharacter() : kCharacterNone;
    if (character == kCharacterTGirl) {
        return playBlendIn(layer, seq, kTrainerIdle, -1.0f);
    }
    if (character == kCharacterLucian) {
        return playBlendIn(layer, seq, kLucianIdle, -1.0f);
    }
    return playBlendIn(layer, seq, idle, -1.0f);
}
