/*
 * Runs a character's animation layers: it starts clips, cross-fades them, advances them, reacts to
 * their ends and hands the result to the model. play resolves a logical animation to a loaded clip
 * and a layer, and onInput builds the sequence and fades the older ones out. updateAnimation and
 * expireAnimation walk the layers and leave the decisions to updateRule and expireRule, which call
 * back into play for follow-ups. m_current holds each layer's logical id and is what keeps a
 * repeated request from restarting a clip. setupAnimation reads the layers without changing them.
 */
#include "characters/anim/RiderAnimBase.h"

#include <vector>

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "characters/anim/adf_format.h"
#include "characters/anim/anim_game_event.h"
#include "characters/model/AnimModel.h"

namespace {

constexpr int kMaxBlendFrames = 64;
constexpr int kEndedBatch = 35;
constexpr uint64_t kEndBit = uint64_t{1} << cRiderAnimBase::kEndTrigger;

// Compares exactly, without tolerance: the slightest difference makes two poses distinct.
bool SamePose(const tPose& a, const tPose& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.position.w == b.position.w &&
           a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y &&
           a.rotation.z == b.rotation.z && a.rotation.w == b.rotation.w;
}

// Compares addresses only and never reads through `seq`, so it can be asked about a sequence that
// has since been freed.
bool Holds(const cAnimSequencer& layer, const cAnimSequence* seq) {
    for (const cAnimSequence* s = layer.m_head; s != nullptr; s = s->m_next) {
        if (s == seq) {
            return true;
        }
    }
    return false;
}

}  // namespace

cAIAnimEventMap* cRiderAnimBase::AIAnimEventMap = nullptr;

void cRiderAnimBase::initAIAnimEventMap() {
    // Deleting null does nothing, so this serves the first set-up as well as a rebuild.
    delete AIAnimEventMap;
    AIAnimEventMap = new cAIAnimEventMap;
    AIAnimEventMap->initMaps();
}

cRiderAnimBase::cRiderAnimBase() : m_layers(new cAnimSequencer[kLayers]) {
    for (int i = 0; i < kLayers; ++i) {
        // init empties the lists before reset walks them with expireAll.
        m_layers[i].init();
    }
    reset();
}

cRiderAnimBase::~cRiderAnimBase() {
    for (int i = 0; i < kLayers; ++i) {
        m_layers[i].expireAll();
    }
}

void cRiderAnimBase::reset() {
    for (int i = 0; i < kLayers; ++i) {
        m_layers[i].expireAll();
        m_current[i] = kAIAnimNone;
    }
    // These values are copied into each sequence as it starts, so later changes to them do not
    // reach sequences already playing.
    m_mirror = false;
    m_timeScale = 1.0f;
    m_blendTimeScale = 1.0f;
    m_pose = tPose::Identity;
    m_boneMask = ~uint64_t{0};
}

void cRiderAnimBase::setBlendTimeScale(float s) {
    // Switching blending off leaves only the newest sequence of each layer: a list A, B, C shrinks
    // to A. This happens only on the change from non-zero to zero.
    if (s == 0.0f && m_blendTimeScale != 0.0f) {
        for (int i = 0; i < kLayers; ++i) {
            cAnimSequencer& layer = m_layers[i];
            while (layer.m_head != nullptr && layer.m_head->m_next != nullptr) {
                layer.expire(layer.m_head->m_next);
            }
        }
    }
    m_blendTimeScale = s;
}

int cRiderAnimBase::layerIndex(const cAnimSequencer* layer) const {
    for (int i = 0; i < kLayers; ++i) {
        if (&m_layers[i] == layer) {
            return i;
        }
    }
    return -1;
}

