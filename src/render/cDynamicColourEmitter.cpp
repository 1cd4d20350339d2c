/*
 * Keeps a ring of past emitter positions, directions and colours, from which the graphics manager
 * draws the particles. setupEmitter sizes the ring from the particle data, at 60 slots per second,
 * and allocates it only when the size changes. Each update writes the current slot and, on a tick,
 * steps to the next lower one; a slot whose frame has w above zero counts as live. render draws
 * nothing while liveSlots is zero. Replay records carry the timing and the slot, not the contents
 * of the ring.
 */
#include "render/cDynamicColourEmitter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "core/files/ByteOrder.h"
#include "core/hash/Random.h"
#include "render/cStaticEmitter.h"
#include "render/ngc_graphics_man.h"
#include "world/cObjNode.h"

namespace {

// A window of more than an hour of slots is not an effect but a broken
// record; its ring alone would take megabytes.
constexpr double kMostSlots = 60.0 * 60.0 * 60.0;

uint8_t SlotColourByte(float component) {
    const float scaled = component * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(scaled);
}

t4Matrix IdentityPlacement() {
    t4Matrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
    return m;
}

// The ring length for a window, or -1 when the window holds no slot.
int32_t SlotsForWindow(float window) {
    // Rounds up, so a window of 0.51 seconds (30.6 slots) gets 31. The negated test below also
    // rejects NaN, and both limits are checked before the cast, which is undefined for values out
    // of range.
    const float slots = std::ceil(60.0f * window);
    if (!(slots >= 1.0f) || static_cast<double>(slots) > kMostSlots) {
        return -1;
    }
    return static_cast<int32_t>(slots);
}

}  // namespace

// ---------------------------------------------------------------------------
// The base

cBaseClass_DynamicEmitter::cBaseClass_DynamicEmitter() {
    emitter.randomize();
}

cBaseClass_DynamicEmitter::~cBaseClass_DynamicEmitter() {
    cBaseClass_DynamicEmitter::purge(true);
}

void cBaseClass_DynamicEmitter::purge(bool full) {
    delete[] slotPositions;
    delete[] slotFrames;
    slotPositions = nullptr;
    slotFrames = nullptr;
    // A partial purge keeps numSlots, because setupEmitter has already stored the new length there
    // for Allocate. A full one sets -1, so the next setup with a usable window sees a change of
    // size and allocates again.
    if (full) {
        numSlots = -1;
        isSetUp = 0;
    }
}

bool cBaseClass_DynamicEmitter::Allocate() {
    if (numSlots <= 0) {
        return false;
    }
    const auto count = static_cast<size_t>(numSlots);
    // Overwrites the pointers without freeing them, so any old ring must be purged first.
    slotPositions = new (std::nothrow) t3Vector[count];
    slotFrames = new (std::nothrow) t4Vector[count];
    if (slotPositions == nullptr || slotFrames == nullptr) {
        std::fprintf(stderr,
                     "particles: no memory for a ring of %d slots; the emitter stays stopped\n",
                     numSlots);
        // One array may have been allocated, and purge frees whichever exists.
        cBaseClass_DynamicEmitter::purge(true);
        return false;
    }
    return true;
}

