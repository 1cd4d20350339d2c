#include "gx/register_file.h"

#include <bit>

#include "gx/gx_regs.h"

namespace gx {

namespace {

void DecodeVcdLow(VertexDescriptor& d, uint32_t v) {
    d.positionMatrixIndex = v & 1;
    for (int i = 0; i < 8; ++i) {
        d.texMatrixIndex[i] = (v >> (1 + i)) & 1;
    }
    d.position = static_cast<uint8_t>(Bits(v, 9, 2));
    d.normal = static_cast<uint8_t>(Bits(v, 11, 2));
    d.colour[0] = static_cast<uint8_t>(Bits(v, 13, 2));
    d.colour[1] = static_cast<uint8_t>(Bits(v, 15, 2));
}

void DecodeVcdHigh(VertexDescriptor& d, uint32_t v) {
    for (int i = 0; i < 8; ++i) {
        d.texCoord[i] = static_cast<uint8_t>(Bits(v, 2 * i, 2));
    }
}

AttributeFormat Field(uint32_t v, unsigned shift, bool hasFrac) {
    AttributeFormat f;
    f.count = static_cast<uint8_t>(Bits(v, shift, 1));
    f.type = static_cast<uint8_t>(Bits(v, shift + 1, 3));
    f.frac = hasFrac ? static_cast<uint8_t>(Bits(v, shift + 4, 5)) : 0;
    return f;
}

void DecodeVatA(VertexFormat& f, uint32_t v) {
    f.position = Field(v, 0, true);
    f.normal = Field(v, 9, false);
    f.colour[0] = Field(v, 13, false);
    f.colour[1] = Field(v, 17, false);
    f.texCoord[0] = Field(v, 21, true);
}

void DecodeVatB(VertexFormat& f, uint32_t v) {
    f.texCoord[1] = Field(v, 0, true);
    f.texCoord[2] = Field(v, 9, true);
    f.texCoord[3] = Field(v, 18, true);
    f.texCoord[4].count = static_cast<uint8_t>(Bits(v, 27, 1));
    f.texCoord[4].type = static_cast<uint8_t>(Bits(v, 28, 3));
}

void DecodeVatC(VertexFormat& f, uint32_t v) {
    f.texCoord[4].frac = static_cast<uint8_t>(Bits(v, 0, 5));
    f.texCoord[5] = Field(v, 5, true);
    f.texCoord[6] = Field(v, 14, true);
    f.texCoord[7] = Field(v, 23, true);
}

Rgba UnpackRgba(uint32_t v) {
    return Rgba{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

void DecodeMatrixIndex(GpuState& s) {
    s.positionMatrix = static_cast<uint8_t>(Bits(s.cpMatrixIndexA, 0, 6));
    for (int i = 0; i < 4; ++i) {
        s.texMatrix[i] = static_cast<uint8_t>(Bits(s.cpMatrixIndexA, 6 + 6 * i, 6));
        s.texMatrix[4 + i] = static_cast<uint8_t>(Bits(s.cpMatrixIndexB, 6 * i, 6));
    }
}

int16_t Signed11(uint32_t v) {
    v &= 0x7FF;
    return static_cast<int16_t>(v & 0x400 ? static_cast<int32_t>(v) - 0x800
                                          : static_cast<int32_t>(v));
}

TevStageConfig::Combiner DecodeCombiner(uint32_t v, bool alpha) {
    TevStageConfig::Combiner c;
    if (alpha) {
        c.d = static_cast<uint8_t>(Bits(v, 4, 3));
        c.c = static_cast<uint8_t>(Bits(v, 7, 3));
        c.b = static_cast<uint8_t>(Bits(v, 10, 3));
        c.a = static_cast<uint8_t>(Bits(v, 13, 3));
    } else {
        c.d = static_cast<uint8_t>(Bits(v, 0, 4));
        c.c = static_cast<uint8_t>(Bits(v, 4, 4));
        c.b = static_cast<uint8_t>(Bits(v, 8, 4));
        c.a = static_cast<uint8_t>(Bits(v, 12, 4));
    }
    c.bias = static_cast<uint8_t>(Bits(v, 16, 2));
    c.subtract = Bits(v, 18, 1);
    c.clamp = Bits(v, 19, 1);
    c.scale = static_cast<uint8_t>(Bits(v, 20, 2));
    c.dest = static_cast<uint8_t>(Bits(v, 22, 2));
    return c;
}

float Lod44(uint32_t v) {
    return static_cast<float>(v) / 16.0f;
}

}  // namespace

void WriteCpRegister(GpuState& s, uint8_t address, uint32_t value) {
    uint8_t group = address & 0xF0;
    uint8_t index = address & 0x0F;
    switch (group) {
        case kCpMatrixIndexA:
            s.cpMatrixIndexA = value;
            DecodeMatrixIndex(s);
            break;
        case kCpMatrixIndexB:
            s.cpMatrixIndexB = value;
            DecodeMatrixIndex(s);
            break;
        case kCpVcdLow:
            DecodeVcdLow(s.vcd, value);
            break;
        case kCpVcdHigh:
            DecodeVcdHigh(s.vcd, value);
            break;
        case kCpVatA:
            if (index < 8)
                DecodeVatA(s.vat[index], value);
            break;
        case kCpVatB:
            if (index < 8)
                DecodeVatB(s.vat[index], value);
            break;
        case kCpVatC:
            if (index < 8)
                DecodeVatC(s.vat[index], value);
            break;
        case kCpArrayBase:
            s.arrays[index].base = value;
            break;
        case kCpArrayStride:
            s.arrays[index].stride = value & 0xFF;
            break;
        default:
            break;
    }
}

void WriteXf(GpuState& s, uint16_t address, uint32_t value) {
    if (address < kXfMemoryEnd) {
        s.xfMemory[address] = std::bit_cast<float>(value);
        return;
    }
    float f = std::bit_cast<float>(value);
    if (address >= kXfViewport && address < kXfViewport + 6) {
        s.viewport[address - kXfViewport] = f;
        return;
    }
    if (address >= kXfProjection && address < kXfProjection + 6) {
        s.projection[address - kXfProjection] = f;
        return;
    }
    if (address >= kXfTexGen0 && address < kXfTexGen0 + 8) {
        TexGen& g = s.texGen[address - kXfTexGen0];
        g.type = static_cast<uint8_t>(Bits(value, 0, 4));
        g.source = static_cast<uint8_t>(Bits(value, 4, 5));
        return;
    }
    if (address >= kXfPostTexGen0 && address < kXfPostTexGen0 + 8) {
        TexGen& g = s.texGen[address - kXfPostTexGen0];
        g.postMatrix = static_cast<uint8_t>(Bits(value, 0, 7));
        g.normalise = Bits(value, 8, 1);
        return;
    }
    switch (address) {
        case kXfNumColours:
            s.numColours = static_cast<uint8_t>(value & 3);
            break;
        case kXfAmbient0:
        case kXfAmbient0 + 1:
            s.ambient[address - kXfAmbient0] = UnpackRgba(value);
            break;
        case kXfMaterial0:
        case kXfMaterial0 + 1:
            s.material[address - kXfMaterial0] = UnpackRgba(value);
            break;
        case kXfColourCtrl0:
        case kXfColourCtrl0 + 1:
        case kXfColourCtrl0 + 2:
        case kXfColourCtrl0 + 3: {
            ChannelControl& c = s.channel[address - kXfColourCtrl0];
            c.materialSource = static_cast<uint8_t>(Bits(value, 0, 1));
            c.lighting = Bits(value, 1, 1);
            c.lightMask = static_cast<uint8_t>(Bits(value, 2, 4) | Bits(value, 11, 4) << 4);
            c.ambientSource = static_cast<uint8_t>(Bits(value, 6, 1));
            c.diffuse = static_cast<uint8_t>(Bits(value, 7, 2));
            c.attenuation = static_cast<uint8_t>(Bits(value, 9, 2));
            break;
        }
        case kXfMatrixIndexA:
            s.cpMatrixIndexA = value;
            DecodeMatrixIndex(s);
            break;
        case kXfMatrixIndexB:
            s.cpMatrixIndexB = value;
            DecodeMatrixIndex(s);
            break;
        case kXfProjection + 6:
            s.projectionType = value & 1;
            break;
        case kXfNumTexGens:
            s.numTexGens = static_cast<uint8_t>(value & 15);
            break;
        default:
            break;
    }
}

BpAction WriteBpRegister(GpuState& s, uint8_t address, uint32_t value) {
    value &= 0xFFFFFF;
    s.bp[address] = value;
    if (address >= kBpTevColourEnv0 && address < kBpTevColourEnv0 + 32) {
        TevStageConfig& stage = s.stages[(address - kBpTevColourEnv0) / 2];
        bool alpha = (address - kBpTevColourEnv0) & 1;
        (alpha ? stage.alpha : stage.colour) = DecodeCombiner(value, alpha);
        return BpAction::None;
    }
    if (address >= kBpTevOrder0 && address < kBpTevOrder0 + 8) {
        for (int half = 0; half < 2; ++half) {
            TevStageConfig& stage = s.stages[(address - kBpTevOrder0) * 2 + half];
            uint32_t v = value >> (12 * half);
            stage.texMap = static_cast<uint8_t>(Bits(v, 0, 3));
            stage.texCoord = static_cast<uint8_t>(Bits(v, 3, 3));
            stage.texEnabled = Bits(v, 6, 1);
            uint32_t channel = Bits(v, 7, 3);
            stage.channel = channel == 7 ? 0xFF : static_cast<uint8_t>(channel);
        }
        return BpAction::None;
    }
    if (address >= kBpKonstSelect0 && address < kBpKonstSelect0 + 8) {
        for (int half = 0; half < 2; ++half) {
            TevStageConfig& stage = s.stages[(address - kBpKonstSelect0) * 2 + half];
            stage.konstColourSelect = static_cast<uint8_t>(Bits(value, 4 + 10 * half, 5));
            stage.konstAlphaSelect = static_cast<uint8_t>(Bits(value, 9 + 10 * half, 5));
        }
        return BpAction::None;
    }
    if (address >= kBpTevRegisterLow0 && address < kBpTevRegisterLow0 + 8) {
        int reg = (address - kBpTevRegisterLow0) / 2;
        bool high = (address - kBpTevRegisterLow0) & 1;
        bool konst = Bits(value, 23, 1);
        int16_t first = Signed11(value);
        int16_t second = Signed11(value >> 12);
        if (konst) {
            Rgba& k = s.konst[reg];
            (high ? k.b : k.r) = static_cast<uint8_t>(first);
            (high ? k.g : k.a) = static_cast<uint8_t>(second);
        } else {
            s.tevRegister[reg][high ? 2 : 0] = first;
            s.tevRegister[reg][high ? 1 : 3] = second;
        }
        return BpAction::None;
    }
    if (address >= kBpTexMode0 && address < kBpTexMode0 + 8) {
        TextureMap& t = s.textures[address - kBpTexMode0];
        t.wrapS = static_cast<uint8_t>(Bits(value, 0, 2));
        t.wrapT = static_cast<uint8_t>(Bits(value, 2, 2));
        t.magFilter = static_cast<uint8_t>(Bits(value, 4, 1));
        t.minFilter = static_cast<uint8_t>(Bits(value, 5, 3));
        t.edgeLod = Bits(value, 8, 1);
        t.biasClamp = Bits(value, 9, 1);
        int32_t bias = static_cast<int32_t>(Bits(value, 10, 10));
        if (bias & 0x200)
            bias -= 0x400;
        t.lodBias = static_cast<float>(bias) / 32.0f;
        return BpAction::None;
    }
    if (address >= kBpTexMode1 && address < kBpTexMode1 + 8) {
        TextureMap& t = s.textures[address - kBpTexMode1];
        t.minLod = Lod44(Bits(value, 0, 8));
        t.maxLod = Lod44(Bits(value, 8, 8));
        return BpAction::None;
    }
    if (address >= kBpTexImage0 && address < kBpTexImage0 + 8) {
        TextureMap& t = s.textures[address - kBpTexImage0];
        t.width = static_cast<uint16_t>(Bits(value, 0, 10) + 1);
        t.height = static_cast<uint16_t>(Bits(value, 10, 10) + 1);
        t.format = static_cast<uint8_t>((t.format & 0x30) | Bits(value, 20, 4));
        return BpAction::None;
    }
    if (address >= kBpTexImage3 && address < kBpTexImage3 + 8) {
        s.textures[address - kBpTexImage3].image = value;
        return BpAction::None;
    }
    if (address >= kBpTexTlut && address < kBpTexTlut + 8) {
        TextureMap& t = s.textures[address - kBpTexTlut];
        t.tlut = static_cast<uint8_t>(Bits(value, 0, 4));
        t.colourIndexed = Bits(value, 4, 1);
        t.mipmapped = Bits(value, 5, 1);
        t.format = static_cast<uint8_t>((t.format & 0x0F) | Bits(value, 6, 2) << 4);
        return BpAction::None;
    }
    if (address >= kBpSamplePattern0 && address < kBpSamplePattern0 + 4) {
        int first = (address - kBpSamplePattern0) * 3;
        for (int i = 0; i < 3; ++i) {
            s.copy.samplePattern[first + i][0] = static_cast<uint8_t>(Bits(value, 8 * i, 4));
            s.copy.samplePattern[first + i][1] = static_cast<uint8_t>(Bits(value, 8 * i + 4, 4));
        }
        return BpAction::None;
    }
    switch (address) {
        case kBpGenMode:
            s.numTexGens = static_cast<uint8_t>(Bits(value, 0, 4));
            s.numColours = static_cast<uint8_t>(Bits(value, 4, 3));
            s.numTevStages = static_cast<uint8_t>(Bits(value, 10, 4) + 1);
            s.cullMode = static_cast<uint8_t>(Bits(value, 14, 2));
            s.antiAlias = Bits(value, 16, 1);
            break;
        case kBpScissorTopLeft:
            s.scissorTop = static_cast<int32_t>(Bits(value, 0, 11)) - kGuardBias;
            s.scissorLeft = static_cast<int32_t>(Bits(value, 12, 11)) - kGuardBias;
            break;
        case kBpScissorBottomRight:
            s.scissorBottom = static_cast<int32_t>(Bits(value, 0, 11)) - kGuardBias;
            s.scissorRight = static_cast<int32_t>(Bits(value, 12, 11)) - kGuardBias;
            break;
        case kBpScissorOffset:
            s.scissorOffsetX = static_cast<int32_t>(Bits(value, 0, 10)) * 2 - kGuardBias;
            s.scissorOffsetY = static_cast<int32_t>(Bits(value, 10, 10)) * 2 - kGuardBias;
            break;
        case kBpZMode:
            s.depthEnable = Bits(value, 0, 1);
            s.depthFunction = static_cast<uint8_t>(Bits(value, 1, 3));
            s.depthUpdate = Bits(value, 4, 1);
            break;
        case kBpBlendMode:
            s.blendEnable = Bits(value, 0, 1);
            s.logicEnable = Bits(value, 1, 1);
            s.colourUpdate = Bits(value, 3, 1);
            s.alphaUpdate = Bits(value, 4, 1);
            s.blendDestination = static_cast<uint8_t>(Bits(value, 5, 3));
            s.blendSource = static_cast<uint8_t>(Bits(value, 8, 3));
            s.blendSubtract = Bits(value, 11, 1);
            break;
        case kBpPixelControl:
            s.pixelFormat = static_cast<uint8_t>(Bits(value, 0, 3));
            s.depthBeforeTexturing = Bits(value, 6, 1);
            break;
        case kBpAlphaCompare:
            s.alphaRef[0] = static_cast<uint8_t>(Bits(value, 0, 8));
            s.alphaRef[1] = static_cast<uint8_t>(Bits(value, 8, 8));
            s.alphaComp[0] = static_cast<uint8_t>(Bits(value, 16, 3));
            s.alphaComp[1] = static_cast<uint8_t>(Bits(value, 19, 3));
            s.alphaOp = static_cast<uint8_t>(Bits(value, 22, 2));
            break;
        case kBpFogA:
            s.fogA = FloatFrom24(value);
            break;
        case kBpFogB:
            s.fogB = FloatFrom24(value);
            break;
        case kBpFogC:
            s.fogC = FloatFrom24(value);
            break;
        case kBpFogType:
            s.fogType = static_cast<uint8_t>(Bits(value, 0, 4));
            break;
        case kBpFogColour:
            s.fogColour = Rgba{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value), 255};
            break;
        case kBpCopySourceTopLeft:
            s.copy.sourceLeft = static_cast<uint16_t>(Bits(value, 0, 10));
            s.copy.sourceTop = static_cast<uint16_t>(Bits(value, 10, 10));
            break;
        case kBpCopySourceSize:
            s.copy.sourceWidth = static_cast<uint16_t>(Bits(value, 0, 10) + 1);
            s.copy.sourceHeight = static_cast<uint16_t>(Bits(value, 10, 10) + 1);
            break;
        case kBpCopyDestination:
            s.copy.destination = value;
            break;
        case kBpCopyDestinationSize:
            s.copy.destinationWidth = static_cast<uint16_t>(Bits(value, 0, 12));
            s.copy.destinationHeight = static_cast<uint16_t>(Bits(value, 12, 12));
            break;
        case kBpCopyYScale:
            s.copy.yScale = static_cast<uint16_t>(Bits(value, 0, 9));
            break;
        case kBpClearAr:
            s.copy.clearColour.a = static_cast<uint8_t>(value >> 8);
            s.copy.clearColour.r = static_cast<uint8_t>(value);
            break;
        case kBpClearGb:
            s.copy.clearColour.g = static_cast<uint8_t>(value >> 8);
            s.copy.clearColour.b = static_cast<uint8_t>(value);
            break;
        case kBpClearZ:
            s.copy.clearDepth = value;
            break;
        case kBpCopyFilter0:
            for (int i = 0; i < 4; ++i) {
                s.copy.verticalFilter[i] = static_cast<uint8_t>(Bits(value, 6 * i, 6));
            }
            break;
        case kBpCopyFilter1:
            for (int i = 0; i < 3; ++i) {
                s.copy.verticalFilter[4 + i] = static_cast<uint8_t>(Bits(value, 6 * i, 6));
            }
            break;
        case kBpTlutSource:
            s.tlutSource = value;
            break;
        case kBpCopyExecute:
            return BpAction::Copy;
        case kBpTlutLoad:
            return BpAction::LoadTlut;
        case kBpToken:
            s.token = static_cast<uint16_t>(value);
            return BpAction::Token;
        case kBpTokenInterrupt:
            s.token = static_cast<uint16_t>(value);
            return BpAction::TokenInterrupt;
        case kBpDrawDone:
            return BpAction::DrawDone;
        case kBpPixelSync:
            return BpAction::PixelSync;
        case kBpTexInvalidate:
            return BpAction::InvalidateTextures;
        default:
            break;
    }
    return BpAction::None;
}

void ResetGpuState(GpuState& state) {
    state = GpuState{};
    for (int i = 0; i < 16; ++i) {
        TevStageConfig& stage = state.stages[i];
        stage.colour = {};
        stage.alpha = {};
        stage.alpha.a = stage.alpha.b = stage.alpha.c = stage.alpha.d = 7;
    }
}

}  // namespace gx