tAIAnimID cRiderAnimBase::play(tAIAnimID a, bool restart, float blendTime) {
    const uint32_t gad = mapAIDToGAD(a);
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(a);
    // The checks run before anything is touched, so a request that cannot be played leaves the
    // layer and its current id unchanged.
    if (gad >= static_cast<uint32_t>(cGameAnimMap::kGameAnimCount) || attrs == nullptr ||
        cGameAnimMap::TheGameAnimMap == nullptr) {
        return kAIAnimNone;
    }
    const tAnimID clip = cGameAnimMap::TheGameAnimMap->m_anim[gad];
    // A clip whose bank is not loaded has nothing to play.
    if (cAnimDataBase::TheAnimDataBase == nullptr ||
        cAnimDataBase::TheAnimDataBase->sourceOf(clip) == nullptr) {
        return kAIAnimNone;
    }
    const int L = attrs->layer;
    if (L < 0 || L >= kLayers) {
        return kAIAnimNone;
    }
    // Lets callers request the same animation every frame without starting it over; only `restart`
    // gets past this.
    if (!restart && m_current[L] == a) {
        return a;
    }
    // Negative means "use the attribute's time". Zero is a real value and asks for a hard cut.
    if (blendTime < 0.0f) {
        blendTime = attrs->blendTime;
    }
    m_current[L] = onInput(&m_layers[L], a, clip, restart, blendTime, kSequencerPriority[L]);
    return m_current[L];
}

tAIAnimID cRiderAnimBase::onInput(cAnimSequencer* layer, tAIAnimID a, tAnimID clip, bool restart,
                                  float blendTime, int priority) {
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(a);
    if (attrs == nullptr) {
        return kAIAnimNone;
    }
    // A scale of 0 turns every blend into a cut: 0.5 * 0 = 0. The cut frees all sequences of the
    // layer, including one whose end led to this call, so callers must not use old pointers
    // afterwards.
    const float b = blendTime * m_blendTimeScale;
    if (b == 0.0f) {
        layer->expireAll();
    }
    cAnimSequence* seq = nullptr;
    if (attrs->updateRule == kUpdateCycle) {
        seq = layer->playAndLoop(a, clip, 0.0f);
    } else {
        seq = layer->playAndHold(a, clip, 0.0f);
        // The end trigger is what later brings a sequence to expireRule. Looping clips get none,
        // and neither does a hold-last clip whose expire rule is kExpireNop, so that one stays
        // until something replaces it.
        if (seq != nullptr &&
            (attrs->updateRule == kUpdateFwd || attrs->expireRule != kExpireNop)) {
            seq->addEndTrigger(kEndTrigger);
        }
    }
    if (seq == nullptr) {
        return kAIAnimNone;
    }
    seq->m_mirror = m_mirror;
    seq->m_pose = m_pose;
    seq->m_boneMask = m_boneMask;
    seq->m_timeScale = m_timeScale;
    seq->m_weight = 1.0f;
    seq->m_targetWeight = 1.0f;
    seq->m_fadeOutTime = m_blendTimeScale * attrs->fadeOutTime;
    seq->m_priority = priority;

    // Relies on the database that play has already checked; a direct caller has to make sure it
    // exists.
    if (const cAdfDataSource* source = cAnimDataBase::TheAnimDataBase->sourceOf(clip)) {
        const int entry = AnimIDEntry(clip);
        const int triggers = source->entry(entry).triggerCount;
        // Bit 63 is the end trigger: a clip's own triggers stay below it.
        for (int k = 0; k < triggers && k < kEndTrigger; ++k) {
            // Trigger positions are stored as frame numbers and are turned into seconds here. The
            // index k becomes the trigger's bit.
            seq->addTrigger(
                static_cast<float>(source->triggerFrame(entry, k)) * (1.0f / adf::kFramesPerSecond),
                k);
        }
    }

    // Alone on the layer, the sequence has nothing to blend with, so it uses its own fade-in time
    // rather than the blend time. A fade-in of 0 leaves it at full weight at once.
    if (layer->m_count == 1) {
        const float f = m_blendTimeScale * attrs->fadeInTime;
        if (f != 0.0f) {
            seq->m_weight = 0.0f;
            seq->m_targetWeight = 0.0f;
            seq->fadeWeight(1.0f, f);
        }
        return a;
    }
    if (b == 0.0f) {
        return a;
    }
    cAnimSequence* match = nullptr;
    for (cAnimSequence* older = seq->m_next; older != nullptr; older = older->m_next) {
        // A clip that is fading out must not reach its expire rule, or that rule would start a
        // follow-up on top of the new clip.
        older->removeEndTrigger(kEndTrigger);
        older->fadeOutAndExpire(b);
        if (older->m_sub[0].anim == clip && older->m_id == a && older->m_boneMask == m_boneMask &&
            older->m_mirror == m_mirror && SamePose(older->m_pose, m_pose)) {
            // The walk goes from newer to older, so the oldest match is the one kept.
            match = older;
        }
    }
    // The same clip is still fading out, as when A gives way to B and is requested again soon
    // after. The new sequence continues from the old one's time and weight, so the motion does not
    // jump back to its start.
    if (match != nullptr && !restart) {
        for (int j = 0; j < cAnimSequence::kSubAnimCount; ++j) {
            const tSubAnim& sub = match->m_sub[j];
            if (!sub.active) {
                continue;
            }
            seq->setSubAnim(j, sub.anim);
            seq->setSubAnimTime(j, sub.time);
            seq->setSubAnimWeight(j, sub.weight);
        }
        seq->m_weight = match->m_weight;
        seq->m_targetWeight = match->m_weight;
        if (seq->m_weight < 1.0f) {
            // Only the missing part of the weight is faded, in proportion: from weight 0.75 with b
            // = 0.4 the fade takes 0.4 * 0.25 = 0.1.
            seq->fadeWeight(1.0f, b * (1.0f - seq->m_weight));
        }
        layer->expire(match);
        return a;
    }
    seq->m_weight = 0.0f;
    seq->m_targetWeight = 0.0f;
    seq->fadeWeight(1.0f, b);
    return a;
}

