/*
 * Draws particle emitters as batches of camera-facing quads when the deferred queue runs, and also
 * puts those emitters into the queue. The two cNGCGraphicsMan methods at the end create an
 * element, fill its header and copy the emitter into it; the element's Render later works the
 * particles out again from that copy. Both Render methods set up the pipe, load the view into the
 * shared batch buffer, pass it quads and end with a flush. The buffer is a single static object,
 * so two elements must not fill it at the same time.
 */
#include "render/ParticleElements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/files/ByteOrder.h"
#include "host/gx.h"
#include "render/RenderToggles.h"
#include "render/Shader.h"
#include "render/Viewport.h"
#include "render/cDynamicColourEmitter.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace {

// Four pairs of 4-byte floats, 32 bytes in all. The bit patterns go through big_put so that the
// high byte comes first whatever the host's own order: 1.0f is 0x3F800000 and is stored as 3F 80
// 00 00.
struct UVTable {
    alignas(32) std::array<uint8_t, 32> big{};
    UVTable() {
        const float pairs[8] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 8; ++i) {
            JX::Endian::big_put(big.data() + 4 * i, std::bit_cast<uint32_t>(pairs[i]), 4);
        }
    }
};

// A function-local static is built on the first call, so a caller running during another unit's
// static initialisation still gets a finished table. Its address then stays fixed, which matters
// because GX is handed a pointer to it.
const UVTable& UVs() {
    static const UVTable table;
    return table;
}

// Built during static initialisation, as the queue expects it ready.
[[maybe_unused]] const UVTable& kUVsAtStart = UVs();

// Truncates rather than rounds: 254.9 gives 254. The negated comparison also sends NaN to 0, since
// converting NaN to an integer would be undefined.
uint32_t QuadColourByte(float component) {
    if (!(component > 0.0f)) {
        return 0;
    }
    return component >= 255.0f ? 255u : static_cast<uint32_t>(component);
}

// Red, green, blue, alpha bytes, high byte first.
uint32_t PackQuadColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Arguments must already lie in 0 to 255, or they would spill into the neighbouring byte. 255,
    // 128, 0, 64 pack to 0xFF800040.
    return r << 24 | g << 16 | b << 8 | a;
}

// The camera frame of the element's view and the near distance of its
// viewport, taken once per element, and the quads waiting to be sent.
// Quads go out in batches under one GXBegin: each begin costs the pipe a
// state snapshot, which per particle would cost more than the particles.
struct ParticleCamera {
    // 256 quads make 1024 vertices. GXBegin takes a 16-bit vertex count, so this must stay below
    // 16384.
    static constexpr int kBatchQuads = 256;

    // The rows of the view matrix. Right and up are directions and leave out the translation;
    // depth keeps it as a fourth value because a distance needs it.
    float right[3];
    float up[3];
    float depth[4];
    float nearDistance;
    float sizeLimit;

    struct Corner {
        float x, y, z;
        uint32_t colour;
    };
    Corner corners[4 * kBatchQuads];
    int pending = 0;

    // False when the element's view or viewport is not in the caches.
    bool Load(const tDeferredElement& element, float limit) {
        // Both indices are checked before either cache is read. On false the fields still hold the
        // previous element's camera, so the caller must not draw.
        if (element.mViewIdx >= gViewMan.Count() || element.mViewportIdx >= gViewportMan.Count()) {
            return false;
        }
        const float* view = gViewMan.View(element.mViewIdx);
        for (int c = 0; c < 3; ++c) {
            right[c] = view[c];
            up[c] = view[4 + c];
        }
        for (int c = 0; c < 4; ++c) {
            depth[c] = view[8 + c];
        }
        nearDistance = gViewportMan.Entry(element.mViewportIdx).projection[2];
        sizeLimit = limit;
        return true;
    }

