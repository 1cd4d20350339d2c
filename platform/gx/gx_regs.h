#pragma once

// The command stream of the graphics processor: opcodes (the console's), and
// the register numbers of its three register files. CP registers describe
// vertices, XF registers and memory hold the transform unit's state, BP
// registers hold everything after set-up (rasteriser, texture units, TEV,
// pixel engine, copies). Field layouts marked "ours" are the host's own.

#include <bit>
#include <cstdint>

namespace gx {

// --- opcodes
constexpr uint8_t kOpNop = 0x00;
constexpr uint8_t kOpLoadCp = 0x08;  // u8 register, u32 value
constexpr uint8_t kOpLoadXf = 0x10;  // u16 count - 1, u16 address, count × u32
constexpr uint8_t kOpLoadIndexA =
    0x20;  // position matrices: u16 index, u16 (n - 1) << 12 | address
constexpr uint8_t kOpLoadIndexB = 0x28;  // normal matrices
constexpr uint8_t kOpLoadIndexC = 0x30;  // texture matrices
constexpr uint8_t kOpLoadIndexD = 0x38;  // lights
constexpr uint8_t kOpCallList = 0x40;    // u32 address, u32 size
constexpr uint8_t kOpInvalidateVertexCache = 0x48;
constexpr uint8_t kOpLoadBp = 0x61;         // u32: register << 24 | value
constexpr uint8_t kOpPrimitiveMask = 0xF8;  // primitives are 0x80-0xBF with the format in bits 0-2

// --- CP registers
constexpr uint8_t kCpMatrixIndexA =
    0x30;  // position matrix bits 0-5, texture matrices 0-3 from bit 6
constexpr uint8_t kCpMatrixIndexB = 0x40;  // texture matrices 4-7
constexpr uint8_t kCpVcdLow = 0x50;
constexpr uint8_t kCpVcdHigh = 0x60;
constexpr uint8_t kCpVatA = 0x70;  // + format
constexpr uint8_t kCpVatB = 0x80;
constexpr uint8_t kCpVatC = 0x90;
constexpr uint8_t kCpArrayBase =
    0xA0;  // + array (0-11 vertex attributes, 12-15 matrix/light arrays)
constexpr uint8_t kCpArrayStride = 0xB0;  // + array

// --- XF memory and registers (addresses in 32-bit words)
constexpr uint16_t kXfPositionMatrices = 0x0000;  // 64 rows of 4 words
constexpr uint16_t kXfNormalMatrices = 0x0400;    // 32 rows of 3 words
constexpr uint16_t kXfPostMatrices = 0x0500;      // 64 rows of 4 words
constexpr uint16_t kXfLights = 0x0600;            // 8 lights of 16 words
constexpr uint16_t kXfMemoryEnd = 0x0680;
constexpr uint16_t kXfLightColour = 3;     // word of a light: packed RGBA
constexpr uint16_t kXfLightPosition = 10;  // three floats
constexpr uint16_t kXfLightDirection = 13;

constexpr uint16_t kXfNumColours = 0x1009;
constexpr uint16_t kXfAmbient0 = 0x100A;     // + channel
constexpr uint16_t kXfMaterial0 = 0x100C;    // + channel
constexpr uint16_t kXfColourCtrl0 = 0x100E;  // colour 0, colour 1, alpha 0, alpha 1
constexpr uint16_t kXfMatrixIndexA = 0x1018;
constexpr uint16_t kXfMatrixIndexB = 0x1019;
constexpr uint16_t kXfViewport = 0x101A;    // scale x, y, z, offset x, y, z (floats)
constexpr uint16_t kXfProjection = 0x1020;  // six parameters and the type
constexpr uint16_t kXfNumTexGens = 0x103F;
constexpr uint16_t kXfTexGen0 = 0x1040;      // + coordinate (ours: type, source, normalise)
constexpr uint16_t kXfPostTexGen0 = 0x1050;  // + coordinate: post matrix
constexpr uint16_t kXfRegistersEnd = 0x1058;

// Channel control word (XF): material source bit 0, lighting bit 1, light
// mask 0-3 bits 2-5, ambient source bit 6, diffuse bits 7-8, attenuation
// bits 9-10, light mask 4-7 bits 11-14.

// --- BP registers
constexpr uint8_t kBpGenMode =
    0x00;  // ours: texgens 0-3, channels 4-6, stages-1 10-13, cull 14-15, AA 16
constexpr uint8_t kBpSamplePattern0 = 0x01;  // ours: three sample points per register, 4 bits each
constexpr uint8_t kBpScissorTopLeft = 0x20;  // top 0-10, left 12-22, biased by 342
constexpr uint8_t kBpScissorBottomRight = 0x21;
constexpr uint8_t kBpTevOrder0 =
    0x28;  // + stage / 2: map 0-2, coord 3-5, enable 6, channel 7-9; odd stage + 12
constexpr uint8_t kBpZMode = 0x40;      // enable 0, function 1-3, update 4
constexpr uint8_t kBpBlendMode = 0x41;  // blend 0, logic 1, dither 2, colour 3, alpha 4, dst 5-7,
                                        // src 8-10, subtract 11, logic op 12-15
constexpr uint8_t kBpPixelControl =
    0x43;  // pixel format 0-2, depth format 3-5, depth before texturing 6
constexpr uint8_t kBpDrawDone = 0x45;
constexpr uint8_t kBpPixelSync = 0x46;  // ours: waits for pixel operations, no state
constexpr uint8_t kBpToken = 0x47;
constexpr uint8_t kBpTokenInterrupt = 0x48;
constexpr uint8_t kBpCopySourceTopLeft = 0x49;    // left 0-9, top 10-19
constexpr uint8_t kBpCopySourceSize = 0x4A;       // width - 1 0-9, height - 1 10-19
constexpr uint8_t kBpCopyDestination = 0x4B;      // encoded address (24 bits)
constexpr uint8_t kBpCopyDestinationSize = 0x4D;  // ours: width 0-11 (texture copies: height 12-23)
constexpr uint8_t kBpCopyYScale = 0x4E;           // 256 / scale, 9 bits
constexpr uint8_t kBpClearAr = 0x4F;
constexpr uint8_t kBpClearGb = 0x50;
constexpr uint8_t kBpClearZ = 0x51;
// Copy execute, ours: clamp top 0, clamp bottom 1, texture format 2-8, gamma 9-10,
// clear 11, halve 12, display copy 13, vertical filter 14.
constexpr uint8_t kBpCopyExecute = 0x52;
constexpr uint8_t kBpCopyFilter0 = 0x53;    // ours: coefficients 0-3, 6 bits each
constexpr uint8_t kBpCopyFilter1 = 0x54;    // coefficients 4-6
constexpr uint8_t kBpScissorOffset = 0x59;  // (x + 342) / 2 0-9, (y + 342) / 2 10-19
constexpr uint8_t kBpTlutSource = 0x64;     // encoded address
constexpr uint8_t kBpTlutLoad = 0x65;       // ours: slot 0-3, format 4-5, entries 8-16
constexpr uint8_t kBpTexInvalidate = 0x66;
// Texture map m (0-7): ours.
constexpr uint8_t kBpTexMode0 = 0x80;   // wrap s 0-1, wrap t 2-3, mag 4, min 5-7, edge lod 8, bias
                                        // clamp 9, lod bias (s2.5 × 32) 10-19
constexpr uint8_t kBpTexMode1 = 0x88;   // min lod 0-7, max lod 8-15 (4.4 fixed point)
constexpr uint8_t kBpTexImage0 = 0x90;  // width - 1 0-9, height - 1 10-19, format 20-23
constexpr uint8_t kBpTexImage3 = 0x98;  // encoded address
constexpr uint8_t kBpTexTlut =
    0xA0;  // ours: tlut slot 0-3, colour indexed 4, mipmapped 5, format high bits 6-7
constexpr uint8_t kBpTevColourEnv0 = 0xC0;     // + 2 × stage: d 0-3, c 4-7, b 8-11, a 12-15, bias
                                               // 16-17, sub 18, clamp 19, scale 20-21, dest 22-23
constexpr uint8_t kBpTevAlphaEnv0 = 0xC1;      // d 4-6, c 7-9, b 10-12, a 13-15, then as colour
constexpr uint8_t kBpTevRegisterLow0 = 0xE0;   // + 2 × register: red 0-10, alpha 12-22, konst 23
constexpr uint8_t kBpTevRegisterHigh0 = 0xE1;  // blue 0-10, green 12-22, konst 23
constexpr uint8_t kBpFogA = 0xEE;              // ours: the 24 high bits of a float
constexpr uint8_t kBpFogB = 0xEF;
constexpr uint8_t kBpFogC = 0xF0;
constexpr uint8_t kBpFogType = 0xF1;  // type 0-3
constexpr uint8_t kBpFogColour = 0xF2;
constexpr uint8_t kBpAlphaCompare =
    0xF3;  // ref0 0-7, ref1 8-15, comp0 16-18, comp1 19-21, op 22-23
constexpr uint8_t kBpKonstSelect0 =
    0xF6;  // + stage / 2: colour 4-8, alpha 9-13, odd stage colour 14-18, alpha 19-23

constexpr int32_t kGuardBias = 342;

// Floats in 24-bit fields keep their top 24 bits.
inline uint32_t FloatTo24(float value) {
    return std::bit_cast<uint32_t>(value) >> 8;
}
inline float FloatFrom24(uint32_t bits) {
    return std::bit_cast<float>(bits << 8);
}

inline uint32_t Bits(uint32_t value, unsigned shift, unsigned count) {
    return (value >> shift) & ((1u << count) - 1u);
}

}  // namespace gx