tAIAnimID cRiderAnimBase::playInto(cAnimSequencer* layer, cAnimSequence* old, tAIAnimID a) {
    // Read first, because expire frees `old`.
    const float weight = old->m_weight;
    const float target = old->m_targetWeight;
    const float fade = old->m_fadeTime;
    layer->expire(old);
    play(a, false, -1.0f);
    if (cAnimSequence* newest = layer->m_head) {
        // Overrides the fade that play set up, so the follow-up appears at the weight the ended
        // clip had. If that clip was still fading, the fade goes on towards the same target.
        newest->m_weight = weight;
        newest->m_targetWeight = weight;
        if (fade != 0.0f) {
            newest->fadeWeight(target, fade);
        }
    }
    return a;
}

tAIAnimID cRiderAnimBase::playBlendIn(cAnimSequencer* /*layer*/, cAnimSequence* old, tAIAnimID a,
                                      float blendTime) {
    // Takes the end mark out of m_firedMask, the mask expireAnimation tests, so this end is not
    // handled again next time. It has to come before play, which may free `old` when the blend
    // time is 0.
    if ((old->m_firedMask & kEndBit) != 0) {
        old->m_firedMask &= ~kEndBit;
        old->m_newMask |= kEndBit;
    }
    return play(a, false, blendTime);
}

void cRiderAnimBase::updateAnimation(float dt) {
    for (int i = 0; i < kLayers; ++i) {
        cAnimSequencer* layer = &m_layers[i];
        for (cAnimSequence* seq = layer->m_head; seq != nullptr;) {
            // Fetched before the rule runs, since updateRule may free `seq`.
            cAnimSequence* next = seq->m_next;
            updateRule(layer, seq, dt);
            seq = next;
        }
    }
}