    // One camera-facing quad; nothing at or behind the near distance. The
    // corners are bottom left, bottom right, top right, top left as the
    // camera sees them, texture indices 0 to 3.
    void Quad(const t4Vector& p, float size, uint32_t colour) {
        // The camera looks down its negative z axis, so the sign is turned to make d positive in
        // front of it. The negated test below also drops a NaN distance.
        const float d = -(depth[0] * p.x + depth[1] * p.y + depth[2] * p.z + depth[3]);
        if (!(d > nearDistance)) {
            return;
        }
        const float scale = cRenderToggles::m_ParticleSizeScale;
        // Keeps near particles from covering the screen. With scale 1, limit 64 and d = 2, a size
        // of 200 gives 100 and is cut to 2 * 64 / 1 = 128, while a size of 100 gives 50 and stays.
        if (size / d * scale > sizeLimit) {
            size = d * sizeLimit / scale;
        }
        float d1[3];
        float d2[3];
        for (int c = 0; c < 3; ++c) {
            // d1 points from the centre to the top right corner and d2 to the bottom right one;
            // their negatives give the other two. Size is therefore half the quad's side when
            // right and up have unit length.
            d1[c] = (right[c] + up[c]) * size;
            d2[c] = (right[c] - up[c]) * size;
        }
        // Room is made before writing, so the 257th quad sends the first 256. A batch that is
        // merely full keeps waiting.
        if (pending == kBatchQuads) {
            Flush();
        }
        Corner* out = corners + 4 * pending;
        out[0] = {p.x - d1[0], p.y - d1[1], p.z - d1[2], colour};
        out[1] = {p.x + d2[0], p.y + d2[1], p.z + d2[2], colour};
        out[2] = {p.x + d1[0], p.y + d1[1], p.z + d1[2], colour};
        out[3] = {p.x - d2[0], p.y - d2[1], p.z - d2[2], colour};
        ++pending;
    }

    // Sends the waiting quads and empties the buffer. The vertices written must match the count
    // given to GXBegin exactly, or the pipe would read later commands as vertex data.
    void Flush() {
        if (pending == 0) {
            return;
        }
        GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * pending));
        for (int i = 0; i < 4 * pending; ++i) {
            const Corner& c = corners[i];
            GXPosition3f32(c.x, c.y, c.z);
            GXColor1u32(c.colour);
            // Vertices lie four to a quad, so the low two bits are the corner number: vertex 6 is
            // corner 2, top right, with texture coordinates (1, 0).
            GXTexCoord1x8(static_cast<uint8_t>(i & 3));
        }
        GXEnd();
        pending = 0;
    }
};

// The queue runs its elements one at a time on the main thread: one batch
// buffer serves them all, off the stack.
ParticleCamera& SharedCamera() {
    static ParticleCamera camera{};
    // Starting from zero discards quads that an earlier element may have left unsent.
    camera.pending = 0;
    return camera;
}

// What both elements set before their quads.
void ParticleSetup(tDeferredElement& element) {
    // The qualified name calls the base version directly. A plain virtual call would land in the
    // element's own Render, which calls this function, and never end.
    element.tDeferredElement::Render();
    gShaderMan.LoadShader(cShaderMan::kCLRTEX, false);
    tDeferredElement::SetVertexDesc(kParticleVertexLayout);
    gDeferMan.PerVertexColorModeSet(2);
    // The stride of 8 is one pair of floats; the vertices themselves carry just a one-byte index
    // into this array.
    tDeferredElement::SetArray(GX_VA_TEX0, UVs().big.data(), 8);
}

// Growth is spread over the life and is complete when age reaches it, so life must not be zero.
// Base 2, draw 0.5, range 1, growth 4, age 5 and life 10 give 2 + 0.5 + 2 = 4.5.
float ParticleSizeAt(const tParticleEmitter& e, float draw, float age, float life) {
    return e.sizeBase + draw * e.sizeRange + age * e.sizeGrowth / life;
}

// One quad for each living particle. The age test comes first because a dead particle needs no
// further work and, for ages from zero up, it leaves a positive life for the division in
// ParticleSizeAt.
void PlainWalk(const tParticleEmitter& e, ParticleCamera& camera) {
    WalkParticleSlots(e, [&](int32_t, float age, const tParticleSample& s) {
        if (age >= s.life) {
            return;
        }
        const t4Vector c = s.colour + e.colourRate * age;
        camera.Quad(ParticlePosition(s.spawn, s.velocity, e.terminalVelocity, age),
                    ParticleSizeAt(e, s.sizeDraw, age, s.life),
                    PackQuadColour(QuadColourByte(c.x), QuadColourByte(c.y), QuadColourByte(c.z),
                                   QuadColourByte(c.w)));
    });
}

