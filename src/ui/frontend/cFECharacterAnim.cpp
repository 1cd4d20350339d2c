/*
 * Decides what the front end's dancer does while an animation runs and when it ends. The update
 * rule advances a sequence and hands it to its layer for expiry; the expire rule then starts the
 * follow-up, tells the dancer control the matching mode and records the new animation in the
 * layer's m_current entry. The control pointer may be null, in which case the animations still
 * chain but no mode is reported.
 */
#include "ui/frontend/cFECharacterAnim.h"

#include "characters/anim/AIAnimEventMap.h"
#include "characters/anim/AnimSequence.h"
#include "characters/anim/AnimSequencer.h"
#include "core/hash/Random.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"

namespace {

constexpr tAIAnimID kAnimIdleLoop = 125;
constexpr tAIAnimID kAnimSelectionIdle = 126;
constexpr tAIAnimID kAnimIdleVariationFirst = 120;
constexpr tAIAnimID kAnimSelectionCheerFirst = 127;
constexpr tAIAnimID kAnimTrainerIdle = 145;

}  // namespace

uint32_t cFECharacterAnim::mapAIDToGAD(tAIAnimID a) const {
    if (AIAnimEventMap == nullptr) {
        return kNoGameAnim;
    }
    // Until SetAnimFilter is called the filter is -1, which the cast passes on as 0xFFFFFFFF.
    return AIAnimEventMap->mapAIDToGAD(a, static_cast<uint32_t>(mAnimFilter));
}

void cFECharacterAnim::updateRule(cAnimSequencer* layer, cAnimSequence* seq, float dt) {
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(seq->m_id);
    if (attrs == nullptr) {
        return;
    }
    switch (attrs->updateRule) {
        case kUpdateFwd:
        case kUpdateHoldLast:
        case kUpdateCycle: {
            // dt counts frames, so a dt of 1.0 advances the sequence by about 0.0167 seconds.
            const float step = dt * kFrameSeconds;
            seq->updateSubAnim(0, step);
            if (seq->updateWeight(step) == 1) {
                layer->expire(seq);
            }
            break;
        }
        default:
            break;
    }
}

cFECharacterAnim::tFollowUp cFECharacterAnim::FrontEndIntoIdle(tAIAnimID ending, int32_t category,
                                                               uint32_t (*random)()) {
    if (category != kSelectionCategory) {
        // The random numbers are drawn separately: the first gives a one in four chance, the
        // second picks among 120 to 123. Draws of 4 and 6 give 4 & 3 = 0 and 6 & 3 = 2, so
        // animation 122 follows.
        if (ending == kAnimIdleLoop && (random() & 3u) == 0u) {
            return {static_cast<tAIAnimID>(kAnimIdleVariationFirst + (random() & 3u)),
                    kFE3DIdleVariation};
        }
        return {kAnimIdleLoop, kFE3DIdle};
    }
    if (ending == kAnimSelectionIdle) {
        return {static_cast<tAIAnimID>(kAnimSelectionCheerFirst + (random() & 3u)), 10};
    }
    return {kAnimSelectionIdle, 9};
}

void cFECharacterAnim::expireRule(cAnimSequencer* layer, cAnimSequence* seq) {
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(seq->m_id);
    const int index = layerIndex(layer);
    if (attrs == nullptr || index < 0) {
        return;
    }
    const tAIAnimID ending = seq->m_id;
    tAIAnimID next = kAIAnimNone;
    switch (attrs->expireRule) {
        case kFEExpireNop:
            layer->expire(seq);
            break;
        case kFEExpireIntoIdle:
            if (mControl != nullptr) {
                mControl->SetAnimationType(kFE3DIdle);
            }
            // An ending id in neither range leaves next at kAIAnimNone, and that is what the
            // layer's entry then holds.
            if (ending >= 144 && ending <= 182) {
                next = playInto(layer, seq, kAnimTrainerIdle);
            } else if (ending >= 99 && ending <= 113) {
                next = playInto(layer, seq, kAnimIdleLoop);
            }
            break;
        case kFEExpireFrontEndIntoIdle: {
            const tFollowUp follow = FrontEndIntoIdle(ending, attrs->category, &VKrand);
            if (mControl != nullptr) {
                mControl->SetAnimationType(static_cast<eFE_3D_Animation>(follow.mode));
            }
            next = playBlendIn(layer, seq, follow.animation, -1.0f);
            break;
        }
        case kFEExpireEndOfSelection:
            if (mControl != nullptr) {
                mControl->EndAnimationType(ending);
            }
            // Returning here skips the write to m_current, so the layer keeps its entry.
            return;
        default:
            return;
    }
    m_current[index] = next;
}
