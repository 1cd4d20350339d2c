#include "render/Shader.h"

#include "rvl/gx.h"

cShaderMan gShaderMan;

namespace {

struct StageRow {
    int shader;
    int stage;
    GXTexCoordID coord;
    GXTexMapID map;
    GXChannelID channel;
    GXTevColorArg colourIn[4];
    GXTevOp colourOp;
    GXTevScale colourScale;
    GXTevRegID colourOut;
    GXTevAlphaArg alphaIn[4];
    GXTevOp alphaOp;
    GXTevScale alphaScale;
    GXTevRegID alphaOut;
};

// Every stage of every shader; bias 0 and clamping on throughout.
// clang-format off
constexpr StageRow kStageRows[] = {
    {0, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {1, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_RASA, GX_CA_TEXA, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {1, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {2, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {3, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {4, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVPREV},
    {5, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {6, 0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {7, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {7, 1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEVPREV, {GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {8, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {8, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEVPREV, {GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {9, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {9, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {10, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {10, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {11, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {11, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEVPREV, {GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {11, 2, GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {12, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASA, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {12, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {13, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_A2, GX_CA_ZERO, GX_CA_RASA, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {13, 1, GX_TEXCOORD1, GX_TEXMAP7, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG1, {GX_CA_ZERO, GX_CA_APREV, GX_CA_APREV, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG1},
    {13, 2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_C2, GX_CC_A1, GX_CC_C1}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {14, 0, GX_TEXCOORD0, GX_TEXMAP6, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {14, 1, GX_TEXCOORD1, GX_TEXMAP6, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {14, 2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ONE, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {14, 3, GX_TEXCOORD2, GX_TEXMAP5, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {15, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {16, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG1, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG1},
    {16, 1, GX_TEXCOORD1, GX_TEXMAP7, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_C1, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG2, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG2},
    {16, 2, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_TEXC, GX_CC_C2, GX_CC_A1, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {17, 0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {18, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {19, 0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {19, 1, GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEVREG1, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG1},
    {19, 2, GX_TEXCOORD2, GX_TEXMAP2, GX_COLOR_NULL, {GX_CC_ONE, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG2, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG2},
    {19, 3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_C2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {19, 4, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ONE, GX_CC_ZERO, GX_CC_CPREV, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG2, {GX_CA_KONST, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO}, GX_TEV_COMP_A8_GT, GX_CS_SCALE_1, GX_TEVREG2},
    {19, 5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_C2, GX_CC_C1, GX_CC_A2, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {20, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {20, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {21, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {21, 1, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {21, 2, GX_TEXCOORD2, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {21, 3, GX_TEXCOORD3, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {21, 4, GX_TEXCOORD4, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {21, 5, GX_TEXCOORD5, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {22, 0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {23, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {24, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ONE, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {25, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {26, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {27, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {27, 1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ONE, GX_CC_CPREV, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {28, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {28, 1, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {28, 2, GX_TEXCOORD2, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {28, 3, GX_TEXCOORD3, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {28, 4, GX_TEXCOORD4, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_4, GX_TEVREG0, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG0},
    {28, 5, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_C0, GX_CC_ONE, GX_CC_CPREV}, GX_TEV_SUB, GX_CS_SCALE_4, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_SUB, GX_CS_SCALE_1, GX_TEVPREV},
    {29, 0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {30, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_C0}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {31, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {31, 1, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {31, 2, GX_TEXCOORD2, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {31, 3, GX_TEXCOORD3, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {31, 4, GX_TEXCOORD4, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_CPREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_APREV}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {32, 0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
    {32, 1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL, {GX_CC_CPREV, GX_CC_TEXC, GX_CC_A0, GX_CC_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV, {GX_CA_APREV, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO}, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVPREV},
};

struct GeneratorRow {
    int shader;
    int count;
    tShader::Generator generators[6];
};

constexpr GeneratorRow kGeneratorRows[] = {
    {0, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {1, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {2, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {3, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {4, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {5, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {6, 0, {}},
    {7, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}}},
    {8, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {9, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {10, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {11, 3, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX3, 1, GX_PTTEXMTX0}}},
    {12, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {13, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {14, 3, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX2, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}}},
    {15, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}}},
    {16, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {17, 0, {}},
    {18, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {19, 3, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {20, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, 0, GX_PTIDENTITY}}},
    {21, 6, {{GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 0), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 2), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 3), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 4), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 5), GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {22, 0, {}},
    {23, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {24, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {25, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {26, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {27, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {28, 5, {{GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 0), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 2), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 3), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 4), GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {29, 0, {}},
    {30, 1, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {31, 5, {{GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 0), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 1), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 2), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 3), GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + 4), GX_IDENTITY, 0, GX_PTIDENTITY}}},
    {32, 2, {{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}, {GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, 0, GX_PTIDENTITY}}},
};
// clang-format on

}  // namespace

void tShader::Load() const {
    GXSetNumTexGens(static_cast<uint8_t>(generatorCount));
    for (uint32_t i = 0; i < generatorCount && i < 8; ++i) {
        const Generator& g = generators[i];
        GXSetTexCoordGen2(static_cast<GXTexCoordID>(GX_TEXCOORD0 + i), g.type, g.source, g.matrix,
                          g.normalise, g.postMatrix);
    }
    GXSetNumTevStages(static_cast<uint8_t>(stageCount));
    for (uint32_t i = 0; i < stageCount && i < 16; ++i) {
        const Stage& s = stages[i];
        const auto id = static_cast<GXTevStageID>(GX_TEVSTAGE0 + i);
        GXSetTevOrder(id, s.coord, s.map, s.channel);
        GXSetTevColorIn(id, s.colourIn[0], s.colourIn[1], s.colourIn[2], s.colourIn[3]);
        GXSetTevColorOp(id, s.colourOp, s.colourBias, s.colourScale, s.colourClamp, s.colourOut);
        GXSetTevAlphaIn(id, s.alphaIn[0], s.alphaIn[1], s.alphaIn[2], s.alphaIn[3]);
        GXSetTevAlphaOp(id, s.alphaOp, s.alphaBias, s.alphaScale, s.alphaClamp, s.alphaOut);
    }
}

void tShader::SetTevOp(GXTevStageID stage, int mode) {
    if (mode < 0 || mode > 6 || stage > GX_TEVSTAGE0 + 15) {
        return;
    }
    // The rasterised colour on stage 0; the previous stage's output later.
    const GXTevColorArg r = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const GXTevAlphaArg ra = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    const GXTevColorArg z = GX_CC_ZERO;
    const GXTevAlphaArg za = GX_CA_ZERO;
    struct Preset {
        GXTevColorArg c[4];
        GXTevAlphaArg a[4];
        GXTevScale scale;
    };
    const Preset presets[7] = {
        {{z, GX_CC_TEXC, r, z}, {za, GX_CA_TEXA, ra, za}, GX_CS_SCALE_1},
        {{r, GX_CC_TEXC, GX_CC_TEXA, z}, {za, za, za, ra}, GX_CS_SCALE_1},
        {{r, GX_CC_ONE, GX_CC_TEXC, z}, {za, GX_CA_TEXA, ra, za}, GX_CS_SCALE_1},
        {{z, z, z, GX_CC_TEXC}, {za, za, za, GX_CA_TEXA}, GX_CS_SCALE_1},
        {{z, z, z, r}, {za, za, za, ra}, GX_CS_SCALE_1},
        {{z, GX_CC_TEXC, GX_CC_ONE, r}, {za, za, za, ra}, GX_CS_SCALE_1},
        {{z, GX_CC_TEXC, r, z}, {za, GX_CA_TEXA, ra, za}, GX_CS_SCALE_2},
    };
    const Preset& p = presets[mode];
    Stage& s = stages[stage - GX_TEVSTAGE0];
    for (int k = 0; k < 4; ++k) {
        s.colourIn[k] = p.c[k];
        s.alphaIn[k] = p.a[k];
    }
    s.colourOp = s.alphaOp = GX_TEV_ADD;
    s.colourBias = s.alphaBias = GX_TB_ZERO;
    s.colourScale = p.scale;
    s.alphaScale = GX_CS_SCALE_1;
    s.colourClamp = s.alphaClamp = 1;
    s.colourOut = s.alphaOut = GX_TEVPREV;
}

cShaderMan::cShaderMan() {
    CreateCLRTEXShader();
    CreateCLRTEX2Shader();
    CreateTEXShader();
    CreateTEXMulShader();
    CreateTEXMulx4Shader();
    CreateTEXMulConstAShader();
    CreateCLRShader();
    CreateGridModelShader();
    CreateModelShader();
    CreateModelLightMapShader();
    CreateModelDiffuseShader();
    CreateModelEnvMappedShader();
    CreateModelIncidenceShader();
    CreatePlayerQOX();
    CreatePlayerQOXGlittering();
    CreatePlayerQOXReflection();
    CreateTrainerShader();
    CreatePlayerShadowShader();
    CreateFillRateShader();
    CreateBelinShader();
    CreateZTEXTfxShader();
    CreateBlurKernelShader();
    CreateNULLShader();
    CreateColorToneShader();
    CreateInvertColorShader();
    CreatePosterizerShaderDivide();
    CreatePosterizerShaderMultiply4();
    CreatePosterizerShaderMultiply8();
    CreateLaplaceKernelShader();
    CreateWhiteShader();
    CreateTEXAddShader();
    CreateGlowShader();
    CreateLoadingShader();
}

int cShaderMan::AddShader(const tShader& shader) {
    if (mCount >= kTableSize) {
        return -1;
    }
    mShaders[mCount] = shader;
    return static_cast<int>(mCount++);
}

void cShaderMan::LoadShader(int index, bool force) {
    if (index < 0 || static_cast<uint32_t>(index) >= mCount) {
        return;
    }
    if (index == mCurrent && !force) {
        return;
    }
    mShaders[index].Load();
    mCurrent = index;
}

int cShaderMan::BuildFromTable(int tableIndex) {
    tShader shader;
    for (const StageRow& row : kStageRows) {
        if (row.shader != tableIndex) {
            continue;
        }
        tShader::Stage& s = shader.stages[row.stage];
        s.coord = row.coord;
        s.map = row.map;
        s.channel = row.channel;
        for (int k = 0; k < 4; ++k) {
            s.colourIn[k] = row.colourIn[k];
            s.alphaIn[k] = row.alphaIn[k];
        }
        s.colourOp = row.colourOp;
        s.colourScale = row.colourScale;
        s.colourOut = row.colourOut;
        s.alphaOp = row.alphaOp;
        s.alphaScale = row.alphaScale;
        s.alphaOut = row.alphaOut;
        if (static_cast<uint32_t>(row.stage) + 1 > shader.stageCount) {
            shader.stageCount = static_cast<uint32_t>(row.stage) + 1;
        }
    }
    for (const GeneratorRow& row : kGeneratorRows) {
        if (row.shader == tableIndex) {
            shader.generatorCount = static_cast<uint32_t>(row.count);
            for (int g = 0; g < row.count; ++g) {
                shader.generators[g] = row.generators[g];
            }
        }
    }
    return AddShader(shader);
}

int cShaderMan::CreateCLRTEXShader() {
    mCLRTEX = BuildFromTable(0);
    return mCLRTEX;
}

int cShaderMan::CreateCLRTEX2Shader() {
    mCLRTEX2 = BuildFromTable(1);
    return mCLRTEX2;
}

int cShaderMan::CreateTEXShader() {
    mTEX = BuildFromTable(2);
    return mTEX;
}

int cShaderMan::CreateTEXMulShader() {
    mTEXMul = BuildFromTable(3);
    return mTEXMul;
}

int cShaderMan::CreateTEXMulx4Shader() {
    mTEXMulx4 = BuildFromTable(4);
    return mTEXMulx4;
}

int cShaderMan::CreateTEXMulConstAShader() {
    mTEXMulConstA = BuildFromTable(5);
    return mTEXMulConstA;
}

int cShaderMan::CreateCLRShader() {
    mCLR = BuildFromTable(6);
    return mCLR;
}

int cShaderMan::CreateGridModelShader() {
    mGridModel = BuildFromTable(7);
    return mGridModel;
}

int cShaderMan::CreateModelShader() {
    mModel = BuildFromTable(8);
    return mModel;
}

int cShaderMan::CreateModelLightMapShader() {
    mModelLightMap = BuildFromTable(9);
    return mModelLightMap;
}

int cShaderMan::CreateModelDiffuseShader() {
    mModelDiffuse = BuildFromTable(10);
    return mModelDiffuse;
}

int cShaderMan::CreateModelEnvMappedShader() {
    mModelEnvMapped = BuildFromTable(11);
    return mModelEnvMapped;
}

int cShaderMan::CreateModelIncidenceShader() {
    mModelIncidence = BuildFromTable(12);
    return mModelIncidence;
}

int cShaderMan::CreatePlayerQOX() {
    mPlayerQOX = BuildFromTable(13);
    return mPlayerQOX;
}

int cShaderMan::CreatePlayerQOXGlittering() {
    mPlayerQOXGlittering = BuildFromTable(14);
    return mPlayerQOXGlittering;
}

int cShaderMan::CreatePlayerQOXReflection() {
    mPlayerQOXReflection = BuildFromTable(15);
    return mPlayerQOXReflection;
}

int cShaderMan::CreateTrainerShader() {
    mTrainer = BuildFromTable(16);
    return mTrainer;
}

int cShaderMan::CreatePlayerShadowShader() {
    mPlayerShadow = BuildFromTable(17);
    return mPlayerShadow;
}

int cShaderMan::CreateFillRateShader() {
    mFillRate = BuildFromTable(18);
    return mFillRate;
}

int cShaderMan::CreateBelinShader() {
    mBelin = BuildFromTable(19);
    return mBelin;
}

int cShaderMan::CreateZTEXTfxShader() {
    mZTEXTfx = BuildFromTable(20);
    return mZTEXTfx;
}

int cShaderMan::CreateBlurKernelShader() {
    mBlurKernel = BuildFromTable(21);
    return mBlurKernel;
}

int cShaderMan::CreateNULLShader() {
    mNULL = BuildFromTable(22);
    return mNULL;
}

int cShaderMan::CreateColorToneShader() {
    mColorTone = BuildFromTable(23);
    return mColorTone;
}

int cShaderMan::CreateInvertColorShader() {
    mInvertColor = BuildFromTable(24);
    return mInvertColor;
}

int cShaderMan::CreatePosterizerShaderDivide() {
    mPosterizerDivide = BuildFromTable(25);
    return mPosterizerDivide;
}

int cShaderMan::CreatePosterizerShaderMultiply4() {
    mPosterizerMultiply4 = BuildFromTable(26);
    return mPosterizerMultiply4;
}

int cShaderMan::CreatePosterizerShaderMultiply8() {
    mPosterizerMultiply8 = BuildFromTable(27);
    return mPosterizerMultiply8;
}

int cShaderMan::CreateLaplaceKernelShader() {
    mLaplaceKernel = BuildFromTable(28);
    return mLaplaceKernel;
}

int cShaderMan::CreateWhiteShader() {
    mWhite = BuildFromTable(29);
    return mWhite;
}

int cShaderMan::CreateTEXAddShader() {
    mTEXAdd = BuildFromTable(30);
    return mTEXAdd;
}

int cShaderMan::CreateGlowShader() {
    mGlow = BuildFromTable(31);
    return mGlow;
}

int cShaderMan::CreateLoadingShader() {
    mLoading = BuildFromTable(32);
    return mLoading;
}