// Each particle is drawn at its age and B earlier ages, fading; a particle
// just past its life still shows the samples that were alive.
void BlurredWalk(const tParticleEmitter& e, ParticleCamera& camera) {
    WalkParticleSlots(e, [&](int32_t, float age, const tParticleSample& s) {
        // The age test of PlainWalk is missing on purpose of the trail, so a life of zero has to
        // be caught here before ParticleSizeAt divides by it.
        if (!(s.life > 0.0f)) {
            return;
        }
        const t4Vector c = s.colour + e.colourRate * age;
        const float size = ParticleSizeAt(e, s.sizeDraw, age, s.life);
        const uint32_t r = QuadColourByte(c.x);
        const uint32_t g = QuadColourByte(c.y);
        const uint32_t b = QuadColourByte(c.z);
        const uint32_t alpha = QuadColourByte(c.w);
        for (int32_t j = 0; j <= e.blurSamples; ++j) {
            const auto step = static_cast<float>(j);
            // With age 2.25, life 2 and step 0.5, the sample at 2.25 is skipped and those at 1.75
            // and 1.25 are drawn. Samples before birth are skipped too. Size and colour stay those
            // of the current age; position and alpha alone follow the sample.
            const float sampleAge = age - step * e.blurStep;
            if (!(sampleAge >= 0.0f) || !(sampleAge < s.life)) {
                continue;
            }
            // With a fade of 0.25, an alpha of 200 becomes 150 at the first earlier sample and 100
            // at the second. A factor below zero ends up as alpha 0.
            const float factor = 1.0f - step * e.blurFade;
            const auto fadedAlpha = QuadColourByte(static_cast<float>(alpha) * factor);
            camera.Quad(ParticlePosition(s.spawn, s.velocity, e.terminalVelocity, sampleAge), size,
                        PackQuadColour(r, g, b, fadedAlpha));
        }
    });
}

}  // namespace

const uint8_t* ParticleUVArray() {
    return UVs().big.data();
}

void DeclareParticleUVArray() {
    host::gx::DeclareMemory(ParticleUVArray(), UVs().big.size());
}

void tParticleElement::Render() {
    ParticleSetup(*this);
    ParticleCamera& camera = SharedCamera();
    if (!camera.Load(*this, kStaticParticleSizeLimit)) {
        return;
    }
    if (emitter.blurSamples >= 1) {
        BlurredWalk(emitter, camera);
    } else {
        PlainWalk(emitter, camera);
    }
    // Quad sends a batch when a further quad needs the room, so the last one, of up to 256 quads,
    // goes out here.
    camera.Flush();
}

// The ring pointers are copied, not what they point to, so the emitter's arrays must stay alive
// until the queue has run Render. A field added to the emitter has to be added here as well.
void tDynamicColourParticleElement::CopyFrom(const cDynamicColourEmitter& source) {
    duration = source.duration;
    texture = source.texture;
    blendMode = source.blendMode;
    textureFrames = source.textureFrames;
    textureFrame = source.textureFrame;
    textureFrameRate = source.textureFrameRate;
    emitter = source.emitter;
    frameTime = source.frameTime;
    isSetUp = source.isSetUp;
    isActive = source.isActive;
    numSlots = source.numSlots;
    slot = source.slot;
    bounds = source.bounds;
    slotPositions = source.slotPositions;
    slotFrames = source.slotFrames;
    lastPosition = source.lastPosition;
    lastDirection = source.lastDirection;
    lastColour = source.lastColour;
    liveSlots = source.liveSlots;
    drawState = source.drawState;
    useAlphaThreshold = source.useAlphaThreshold;
    slotColours = source.slotColours;
}

