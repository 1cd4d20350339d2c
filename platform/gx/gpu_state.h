#pragma once

// The graphics processor's state as its register writes leave it: the raw
// register files plus the decoded values the pipeline stages read. Every
// stage takes what it needs from here, so a stage can be tested with a state
// built by hand.

#include <array>
#include <cstdint>

namespace gx {

// The pixels of one row the span path (pixel_shader.cpp) shades at once:
// wide enough that a span's fixed costs (choosing the combiners, setting
// up the filters and the interpolation) are shared by many pixels. A
// multiple of eight, the widest vector of the span code.
constexpr int kSpan = 32;
// The pixels a span's vector loops cover for `count` pixels: whole groups
// of eight (the pixels past `count` hold earlier, valid values).
constexpr int SpanGroups(int count) {
    return (count + 7) & ~7;
}

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Rgba&) const = default;
};

struct AttributeFormat {
    uint8_t count = 0;  // GXCompCnt
    uint8_t type = 0;   // GXCompType
    uint8_t frac = 0;
};

struct VertexFormat {
    AttributeFormat position;
    AttributeFormat normal;
    AttributeFormat colour[2];
    AttributeFormat texCoord[8];
};

struct VertexDescriptor {
    bool positionMatrixIndex = false;
    bool texMatrixIndex[8] = {};
    uint8_t position = 0;  // GXAttrType
    uint8_t normal = 0;
    uint8_t colour[2] = {};
    uint8_t texCoord[8] = {};
};

struct ArrayBinding {
    uint32_t base = 0;  // encoded address
    uint32_t stride = 0;
};

struct ChannelControl {
    bool lighting = false;
    uint8_t materialSource = 0;  // GXColorSrc
    uint8_t ambientSource = 0;
    uint8_t lightMask = 0;
    uint8_t diffuse = 0;  // GXDiffuseFn
    uint8_t attenuation = 2;
};

struct TexGen {
    uint8_t type = 1;    // GXTexGenType
    uint8_t source = 4;  // GXTexGenSrc
    bool normalise = false;
    uint8_t postMatrix = 125;  // GXPTTexMtx
};

struct TevStageConfig {
    // Colour: a, b, c, d are GXTevColorArg; alpha: GXTevAlphaArg.
    struct Combiner {
        uint8_t a = 15, b = 15, c = 15, d = 15;
        uint8_t bias = 0;  // 3: compare
        bool subtract = false;
        bool clamp = true;
        uint8_t scale = 0;
        uint8_t dest = 0;
    };
    Combiner colour;
    Combiner alpha;
    uint8_t texMap = 0xFF;
    uint8_t texCoord = 0xFF;
    bool texEnabled = false;
    uint8_t channel = 0xFF;  // GXChannelID
    uint8_t konstColourSelect = 0;
    uint8_t konstAlphaSelect = 0;
};

struct TextureMap {
    uint32_t image = 0;  // encoded address (24-bit form)
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t format = 0;
    uint8_t wrapS = 0;
    uint8_t wrapT = 0;
    uint8_t magFilter = 0;
    uint8_t minFilter = 0;
    bool edgeLod = false;
    bool biasClamp = false;
    bool mipmapped = false;
    bool colourIndexed = false;
    uint8_t tlut = 0;
    float lodBias = 0.0f;
    float minLod = 0.0f;
    float maxLod = 0.0f;
};

// A palette as loaded into texture memory: entries as raw 16-bit values.
struct Tlut {
    uint8_t format = 0;  // GXTlutFmt
    uint16_t entries = 0;
    std::array<uint16_t, 256> data{};
};

struct CopyState {
    uint16_t sourceLeft = 0, sourceTop = 0, sourceWidth = 640, sourceHeight = 480;
    uint32_t destination = 0;  // encoded address (24-bit form)
    uint16_t destinationWidth = 640;
    uint16_t destinationHeight = 480;
    uint16_t yScale = 256;  // 256 / scale
    Rgba clearColour{0, 0, 0, 255};
    uint32_t clearDepth = 0xFFFFFF;
    uint8_t samplePattern[12][2] = {};
    uint8_t verticalFilter[7] = {0, 0, 21, 22, 21, 0, 0};
};

struct GpuState {
    // --- CP
    VertexDescriptor vcd;
    VertexFormat vat[8];
    ArrayBinding arrays[16];
    uint32_t cpMatrixIndexA = 0;
    uint32_t cpMatrixIndexB = 0;

    // --- XF
    std::array<float, 0x680> xfMemory{};
    uint8_t numColours = 0;
    Rgba ambient[2];
    Rgba material[2];
    ChannelControl channel[4];   // colour 0, colour 1, alpha 0, alpha 1
    uint8_t positionMatrix = 0;  // current position/normal matrix row
    uint8_t texMatrix[8] = {60, 60, 60, 60, 60, 60, 60, 60};
    float viewport[6] = {};  // scale x, y, z, offset x, y, z
    float projection[6] = {};
    uint32_t projectionType = 0;
    uint8_t numTexGens = 0;
    TexGen texGen[8];

    // --- BP
    uint8_t numTevStages = 1;
    uint8_t cullMode = 0;
    bool antiAlias = false;
    int32_t scissorLeft = 0, scissorTop = 0, scissorRight = 639, scissorBottom = 527;  // inclusive
    int32_t scissorOffsetX = 0, scissorOffsetY = 0;
    TevStageConfig stages[16];
    // TEV registers in 11-bit signed components (r, g, b, a); konst colours 8-bit.
    int16_t tevRegister[4][4] = {};
    Rgba konst[4];
    bool depthEnable = true;
    uint8_t depthFunction = 3;  // GXCompare
    bool depthUpdate = true;
    bool depthBeforeTexturing = true;
    bool blendEnable = false;
    bool blendSubtract = false;
    bool logicEnable = false;
    uint8_t blendSource = 1, blendDestination = 0;  // GXBlendFactor
    bool colourUpdate = true;
    bool alphaUpdate = true;
    uint8_t pixelFormat = 0;  // GXPixelFmt
    uint8_t alphaComp[2] = {7, 7};
    uint8_t alphaRef[2] = {0, 0};
    uint8_t alphaOp = 0;
    uint8_t fogType = 0;
    float fogA = 0.0f, fogB = 0.0f, fogC = 0.0f;
    Rgba fogColour;
    TextureMap textures[8];
    Tlut tluts[16];
    uint32_t tlutSource = 0;
    CopyState copy;
    uint16_t token = 0;

    std::array<uint32_t, 256> bp{};
};

// The state GXInit leaves behind.
void ResetGpuState(GpuState& state);

}  // namespace gx