void cRiderAnimBase::expireAnimation() {
    struct tEnded {
        cAnimSequencer* layer;
        cAnimSequence* seq;
    };
    // Ended sequences are collected first and handled afterwards, because the rules add and remove
    // list nodes. A follow-up started by one rule is therefore not examined in the same pass. The
    // vector is needed only from the 36th ended sequence on.
    tEnded batch[kEndedBatch];
    std::vector<tEnded> overflow;  // only past the usual batch
    int count = 0;
    for (int i = 0; i < kLayers; ++i) {
        for (cAnimSequence* seq = m_layers[i].m_head; seq != nullptr; seq = seq->m_next) {
            if ((seq->m_firedMask & kEndBit) == 0) {
                continue;
            }
            if (count < kEndedBatch) {
                batch[count++] = {&m_layers[i], seq};
            } else {
                overflow.push_back({&m_layers[i], seq});
            }
        }
    }
    const auto run = [this](const tEnded& ended) {
        // An earlier rule may have ended this sequence already (a blend of 0
        // empties its layer): only sequences still there and still ended go on.
        if (Holds(*ended.layer, ended.seq) && (ended.seq->m_firedMask & kEndBit) != 0) {
            expireRule(ended.layer, ended.seq);
        }
    };
    for (int k = 0; k < count; ++k) {
        run(batch[k]);
    }
    for (const tEnded& ended : overflow) {
        run(ended);
    }
}

void cRiderAnimBase::setupAnimation(cAnimModel* model, eCharacter character, uint64_t partMask) {
    if (model == nullptr) {
        return;
    }
    tAnimBlendFrame frames[kMaxBlendFrames];
    int count = 0;
    // The three layers share one buffer, each getting the room the earlier ones left: after 10
    // records from layer 0, layer 1 starts at index 10 with room for 54. Layer 2 is left out
    // because it feeds the facial pass below.
    for (int i : {0, 1, 3}) {
        count += m_layers[i].getAnimBlendFrames(frames + count, kMaxBlendFrames - count);
    }
    model->blend(count, frames, partMask);

    const tAnimGameEvent* event = AnimCurrentGameEvent();
    // The facial pass follows the body blend and needs a running event that allows it, plus a
    // character between kCharacterKit and kCharacterTavi.
    if (event != nullptr && event->facialAnimation && character >= kCharacterKit &&
        character <= kCharacterTavi) {
        tAnimBlendFrame facial[kMaxBlendFrames];
        const int n = m_layers[2].getAnimBlendFrames(facial, kMaxBlendFrames);
        if (n > 0) {
            model->applyFacialAnim(n, facial, character);
        }
    }
}

int cRiderAnimBase::getCurrentAnimCategory(int layer) const {
    // `layer` is used as an index directly and must be from 0 to kLayers - 1.
    const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(m_current[layer]);
    return attrs != nullptr ? attrs->category : 0;
}

float cRiderAnimBase::getCurrentAnimFramePercent(int layer) const {
    const cAnimSequence* seq = m_layers[layer].m_head;
    // Written as a negated comparison so that a NaN duration is turned away together with zero and
    // negative ones.
    if (seq == nullptr || !(seq->m_sub[0].duration > 0.0f)) {
        return 0.0f;
    }
    // A fraction, not a percentage: time 1.5 in a clip of 3 gives 0.5.
    return seq->m_sub[0].time / seq->m_sub[0].duration;
}

void cRiderAnimBase::setAnimPosition(float p) {
    if (cAnimSequence* seq = m_layers[3].m_head) {
        // The reverse of the fraction above, for layer 3's newest sequence: p = 0.25 with a
        // duration of 4 sets the time to 1.
        seq->setSubAnimTime(0, p * seq->m_sub[0].duration);
    }
}

void cRiderAnimBase::setAnimTimescale(float s) {
    if (cAnimSequence* seq = m_layers[3].m_head) {
        // Affects this one sequence; the next one started takes the controller's own m_timeScale
        // again.
        seq->m_timeScale = s;
    }
}
