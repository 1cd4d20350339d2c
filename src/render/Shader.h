#pragma once

// The texture-environment set-ups the renderer draws with, kept in one table
// built at start-up and selected by index. Loading a shader programs the TEV
// stages and texture-coordinate generators, and is skipped when the same
// shader is asked for again.

#include <cstdint>

#include "rvl/gx_enums.h"

struct tShader {
    struct Stage {
        GXTexCoordID coord = GX_TEXCOORD_NULL;
        GXTexMapID map = GX_TEXMAP_NULL;
        GXChannelID channel = GX_COLOR_NULL;
        GXTevColorArg colourIn[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO};
        GXTevOp colourOp = GX_TEV_ADD;
        GXTevBias colourBias = GX_TB_ZERO;
        GXTevScale colourScale = GX_CS_SCALE_1;
        uint8_t colourClamp = 1;
        GXTevRegID colourOut = GX_TEVPREV;
        GXTevAlphaArg alphaIn[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO};
        GXTevOp alphaOp = GX_TEV_ADD;
        GXTevBias alphaBias = GX_TB_ZERO;
        GXTevScale alphaScale = GX_CS_SCALE_1;
        uint8_t alphaClamp = 1;
        GXTevRegID alphaOut = GX_TEVPREV;
    };
    struct Generator {
        GXTexGenType type = GX_TG_MTX2x4;
        GXTexGenSrc source = GX_TG_TEX0;
        uint32_t matrix = GX_IDENTITY;
        uint8_t normalise = 0;
        uint32_t postMatrix = GX_PTIDENTITY;
    };

    uint32_t stageCount = 0;
    Stage stages[16];
    uint32_t generatorCount = 0;
    Generator generators[8];

    void Load() const;
    // Fills one stage's inputs and operations from a preset (0 modulate,
    // 1 decal, 2 blend, 3 replace, 4 pass colour, 5 add, 6 modulate ×2);
    // modes 7 and above change nothing.
    void SetTevOp(GXTevStageID stage, int mode);
};

class cShaderMan {
public:
    static constexpr int kTableSize = 48;
    static constexpr int kCLRTEX = 0;
    static constexpr int kTEX = 2;
    static constexpr int kCLR = 6;

    cShaderMan();
    int AddShader(const tShader& shader);
    void LoadShader(int index, bool force);

    uint32_t Count() const { return mCount; }
    int Current() const { return mCurrent; }
    // No shader counts as loaded: a new GX state starts with none of them.
    void ForgetCurrent() { mCurrent = -1; }
    const tShader& Shader(int index) const { return mShaders[index]; }

    int CreateCLRTEXShader();
    int CreateCLRTEX2Shader();
    int CreateTEXShader();
    int CreateTEXMulShader();
    int CreateTEXMulx4Shader();
    int CreateTEXMulConstAShader();
    int CreateCLRShader();
    int CreateGridModelShader();
    int CreateModelShader();
    int CreateModelLightMapShader();
    int CreateModelDiffuseShader();
    int CreateModelEnvMappedShader();
    int CreateModelIncidenceShader();
    int CreatePlayerQOX();
    int CreatePlayerQOXGlittering();
    int CreatePlayerQOXReflection();
    int CreateTrainerShader();
    int CreatePlayerShadowShader();
    int CreateFillRateShader();
    int CreateBelinShader();
    int CreateZTEXTfxShader();
    int CreateBlurKernelShader();
    int CreateNULLShader();
    int CreateColorToneShader();
    int CreateInvertColorShader();
    int CreatePosterizerShaderDivide();
    int CreatePosterizerShaderMultiply4();
    int CreatePosterizerShaderMultiply8();
    int CreateLaplaceKernelShader();
    int CreateWhiteShader();
    int CreateTEXAddShader();
    int CreateGlowShader();
    int CreateLoadingShader();

    // The index each builder's shader received, in build order.
    int mCLRTEX = -1, mCLRTEX2 = -1, mTEX = -1, mTEXMul = -1, mTEXMulx4 = -1, mTEXMulConstA = -1,
        mCLR = -1, mGridModel = -1, mModel = -1, mModelLightMap = -1, mModelDiffuse = -1,
        mModelEnvMapped = -1, mModelIncidence = -1, mPlayerQOX = -1, mPlayerQOXGlittering = -1,
        mPlayerQOXReflection = -1, mTrainer = -1, mPlayerShadow = -1, mFillRate = -1, mBelin = -1,
        mZTEXTfx = -1, mBlurKernel = -1, mNULL = -1, mColorTone = -1, mInvertColor = -1,
        mPosterizerDivide = -1, mPosterizerMultiply4 = -1, mPosterizerMultiply8 = -1,
        mLaplaceKernel = -1, mWhite = -1, mTEXAdd = -1, mGlow = -1, mLoading = -1;

private:
    // Fills a shader from the table of stages and generators kept with the
    // builders.
    int BuildFromTable(int tableIndex);

    uint32_t mCount = 0;
    tShader mShaders[kTableSize];
    int mCurrent = -1;
};

extern cShaderMan gShaderMan;
