#pragma once

// The elements a skinned character queues: a flat-coloured shadow part for
// the shadow texture and one cel-shaded pass of a model part. Both draw the
// part's own display lists from its body (vertex format 1, descriptor list
// 10) with the blended matrices GenerateBlendedMatrices left in the matrix
// cache.

#include <cstdint>

#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "render/DeferMan.h"
#include "rvl/gx_types.h"

struct tMdfModelHeader;

class tCharacterElement : public tDeferredElement {
public:
    const tMdfModelHeader* mHeader = nullptr;
    int32_t mMatrixBase = -1;
    // Cache entries per blended matrix (2, or 1 while capturing).
    int32_t mMatrixStride = 2;
};

class tCharacterShadowElement : public tCharacterElement {
public:
    void Render() override;
    GXColor mShadowColour{0, 0, 0, 0};
    const int16_t* mMatrixIndices = nullptr;
    const void* mNext = nullptr;  // carried from the render part, not used
};

class tCharacterLitElement : public tCharacterElement {
public:
    void Render() override;
    void Setup();

    int32_t mRampTexture = -1;
    GXLightObj mLight0{};
    GXLightObj mLight1{};
    float mLightPosition[3] = {0.0f, 0.0f, 0.0f};
    uint8_t mRampRow = 0;
    GXColor mAmbient{0, 0, 0, 0};
    GXColor mMaterial{0, 0, 0, 0};
    GXColor mLightColour{0, 0, 0, 0};
    GXColor mBaseColour{0, 0, 0, 0};
    int32_t mGlitterTexture = -1;
    float mGlitterScale = 0.0f;
    t2Vector mGlitterOffset1{0.0f, 0.0f};
    t2Vector mGlitterOffset2{0.0f, 0.0f};
    float mTextureScroll[2] = {0.0f, 0.0f};
    int32_t mTextureVariant = 0;
    GXColor mReflectionColour{0, 0, 0, 0};
    float mIntensity = 1.0f;
    t4Vector mTint{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t mPass = 0;
    const int16_t* mMatrixIndices = nullptr;
    const int32_t* mTextureTable = nullptr;
};

// The rim colour and strength (a copy of the tuning constant), read by the
// lit element.
extern float kRenderFresnel[4];