// The ring from the newest slot back in time. Each emitting slot's
// particles draw a chain of values from the slot's seed; a slot that did
// not emit, or a particle that is dead, still takes its share of age so
// older slots keep theirs.
void tDynamicColourParticleElement::Render() {
    ParticleSetup(*this);
    ParticleCamera& camera = SharedCamera();
    // A positive numSlots is required before the division below, and both ring arrays are read for
    // the slots visited.
    if (numSlots <= 0 || slotPositions == nullptr || slotFrames == nullptr ||
        !emitter.isRunnable() || !camera.Load(*this, kDynamicParticleSizeLimit)) {
        return;
    }
    const tParticleEmitter& e = emitter;
    const int32_t perSlot = e.numParticles / numSlots;
    const float threshold =
        useAlphaThreshold != 0 ? cRenderToggles::m_ParticleAlphaThreshold : 0.0f;
    const bool pulses = e.pulseRate * e.pulseAmount != 0.0f;
    float age = 0.0f;
    int32_t k = slot;
    for (int32_t visited = 0; visited < numSlots; ++visited) {
        // Steps before reading, so the walk starts one past slot and ends on slot itself: with 4
        // slots and slot 2 the order is 3, 0, 1, 2, with age rising along the way.
        k = k + 1 >= numSlots ? 0 : k + 1;
        const t4Vector& frame = slotFrames[k];
        // The w value serves both as the emitted flag and as the random seed, so a seed of zero
        // means an empty slot.
        if (frame.w == 0.0f) {
            age += static_cast<float>(perSlot) * e.interval;
            continue;
        }
        const t3Vector& source = slotPositions[k];
        float chain = frame.w;
        float s[15];
        // The age step sits in the loop header so that the continue statements below still advance
        // it.
        for (int32_t particle = 0; particle < perSlot; ++particle, age += e.interval) {
            // Each draw depends on the one before, so adding, removing or reordering draws changes
            // the later values in the slot.
            s[1] = tParticleEmitter::nextRand(chain);
            const float life = e.lifeBase + s[1] * e.lifeRange;
            if (age >= life) {
                for (int skip = 0; skip < 8; ++skip) {
                    tParticleEmitter::nextRand(chain);
                }
                continue;
            }
            for (int n = 2; n <= 13; ++n) {
                s[n] = tParticleEmitter::nextRand(chain);
            }
            // The x and y offsets share draws 3 and 2, while z and w share 5 and 4. The slot's
            // position has no w, so that part comes from the emitter alone.
            const t4Vector spawn(
                source.x + e.origin.x + age * e.originStep.x + s[3] * e.extent[0].x +
                    s[2] * e.extent[1].x,
                source.y + e.origin.y + age * e.originStep.y + s[3] * e.extent[0].y +
                    s[2] * e.extent[1].y,
                source.z + e.origin.z + age * e.originStep.z + s[5] * e.extent[0].z +
                    s[4] * e.extent[1].z,
                e.origin.w + age * e.originStep.w + s[5] * e.extent[0].w + s[4] * e.extent[1].w);
            const t4Vector* range = e.velocityRange;
            // The slot's frame adds to x, y and z but not to w, where it holds the seed.
            const t4Vector velocity(
                frame.x + e.velocityBase.x + s[7] * range[0].x + s[6] * range[1].x +
                    s[8] * range[2].x,
                frame.y + e.velocityBase.y + s[7] * range[0].y + s[6] * range[1].y +
                    s[8] * range[2].y,
                frame.z + e.velocityBase.z + s[10] * range[0].z + s[9] * range[1].z +
                    s[11] * range[2].z,
                e.velocityBase.w + s[10] * range[0].w + s[9] * range[1].w + s[11] * range[2].w);
            const t4Vector colour = e.colourBase + e.colourRange[0] * s[13] +
                                    e.colourRange[1] * s[12] + e.colourRate * age;
            // With the threshold off this still drops particles whose alpha is zero or less,
            // before the size is worked out.
            if (!(colour.w > threshold)) {
                continue;
            }
            s[14] = tParticleEmitter::nextRand(chain);
            float size = e.sizeBase + s[14] * e.sizeRange + age * e.sizeGrowth / life;
            if (pulses) {
                // A triangle wave of period 2 that peaks at plus and minus half of pulseAmount. A
                // phase of 0.75 folds to 0.25 and adds a quarter of the amount; 1.25 becomes 0.25
                // with a negative sign and takes a quarter away.
                float x = std::fmod(s[14] * e.pulseRate * age, 2.0f);
                float sign = 1.0f;
                if (x > 1.0f) {
                    x -= 1.0f;
                    sign = -1.0f;
                }
                if (x > 0.5f) {
                    x = 1.0f - x;
                }
                size += sign * x * e.pulseAmount;
            }
            camera.Quad(ParticlePosition(spawn, velocity, e.terminalVelocity, age), size,
                        PackQuadColour(QuadColourByte(colour.x), QuadColourByte(colour.y),
                                       QuadColourByte(colour.z), QuadColourByte(colour.w)));
        }
    }
    camera.Flush();
}

// ---------------------------------------------------------------------------
// Queuing

void cNGCGraphicsMan::RenderParticleEmitter(const tParticleEmitter& emitter) {
    if (cRenderToggles::m_DisableStaticEmitters != 0) {
        return;
    }
    // The sort fields are changed before FillHeader and set to fixed values after queuing, not to
    // what they held before. The second pair of writes runs even when no element could be made.
    sDrawState& state = *CurrentDrawState();
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, 0u);
    if (auto* element = tDeferredElement::New<tParticleElement>(); element != nullptr) {
        gDeferMan.FillHeader(*element, cShaderMan::kCLRTEX, -1);
        // Copied by value, so the caller may change its emitter once this returns.
        element->emitter = emitter;
        gDeferMan.Queue(*element);
    }
    DS_SET(state, 1, ASORT, 1u);
    DS_SET(state, 2, ALPHASORTKEY, 0u);
}

void cNGCGraphicsMan::RenderDynamicParticleEmitter(const cDynamicColourEmitter* emitter) {
    if (cRenderToggles::m_DisableDynamicColourEmitters != 0 || emitter == nullptr) {
        return;
    }
    auto* element = tDeferredElement::New<tDynamicColourParticleElement>();
    // Without room for an element the emitter is simply not drawn this time.
    if (element == nullptr) {
        return;
    }
    gDeferMan.FillHeader(*element, cShaderMan::kCLRTEX, -1);
    element->CopyFrom(*emitter);
    gDeferMan.Queue(*element);
}
