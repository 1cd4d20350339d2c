#include "effects/particle_blocks.h"

#include <algorithm>

#include "core/math/ParticleData.h"

void ZeroParticleBlock(tParticleData& b) {
    const t3Vector zero(0.0f, 0.0f, 0.0f);
    const tARGB clear(0.0f, 0.0f, 0.0f, 0.0f);
    b.particlesPerFrame = 0;
    b.blurSamples = 0;
    b.duration = 0.0f;
    b.timeScale = 0.0f;
    b.startSize = 0.0f;
    b.life = 0.0f;
    b.sizeVariation = 0.0f;
    b.lifeVariation = 0.0f;
    b.sizePulseRate = 0.0f;
    b.sizePulseAmount = 0.0f;
    b.blurStep = 0.0f;
    b.origin = zero;
    b.extentA = zero;
    b.extentB = zero;
    b.velocity = zero;
    b.velocityVariation1 = zero;
    b.velocityVariation2 = zero;
    b.velocityVariation3 = zero;
    b.terminalVelocity = zero;
    b.startColour = clear;
    b.endColour = clear;
    b.colourVariation1 = clear;
    b.colourVariation2 = clear;
    b.texture = 0;
    b.blendMode = 0;
    b.endSize = 0.0f;
    b.textureFrames = 0;
    b.textureFrameRate = 0.0f;
    std::fill(std::begin(b.ownerWords), std::end(b.ownerWords), 0u);
}

namespace {

// Words 0 to 55 of a block, integers where the record holds one.
struct tBlockWords {
    int32_t particlesPerFrame, blurSamples;
    float duration, timeScale, startSize, life, sizeVariation, lifeVariation, sizePulseRate,
        sizePulseAmount, blurStep;
    float vectors[8][3];
    float colours[4][4];  // a, r, g, b
    int32_t texture, blendMode;
    float endSize;
    int32_t textureFrames;
    float textureFrameRate;
};

void Apply(const tBlockWords& w, tParticleData& b) {
    ZeroParticleBlock(b);
    b.particlesPerFrame = w.particlesPerFrame;
    b.blurSamples = w.blurSamples;
    b.duration = w.duration;
    b.timeScale = w.timeScale;
    b.startSize = w.startSize;
    b.life = w.life;
    b.sizeVariation = w.sizeVariation;
    b.lifeVariation = w.lifeVariation;
    b.sizePulseRate = w.sizePulseRate;
    b.sizePulseAmount = w.sizePulseAmount;
    b.blurStep = w.blurStep;
    t3Vector* vectors[8] = {&b.origin,
                            &b.extentA,
                            &b.extentB,
                            &b.velocity,
                            &b.velocityVariation1,
                            &b.velocityVariation2,
                            &b.velocityVariation3,
                            &b.terminalVelocity};
    for (int v = 0; v < 8; ++v) {
        *vectors[v] = t3Vector(w.vectors[v][0], w.vectors[v][1], w.vectors[v][2]);
    }
    tARGB* colours[4] = {&b.startColour, &b.endColour, &b.colourVariation1, &b.colourVariation2};
    for (int c = 0; c < 4; ++c) {
        *colours[c] = tARGB(w.colours[c][0], w.colours[c][1], w.colours[c][2], w.colours[c][3]);
    }
    b.texture = w.texture;
    b.blendMode = w.blendMode;
    b.endSize = w.endSize;
    b.textureFrames = w.textureFrames;
    b.textureFrameRate = w.textureFrameRate;
}

constexpr tBlockWords kStageBlock4 = {1,
                                      8,
                                      -1.0f,
                                      0.91011506f,
                                      138.96709f,
                                      7.4011045f,
                                      86.27831f,
                                      1.6445258f,
                                      0.0f,
                                      0.0f,
                                      0.1641805f,
                                      {{710.2773f, 603.0497f, -10.358234f},
                                       {-1065.4984f, 8.304445f, 17.034695f},
                                       {751.4033f, -291.4828f, -1.5209912f},
                                       {-15.520821f, 32.881805f, 67.45466f},
                                       {150.92857f, -23.608746f, 0.45476204f},
                                       {-6.2361884f, 9.114614f, -179.27083f},
                                       {-4.222269f, -4.5355415f, 14.090302f},
                                       {-0.2919632f, 23.9767f, 23.277826f}},
                                      {{0.77397555f, 0.533553f, 0.04379167f, 0.5789797f},
                                       {0.0f, 0.0f, 0.0f, 0.0f},
                                       {0.009645989f, 0.90471554f, 0.25424713f, 0.8895734f},
                                       {0.016118055f, 0.85123014f, 0.5348628f, 0.15451635f}},
                                      6,
                                      0,
                                      41.019997f,
                                      1,
                                      0.0f};

constexpr tBlockWords kStageBlock5 = {1,
                                      8,
                                      -1.0f,
                                      1.0026218f,
                                      139.01381f,
                                      7.563748f,
                                      86.467285f,
                                      1.6523153f,
                                      0.0f,
                                      0.0f,
                                      0.16445984f,
                                      {{-618.88617f, 540.94714f, 21.870407f},
                                       {-1064.0736f, -1248.6179f, 40.715214f},
                                       {481.41983f, -313.58337f, 77.06248f},
                                       {-16.607592f, 32.045135f, 67.93404f},
                                       {153.93738f, -27.590275f, 0.9585109f},
                                       {-6.7708244f, 9.128471f, -182.4375f},
                                       {-4.0f, -4.0f, 13.170135f},
                                       {0.27607867f, 23.840275f, 19.934025f}},
                                      {{0.612282f, 0.09216658f, 0.10488394f, 0.8188588f},
                                       {0.0f, 0.0f, 0.0f, 0.0f},
                                       {0.009621002f, 0.90472406f, 0.25423312f, 0.88675255f},
                                       {0.016048959f, 0.0f, 0.92549413f, 1.0f}},
                                      6,
                                      0,
                                      41.07365f,
                                      1,
                                      0.0f};

constexpr tBlockWords kTokenBlock = {2,
                                     0,
                                     -1.0f,
                                     3.1962752f,
                                     0.45912102f,
                                     1.0003822f,
                                     20.597649f,
                                     2.4061763f,
                                     1.6574625f,
                                     22.133776f,
                                     0.0f,
                                     {{14.376414f, -0.033704285f, 10.302052f},
                                      {31.451263f, 33.68387f, 15.791648f},
                                      {-0.027769778f, 0.0f, 0.0f},
                                      {0.0f, 0.0f, 22.111658f},
                                      {300.01767f, 300.48242f, 51.81935f},
                                      {0.4649776f, -0.6808014f, 0.0037920224f},
                                      {0.11776016f, 0.7223662f, 0.67782587f},
                                      {0.22225192f, 0.4999877f, -66.173355f}},
                                     {{1.0f, 1.0f, 1.0f, 1.0f},
                                      {1.0f, 1.0f, 1.0f, 1.0f},
                                      {0.0f, 0.0f, 0.0f, 1.0f},
                                      {0.0f, 1.0f, 0.0f, 0.0f}},
                                     30,
                                     1,
                                     29.995796f,
                                     1,
                                     6.155555f};

}  // namespace

void FillStageParticleBlock(int32_t index, tParticleData& block) {
    if (index == 4) {
        Apply(kStageBlock4, block);
    } else if (index == 5) {
        Apply(kStageBlock5, block);
    } else {
        ZeroParticleBlock(block);
    }
}

void FillTokenParticleBlock(tParticleData& block) {
    Apply(kTokenBlock, block);
}
