#pragma once

// Emitters attached to things that move. Once per 1/60 s the emitter
// records where its source was, the extra velocity it had and whether it
// emitted, into a ring of frame slots covering the emission window; each
// slot's particles are regenerated from a seed stored in the slot, so a
// moving source leaves a trail of particles born where it was.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/tParticleEmitter.h"

class cVkReplayFrame;

class cBaseClass_DynamicEmitter : public cBaseClassEmitter {
public:
    // The size of the replay record.
    static constexpr uint32_t kReplayRecordBytes = 16;
    // One ring slot per 1/60 s of scaled time.
    static constexpr float kSlotTime = 1.0f / 60.0f;

    cBaseClass_DynamicEmitter();
    ~cBaseClass_DynamicEmitter() override;
    cBaseClass_DynamicEmitter(const cBaseClass_DynamicEmitter&) = delete;
    cBaseClass_DynamicEmitter& operator=(const cBaseClass_DynamicEmitter&) = delete;

    // Frees the ring; a full purge also forgets the set-up.
    virtual void purge(bool full);
    virtual void reset();
    // A negative seed draws new particles; the emitter's own seed 0
    // rebuilds the same ones. A window with no slot leaves the emitter
    // without a ring, so it neither updates nor draws.
    virtual void setupEmitter(const tParticleData* data, float seed);
    // False (and no ring) when the memory cannot be had.
    virtual bool Allocate();
    virtual void writeToReplayFrame(cVkReplayFrame* frame);
    virtual void readFromReplayFrame(cVkReplayFrame* frame);

    // Null position or velocity keeps the last one. Does nothing before the
    // ring exists.
    void updateBASE(const t4Vector* position, const t4Vector* direction, bool emit, float seconds);

    // The 16-byte replay record, big-endian, and its reading back.
    void WriteReplayRecord(uint8_t out[kReplayRecordBytes]) const;
    void ReadReplayRecord(const uint8_t in[kReplayRecordBytes]);

    bool HasRing() const { return numSlots > 0 && slotPositions != nullptr; }

    int32_t textureFrames = 0;
    float textureFrame = 0.0f;
    float textureFrameRate = 0.0f;
    tParticleEmitter emitter{};
    float frameTime = 0.0f;
    uint8_t isSetUp = 0;
    uint8_t isActive = 1;
    int32_t numSlots = -1;
    int32_t slot = 0;
    tBoundBox bounds;
    t3Vector* slotPositions = nullptr;
    t4Vector* slotFrames = nullptr;  // extra velocity; w the slot's seed, 0 when it did not emit
    t4Vector lastPosition{0, 0, 0, 0};
    t4Vector lastDirection{0, 0, 0, 0};
    t4Vector lastColour{0, 0, 0, 0};
    int32_t liveSlots = 0;
    sDrawState drawState;
};

class cDynamicColourEmitter : public cBaseClass_DynamicEmitter {
public:
    cDynamicColourEmitter() = default;
    ~cDynamicColourEmitter() override;

    void purge(bool full) override;
    void reset() override;
    bool Allocate() override;

    // Null position, velocity or colour keeps the last one. Owners stop an
    // effect by updating with emit false until liveSlots is 0.
    void update(const t4Vector* position, const t4Vector* direction, const t4Vector* colour,
                bool emit, float seconds);
    // Queues the emitter on `layer` with its own draw state; `animate` takes
    // the texture from the effect slots by the current frame.
    void render(eGMDrawLayer layer, bool animate);

    uint8_t unused = 0;
    uint8_t useAlphaThreshold = 0;
    uint8_t (*slotColours)[4] = nullptr;
};