void cBaseClass_DynamicEmitter::reset() {
    frameTime = 0.0f;
    slot = 0;
    liveSlots = 0;
    if (!HasRing()) {
        return;
    }
    for (int32_t i = 0; i < numSlots; ++i) {
        slotPositions[i] = t3Vector(0.0f, 0.0f, 0.0f);
        // A w of zero marks the slot as not live, which agrees with liveSlots = 0 above.
        slotFrames[i] = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void cBaseClass_DynamicEmitter::setupEmitter(const tParticleData* data, float seed) {
    const tParticleData& d = *data;
    const float maxLife = d.life + 0.5f * d.lifeVariation;
    textureFrames = d.textureFrames;
    textureFrameRate = d.textureFrameRate;
    textureFrame = 0.0f;
    if (textureFrames > 1) {
        textureFrame = (tParticleEmitter::RandomSeed() - 1.0f) * static_cast<float>(textureFrames);
    }
    texture = d.texture;
    blendMode = d.blendMode;
    // A timed emitter runs on until its last particle can have died: duration 1 with life 2 and
    // variation 1 gives 1 + 2.5 = 3.5. A negative duration is kept as it is.
    duration = d.duration >= 0.0f ? d.duration + maxLife : d.duration;

    // A timed emitter needs slots only for the time it emits, an untimed one for the longest
    // particle life. In that example the timed ring has 60 slots, while a negative duration would
    // give 150.
    const float window = d.duration >= 0.0f ? d.duration : maxLife;
    const int32_t slots = SlotsForWindow(window);
    // A window with no slot sets the emitter up with no particles, which
    // reports itself and stays stopped.
    const bool resized = slots != numSlots;
    numSlots = slots;

    lastPosition = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    lastDirection = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    lastColour = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);

    // Multiplied in 64 bits because the product may pass the 32-bit limit; a count that does not
    // fit, or a missing ring, becomes 0 particles.
    const int64_t particles = int64_t{d.particlesPerFrame} * int64_t{numSlots};
    const bool countFits =
        slots > 0 && particles >= 1 && particles <= std::numeric_limits<int32_t>::max();
    emitter.init(countFits ? static_cast<int32_t>(particles) : 0, d.blurSamples, window, d.blurStep,
                 t4Vector(d.terminalVelocity, 0.0f), d.timeScale);
    emitter.setupEmitter(IdentityPlacement(), &d, bounds, seed, true);

    if (resized) {
        purge(false);
        if (numSlots > 0) {
            Allocate();
        }
        reset();
    }
    isSetUp = 1;

    drawState = sDrawState::s_defaultDrawState;
    DS_SET(drawState, 1, ZWRITE, 1u);
    DS_SET(drawState, 1, ATEST, static_cast<uint32_t>(GM_ATEST_GREATER));
    DS_SET(drawState, 1, ATESTREF, 5u);
    DS_SET(drawState, 1, ASORT, 3u);
    DS_SET(drawState, 2, ALPHASORTKEY, 0u);
}

void cBaseClass_DynamicEmitter::updateBASE(const t4Vector* position, const t4Vector* direction,
                                           bool emit, float seconds) {
    if (isActive == 0 || !HasRing()) {
        return;
    }
    const float h = seconds * mTimeMult;
    if (!(h > 0.0f)) {
        return;
    }
    // At normal speed or faster each call that gets here writes a slot. Slower emitters wait for
    // frameTime to fill: at mTimeMult 0.5, steps of one kSlotTime tick on every second call.
    bool tick = mTimeMult >= 1.0f;
    frameTime += h;
    if (frameTime >= kSlotTime) {
        frameTime -= kSlotTime;
        tick = true;
        // Only one slot is written per call, so a long step drops the rest: three slot times leave
        // two after the subtraction, and then zero.
        if (frameTime >= kSlotTime) {
            frameTime = 0.0f;
        }
    }
    t4Vector& frame = slotFrames[slot];
    if (tick) {
        // The slot still holds its oldest frame here. liveSlots changes only when the slot goes
        // from live to dead or back, so this must run before w is overwritten below.
        if (frame.w > 0.0f && !emit) {
            liveSlots -= 1;
        } else if (!(frame.w > 0.0f) && emit) {
            liveSlots += 1;
        }
    }
    // Kept even without a tick, so the next slot written gets the latest values; null repeats the
    // last ones.
    if (position != nullptr) {
        lastPosition = *position;
    }
    if (direction != nullptr) {
        lastDirection = *direction;
    }
    if (!tick) {
        return;
    }
    slotPositions[slot] = t3Vector(lastPosition.x, lastPosition.y, lastPosition.z);
    frame = lastDirection;
    // Has to follow the copy of lastDirection, which also overwrites w.
    frame.w = emit ? tParticleEmitter::RandomSeed() : 0.0f;
    // The ring fills downwards, so the newest slot is the one just above `slot`; from 0 it wraps
    // to numSlots - 1.
    slot -= 1;
    if (slot < 0) {
        slot = numSlots - 1;
    }
    textureFrame = AdvanceTextureFrame(textureFrame, textureFrameRate, h, textureFrames);
}

void cBaseClass_DynamicEmitter::WriteReplayRecord(uint8_t out[kReplayRecordBytes]) const {
    std::memset(out, 0, kReplayRecordBytes);
    // Floats are stored as their bit patterns, so they come back exactly. Bytes 10 and 11 stay
    // zero from the memset, which keeps records repeatable.
    JX::Endian::big_put(out + 0, std::bit_cast<uint32_t>(duration), 4);
    JX::Endian::big_put(out + 4, std::bit_cast<uint32_t>(emitter.time), 4);
    out[8] = isActive;
    out[9] = isSetUp;
    JX::Endian::big_put(out + 12, static_cast<uint32_t>(slot), 4);
}

void cBaseClass_DynamicEmitter::ReadReplayRecord(const uint8_t in[kReplayRecordBytes]) {
    duration = std::bit_cast<float>(JX::Endian::big_get(in + 0, 4));
    emitter.time = std::bit_cast<float>(JX::Endian::big_get(in + 4, 4));
    isActive = in[8];
    isSetUp = in[9];
    const auto recorded = static_cast<int32_t>(JX::Endian::big_get(in + 12, 4));
    if (recorded >= 0 && recorded < numSlots) {
        slot = recorded;
    } else {
        // The ring is written at `slot`: a slot outside it would write past
        // the arrays.
        std::fprintf(
            stderr,
            "particles: a replay names ring slot %d of %d; the emitter restarts at slot 0\n",
            recorded, numSlots);
        slot = 0;
    }
}

void cBaseClass_DynamicEmitter::writeToReplayFrame(cVkReplayFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    uint8_t record[kReplayRecordBytes];
    WriteReplayRecord(record);
    frame->writeBytes(record, kReplayRecordBytes);
}

void cBaseClass_DynamicEmitter::readFromReplayFrame(cVkReplayFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    // Zeroed first, so bytes that readBytes leaves alone do not hold stack contents.
    uint8_t record[kReplayRecordBytes] = {};
    frame->readBytes(record, kReplayRecordBytes);
    ReadReplayRecord(record);
}

// ---------------------------------------------------------------------------
// The colour emitter

cDynamicColourEmitter::~cDynamicColourEmitter() {
    // Frees the colours here, since the base destructor that runs next knows only its own arrays.
    cDynamicColourEmitter::purge(false);
}

void cDynamicColourEmitter::purge(bool full) {
    delete[] slotColours;
    slotColours = nullptr;
    cBaseClass_DynamicEmitter::purge(full);
}

bool cDynamicColourEmitter::Allocate() {
    if (!cBaseClass_DynamicEmitter::Allocate()) {
        return false;
    }
    slotColours = new (std::nothrow) uint8_t[static_cast<size_t>(numSlots)][4];
    if (slotColours == nullptr) {
        std::fprintf(stderr,
                     "particles: no memory for a ring of %d slots; the emitter stays stopped\n",
                     numSlots);
        // Releases the base arrays as well, so the ring never stays without its colours.
        purge(true);
        return false;
    }
    return true;
}

void cDynamicColourEmitter::reset() {
    cBaseClass_DynamicEmitter::reset();
    if (slotColours == nullptr) {
        return;
    }
    for (int32_t i = 0; i < numSlots; ++i) {
        std::memset(slotColours[i], 0, 4);
    }
}

void cDynamicColourEmitter::update(const t4Vector* position, const t4Vector* direction,
                                   const t4Vector* colour, bool emit, float seconds) {
    if (!HasRing() || slotColours == nullptr) {
        return;
    }
    if (colour != nullptr) {
        lastColour = *colour;
    }
    // Written on each call, tick or not, and before updateBASE, which may step `slot`. With slot 5
    // the colour, position and direction all land in 5 before it moves to 4; the other order would
    // put the colour in the wrong slot.
    uint8_t* out = slotColours[slot];
    out[0] = SlotColourByte(lastColour.x);
    out[1] = SlotColourByte(lastColour.y);
    out[2] = SlotColourByte(lastColour.z);
    out[3] = SlotColourByte(lastColour.w);
    updateBASE(position, direction, emit, seconds);
}

void cDynamicColourEmitter::render(eGMDrawLayer layer, bool animate) {
    if (isActive == 0 || liveSlots == 0 || !HasRing()) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const int id = animate ? EffectFrameTexture(texture, textureFrame) : texture;
    if (id < 0) {
        return;
    }
    drawState.tex.fields[8] = static_cast<uint16_t>(id);
    DS_SET(drawState, 1, ABLEND, BlendForMode(blendMode));
    DS_SET(drawState, 2, LAYER, static_cast<uint32_t>(layer) & 31u);
    // The pushed entry is overwritten with this emitter's state, and the pop brings back the
    // caller's. Texture, blend and layer must be set in drawState before the copy.
    man.PushDrawState();
    *man.CurrentDrawState() = drawState;
    man.RenderDynamicParticleEmitter(this);
    man.PopDrawState();
}
