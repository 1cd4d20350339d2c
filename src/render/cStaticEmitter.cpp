#include "render/cStaticEmitter.h"

#include <cstdint>

#include "render/DrawState.h"
#include "render/ngc_graphics_man.h"

int EffectFrameTexture(int firstSlot, float frame) {
    const int64_t slot = int64_t{firstSlot} + static_cast<int64_t>(frame);
    if (slot < 0 || slot >= cNGCGraphicsMan::kEffectTextures) {
        return -1;
    }
    return TheGraphicsMan->getEffectTexMap(static_cast<int>(slot));
}

float AdvanceTextureFrame(float frame, float rate, float seconds, int32_t frames) {
    const float next = frame + rate * seconds;
    // NaN and a frame past the last both restart the animation.
    if (!(next >= 0.0f) || !(next < static_cast<float>(frames))) {
        return 0.0f;
    }
    return next;
}

void cStaticEmitter::update(float seconds) {
    if (duration == 0.0f || !emitter.isRunnable()) {
        return;
    }
    const float h = seconds * mTimeMult;
    if (!(h > 0.0f)) {
        return;
    }
    if (duration < 0.0f) {
        emitter.stepContinous(h);
    } else {
        emitter.step(h);
        duration -= h;
        if (duration < 0.0f) {
            duration = 0.0f;
        }
    }
    textureFrame = AdvanceTextureFrame(textureFrame, textureFrameRate, h, textureFrames);
    updated = 1;
}

void cStaticEmitter::render(const tBoundBox& box, const t4Vector& position) {
    bounds = box;
    emitter.origin = position;
    render();
}

void cStaticEmitter::render() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    if (updated == 0 || man.ClipBoundBox(bounds.min, bounds.max, man.GetNetMatrix()) == 1) {
        return;
    }
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, static_cast<uint32_t>(man.mAdditiveLayer) & 31u);
    DS_SET(state, 1, ZWRITE, 1u);
    man.SetPixelTest(GM_ZTEST_LESS, GM_ATEST_GREATER, 5);
    DS_SET(state, 1, ABLEND, BlendForMode(blendMode));
    man.SetTexture(EffectFrameTexture(texture, textureFrame), 0);
    man.RenderParticleEmitter(emitter);
    man.PopDrawState();
}
