#pragma once

// The four-layer animation controller every character owns. Game code asks
// it to play logical animations; it starts sequences on the animation's
// layer with the right fades, advances and ends them through the rules its
// subclass supplies, and each frame hands the layers' blend frames to the
// character's model.

#include <cstdint>
#include <memory>

#include "characters/anim/AIAnimEventMap.h"
#include "characters/anim/AnimID.h"
#include "characters/anim/AnimSequencer.h"
#include "core/math/Pose.h"
#include "gamedata/characters/CharacterTypes.h"

class cAnimModel;

// The controller's playback state, copied into every sequence it starts.
// Besides reset, only the reset control's placement of a character writes
// it (mirror off, a new pose).
class cRiderAnimState {
public:
    static constexpr int kLayers = 4;

    tAIAnimID m_current[kLayers] = {kAIAnimNone, kAIAnimNone, kAIAnimNone, kAIAnimNone};
    bool m_mirror = false;
    float m_timeScale = 1.0f;
    uint64_t m_boneMask = ~uint64_t{0};
    tPose m_pose = tPose::Identity;
    float m_blendTimeScale = 1.0f;
};

class cRiderAnimBase : public cRiderAnimState {
public:
    // The sequence priority of each layer: layer 0 blends over the others.
    static constexpr int kSequencerPriority[kLayers] = {3, 2, 1, 0};
    // The end trigger of non-looping clips, which hands them to expireRule.
    static constexpr int kEndTrigger = 63;

    cRiderAnimBase();
    virtual ~cRiderAnimBase();
    cRiderAnimBase(const cRiderAnimBase&) = delete;
    cRiderAnimBase& operator=(const cRiderAnimBase&) = delete;

    // Builds the shared variant map; once, at start-up.
    static void initAIAnimEventMap();
    static cAIAnimEventMap* AIAnimEventMap;

    // Empties every layer and restores the default playback state.
    void reset();
    // A scale of 0 coming from a non-zero one keeps only each layer's newest
    // sequence.
    void setBlendTimeScale(float s);

    // Starts a logical animation on its layer; a negative blend time takes
    // the animation's own. Without restart, an animation already current on
    // its layer goes on untouched. kAIAnimNone (nothing played) when the
    // animation has no game animation for this character or its clip is not
    // loaded.
    tAIAnimID play(tAIAnimID a, bool restart, float blendTime);
    tAIAnimID onInput(cAnimSequencer* layer, tAIAnimID a, tAnimID clip, bool restart,
                      float blendTime, int priority);
    // Follow-ups for the expire rules: playInto hands the old sequence's
    // weight and fade to the new one; playBlendIn blends in after marking
    // the old sequence's end as handled.
    tAIAnimID playInto(cAnimSequencer* layer, cAnimSequence* old, tAIAnimID a);
    tAIAnimID playBlendIn(cAnimSequencer* layer, cAnimSequence* old, tAIAnimID a, float blendTime);

    // dt in 60 Hz frames.
    void updateAnimation(float dt);
    // Hands every sequence whose end trigger fired to expireRule.
    void expireAnimation();
    void setupAnimation(cAnimModel* model, eCharacter character, uint64_t partMask);

    tAIAnimID getCurrentAnimID(int layer) const { return m_current[layer]; }
    int getCurrentAnimCategory(int layer) const;
    cAnimSequence* getCurrentAnimSequence(int layer) const { return m_layers[layer].m_head; }
    // 0 for an empty layer or a clip without length.
    float getCurrentAnimFramePercent(int layer) const;
    void setAnimPosition(float p);
    void setAnimTimescale(float s);

    cAnimSequencer* layer(int index) const { return &m_layers[index]; }
    // The index of a layer of this controller, -1 for any other.
    int layerIndex(const cAnimSequencer* layer) const;

    virtual void updateRule(cAnimSequencer* layer, cAnimSequence* seq, float dt) = 0;
    virtual void expireRule(cAnimSequencer* layer, cAnimSequence* seq) = 0;
    virtual uint32_t mapAIDToGAD(tAIAnimID a) const = 0;

protected:
    std::unique_ptr<cAnimSequencer[]> m_layers;
};
