/*
 * Supplies the painter's parameter layout as X-macros: the includer passes a macro X and a list
 * expands it once per row, so declarations, defaults and lookups can be built from the same rows
 * and agree. WP_REGION_TYPES lists the types, its Type token completes the name of the matching
 * WP_PARAMS_ list, and WP_ALL_PARAMS expands the lists one after another. A type's payload size is
 * 4, since rows start at offset 4, plus 4 for each float or integer and 16 for each name: Lighting
 * has 4 + 8 * 4 + 10 * 16 = 196. A new row must therefore change the type's size and count too.
 */
#pragma once

// The region types and their parameters, generated from the level designers'
// parameter tables: one line per parameter in slot order, giving the getter
// name, the kind (F float, I signed 32-bit, N name), the payload offset, the
// default and the index among the parameters of the same kind.

// X(number, Type, payloadBytes, floats, integers, names)
#define WP_REGION_TYPES(X) \
    X(0, MusicTrigger, 12, 0, 2, 0) \
    X(1, Mix, 8, 0, 1, 0) \
    X(2, Ambience, 8, 0, 1, 0) \
    X(3, Speech, 8, 0, 1, 0) \
    X(4, Camera, 8, 1, 0, 0) \
    X(5, Fog, 116, 24, 4, 0) \
    X(6, LightGlow, 116, 28, 0, 0) \
    X(7, ScreenTint, 100, 24, 0, 0) \
    X(8, SkyBox, 8, 1, 0, 0) \
    X(9, Sun, 1364, 296, 44, 0) \
    X(10, Surface, 24, 4, 1, 0) \
    X(11, Lighting, 196, 8, 0, 10) \
    X(12, Weather, 204, 49, 1, 0) \
    X(13, IndicatorBeams, 116, 28, 0, 0) \
    X(14, SnowBlow, 68, 16, 0, 0) \
    X(15, ToneMapping, 36, 8, 0, 0) \
    X(16, SpecularHighlight, 20, 4, 0, 0) \
    X(17, Bloom, 12, 1, 1, 0) \
    X(18, Character, 32, 7, 0, 0)

// Row order is slot order, so a row inserted in the middle renumbers the slots after it; here Type
// is slot 0 and Value slot 1. The last row ends at 8 + 4 = 12, the size in the type table. Every
// row but the last needs its trailing backslash, and a // comment inside a list would swallow the
// rows below it, because the preprocessor joins lines before it removes comments.
#define WP_PARAMS_MusicTrigger(X) \
    X(Type, I, 4, -1, 0) \
    X(Value, I, 8, -1, 1)

// The default of -1 depends on the signed kind: the same four bytes read as unsigned give
// 4294967295, and a test for a negative value would then fail.
#define WP_PARAMS_Mix(X) \
    X(MixPreset, I, 4, -1, 0)

// The row has the same kind, offset, default and index as those of Mix and Speech, so only the
// region type tells these three payloads apart; neither size nor layout can.
#define WP_PARAMS_Ambience(X) \
    X(BankID, I, 4, -1, 0)

// Index 0 counts within this type alone. Mix and Ambience have an integer 0 of their own, so
// finding a value by kind and index needs the region type as well.
#define WP_PARAMS_Speech(X) \
    X(SpeechID, I, 4, -1, 0)

// The payload is 8 bytes, as for Speech, but holds a float, so a reader has to go by the kind and
// not by the size. With a default of 30000.0f, zero-filled storage is no substitute for applying
// the defaults.
#define WP_PARAMS_Camera(X) \
    X(DrawDistance, F, 4, 30000.0f, 0)

// Parameters come in sets of four: the plain name, then the suffixes 1 to 3. Slot order keeps the
// four values of a component together, but the colours are stored as R, G, B triples 12 bytes
// apart, so their offsets do not rise with the slots. FogColourG2 lies at 52 + 2 * 12 + 4 = 80,
// while its float index is 16 + 2 = 18. Never derive an offset from an index here. The exponents
// are integers and start again at index 0, although they follow 24 floats.
#define WP_PARAMS_Fog(X) \
    X(FogDensity, F, 4, 0.0f, 0) \
    X(FogDensity1, F, 8, 0.0f, 1) \
    X(FogDensity2, F, 12, 0.0f, 2) \
    X(FogDensity3, F, 16, 0.0f, 3) \
    X(FogNear, F, 20, 3000.0f, 4) \
    X(FogNear1, F, 24, 3000.0f, 5) \
    X(FogNear2, F, 28, 3000.0f, 6) \
    X(FogNear3, F, 32, 3000.0f, 7) \
    X(FogFar, F, 36, 10000.0f, 8) \
    X(FogFar1, F, 40, 10000.0f, 9) \
    X(FogFar2, F, 44, 10000.0f, 10) \
    X(FogFar3, F, 48, 10000.0f, 11) \
    X(FogColourR, F, 52, 0.43f, 12) \
    X(FogColourR1, F, 64, 0.43f, 13) \
    X(FogColourR2, F, 76, 0.43f, 14) \
    X(FogColourR3, F, 88, 0.43f, 15) \
    X(FogColourG, F, 56, 0.55f, 16) \
    X(FogColourG1, F, 68, 0.55f, 17) \
    X(FogColourG2, F, 80, 0.55f, 18) \
    X(FogColourG3, F, 92, 0.55f, 19) \
    X(FogColourB, F, 60, 0.71f, 20) \
    X(FogColourB1, F, 72, 0.71f, 21) \
    X(FogColourB2, F, 84, 0.71f, 22) \
    X(FogColourB3, F, 96, 0.71f, 23) \
    X(FogExponent, I, 100, 1, 0) \
    X(FogExponent1, I, 104, 1, 1) \
    X(FogExponent2, I, 108, 1, 2) \
    X(FogExponent3, I, 112, 1, 3)

// All values are floats in storage order, so offset = 4 + 4 * index holds for the whole list:
// LightGlowSourceIntensity1 has index 13 and offset 56. Take care with the last two groups, whose
// base names already end in a digit: LightGlowBlend2 is a first value and LightGlowBlend21 the
// second of the same group, not number 21 of another. These two groups default to 0.0f, the five
// before them to 1.0f.
#define WP_PARAMS_LightGlow(X) \
    X(LightGlowCutoff, F, 4, 1.0f, 0) \
    X(LightGlowCutoff1, F, 8, 1.0f, 1) \
    X(LightGlowCutoff2, F, 12, 1.0f, 2) \
    X(LightGlowCutoff3, F, 16, 1.0f, 3) \
    X(LightGlowCutoffScale, F, 20, 1.0f, 4) \
    X(LightGlowCutoffScale1, F, 24, 1.0f, 5) \
    X(LightGlowCutoffScale2, F, 28, 1.0f, 6) \
    X(LightGlowCutoffScale3, F, 32, 1.0f, 7) \
    X(LightGlowCopyIntensity, F, 36, 1.0f, 8) \
    X(LightGlowCopyIntensity1, F, 40, 1.0f, 9) \
    X(LightGlowCopyIntensity2, F, 44, 1.0f, 10) \
    X(LightGlowCopyIntensity3, F, 48, 1.0f, 11) \
    X(LightGlowSourceIntensity, F, 52, 1.0f, 12) \
    X(LightGlowSourceIntensity1, F, 56, 1.0f, 13) \
    X(LightGlowSourceIntensity2, F, 60, 1.0f, 14) \
    X(LightGlowSourceIntensity3, F, 64, 1.0f, 15) \
    X(LightGlowFrameIntensity, F, 68, 1.0f, 16) \
    X(LightGlowFrameIntensity1, F, 72, 1.0f, 17) \
    X(LightGlowFrameIntensity2, F, 76, 1.0f, 18) \
    X(LightGlowFrameIntensity3, F, 80, 1.0f, 19) \
    X(LightGlowBlend2, F, 84, 0.0f, 20) \
    X(LightGlowBlend21, F, 88, 0.0f, 21) \
    X(LightGlowBlend22, F, 92, 0.0f, 22) \
    X(LightGlowBlend23, F, 96, 0.0f, 23) \
    X(LightGlowBlend3, F, 100, 0.0f, 24) \
    X(LightGlowBlend31, F, 104, 0.0f, 25) \
    X(LightGlowBlend32, F, 108, 0.0f, 26) \
    X(LightGlowBlend33, F, 112, 0.0f, 27)

// Storage goes set by set, 24 bytes each: scale R, G, B, then offset R, G, B. Slots go component
// by component instead, four sets at a time. ScreenTintOffsetG2 is component 4 of set 2, so its
// offset is 4 + 2 * 24 + 4 * 4 = 68 and its index 4 * 4 + 2 = 18. Copying the payload straight
// into an array ordered by index would mix up the components. Scales default to 1.0f and offsets
// to 0.0f.
#define WP_PARAMS_ScreenTint(X) \
    X(ScreenTintScaleR, F, 4, 1.0f, 0) \
    X(ScreenTintScaleR1, F, 28, 1.0f, 1) \
    X(ScreenTintScaleR2, F, 52, 1.0f, 2) \
    X(ScreenTintScaleR3, F, 76, 1.0f, 3) \
    X(ScreenTintScaleG, F, 8, 1.0f, 4) \
    X(ScreenTintScaleG1, F, 32, 1.0f, 5) \
    X(ScreenTintScaleG2, F, 56, 1.0f, 6) \
    X(ScreenTintScaleG3, F, 80, 1.0f, 7) \
    X(ScreenTintScaleB, F, 12, 1.0f, 8) \
    X(ScreenTintScaleB1, F, 36, 1.0f, 9) \
    X(ScreenTintScaleB2, F, 60, 1.0f, 10) \
    X(ScreenTintScaleB3, F, 84, 1.0f, 11) \
    X(ScreenTintOffsetR, F, 16, 0.0f, 12) \
    X(ScreenTintOffsetR1, F, 40, 0.0f, 13) \
    X(ScreenTintOffsetR2, F, 64, 0.0f, 14) \
    X(ScreenTintOffsetR3, F, 88, 0.0f, 15) \
    X(ScreenTintOffsetG, F, 20, 0.0f, 16) \
    X(ScreenTintOffsetG1, F, 44, 0.0f, 17) \
    X(ScreenTintOffsetG2, F, 68, 0.0f, 18) \
    X(ScreenTintOffsetG3, F, 92, 0.0f, 19) \
    X(ScreenTintOffsetB, F, 24, 0.0f, 20) \
    X(ScreenTintOffsetB1, F, 48, 0.0f, 21) \
    X(ScreenTintOffsetB2, F, 72, 0.0f, 22) \
    X(ScreenTintOffsetB3, F, 96, 0.0f, 23)

// A single value with no suffixed variants, so code that expects four values for each parameter
// cannot treat this type like Fog or SnowBlow.
#define WP_PARAMS_SkyBox(X) \
    X(SkyBoxRotation, F, 4, 0.0f, 0)

// SunColor is stored as R, G, B triples 12 bytes apart, but RaysStart and RaysEnd keep the four
// values of a component together, so one colour rule does not fit all. The lens rows run set by
// set, nine lenses of seven values each. For set s, lens k and value p, the offset is 356 + 252 *
// s + 28 * k + 4 * p: Lens2_Scale1 gives 356 + 252 + 56 + 20 = 684. Its float index is 80 + 54 * s
// + 6 * k + p = 151. A lens type is an integer with index 8 + 9 * s + k, after the eight counts
// and sun types.
#define WP_PARAMS_Sun(X) \
    X(SunPitchOffset, F, 4, 0.0f, 0) \
    X(SunPitchOffset1, F, 8, 0.0f, 1) \
    X(SunPitchOffset2, F, 12, 0.0f, 2) \
    X(SunPitchOffset3, F, 16, 0.0f, 3) \
    X(SunYawOffset, F, 20, 0.0f, 4) \
    X(SunYawOffset1, F, 24, 0.0f, 5) \
    X(SunYawOffset2, F, 28, 0.0f, 6) \
    X(SunYawOffset3, F, 32, 0.0f, 7) \
    X(SunColorR, F, 36, 1.0f, 8) \
    X(SunColorR1, F, 48, 1.0f, 9) \
    X(SunColorR2, F, 60, 1.0f, 10) \
    X(SunColorR3, F, 72, 1.0f, 11) \
    X(SunColorG, F, 40, 0.0f, 12) \
    X(SunColorG1, F, 52, 0.0f, 13) \
    X(SunColorG2, F, 64, 0.0f, 14) \
    X(SunColorG3, F, 76, 0.0f, 15) \
    X(SunColorB, F, 44, 0.0f, 16) \
    X(SunColorB1, F, 56, 0.0f, 17) \
    X(SunColorB2, F, 68, 0.0f, 18) \
    X(SunColorB3, F, 80, 0.0f, 19) \
    X(RaysStartR, F, 84, 0.1f, 20) \
    X(RaysStartR1, F, 88, 0.1f, 21) \
    X(RaysStartR2, F, 92, 0.1f, 22) \
    X(RaysStartR3, F, 96, 0.1f, 23) \
    X(RaysStartG, F, 100, 0.1f, 24) \
    X(RaysStartG1, F, 104, 0.1f, 25) \
    X(RaysStartG2, F, 108, 0.1f, 26) \
    X(RaysStartG3, F, 112, 0.1f, 27) \
    X(RaysStartB, F, 116, 0.0f, 28) \
    X(RaysStartB1, F, 120, 0.0f, 29) \
    X(RaysStartB2, F, 124, 0.0f, 30) \
    X(RaysStartB3, F, 128, 0.0f, 31) \
    X(RaysEndR, F, 132, 0.0f, 32) \
    X(RaysEndR1, F, 136, 0.0f, 33) \
    X(RaysEndR2, F, 140, 0.0f, 34) \
    X(RaysEndR3, F, 144, 0.0f, 35) \
    X(RaysEndG, F, 148, 0.0f, 36) \
    X(RaysEndG1, F, 152, 0.0f, 37) \
    X(RaysEndG2, F, 156, 0.0f, 38) \
    X(RaysEndG3, F, 160, 0.0f, 39) \
    X(RaysEndB, F, 164, 0.0f, 40) \
    X(RaysEndB1, F, 168, 0.0f, 41) \
    X(RaysEndB2, F, 172, 0.0f, 42) \
    X(RaysEndB3, F, 176, 0.0f, 43) \
    X(RaysThicknessStart, F, 180, 8.0f, 44) \
    X(RaysThicknessStart1, F, 184, 8.0f, 45) \
    X(RaysThicknessStart2, F, 188, 8.0f, 46) \
    X(RaysThicknessStart3, F, 192, 8.0f, 47) \
    X(RaysThicknessEnd, F, 196, 30.0f, 48) \
    X(RaysThicknessEnd1, F, 200, 30.0f, 49) \
    X(RaysThicknessEnd2, F, 204, 30.0f, 50) \
    X(RaysThicknessEnd3, F, 208, 30.0f, 51) \
    X(RaysBlendThicknessStart, F, 212, 5.0f, 52) \
    X(RaysBlendThicknessStart1, F, 216, 5.0f, 53) \
    X(RaysBlendThicknessStart2, F, 220, 5.0f, 54) \
    X(RaysBlendThicknessStart3, F, 224, 5.0f, 55) \
    X(RaysBlendThicknessEnd, F, 228, 10.0f, 56) \
    X(RaysBlendThicknessEnd1, F, 232, 10.0f, 57) \
    X(RaysBlendThicknessEnd2, F, 236, 10.0f, 58) \
    X(RaysBlendThicknessEnd3, F, 240, 10.0f, 59) \
    X(RaysLength, F, 244, 300.0f, 60) \
    X(RaysLength1, F, 248, 300.0f, 61) \
    X(RaysLength2, F, 252, 300.0f, 62) \
    X(RaysLength3, F, 256, 300.0f, 63) \
    X(RaysCount, I, 260, 7, 0) \
    X(RaysCount1, I, 264, 7, 1) \
    X(RaysCount2, I, 268, 7, 2) \
    X(RaysCount3, I, 272, 7, 3) \
    X(SunIntensity, F, 276, 0.5f, 64) \
    X(SunIntensity1, F, 280, 0.5f, 65) \
    X(SunIntensity2, F, 284, 0.5f, 66) \
    X(SunIntensity3, F, 288, 0.5f, 67) \
    X(SunType, I, 292, 0, 4) \
    X(SunType1, I, 296, 0, 5) \
    X(SunType2, I, 300, 0, 6) \
    X(SunType3, I, 304, 0, 7) \
    X(LensIntensity, F, 308, 1.0f, 68) \
    X(LensIntensity1, F, 312, 1.0f, 69) \
    X(LensIntensity2, F, 316, 1.0f, 70) \
    X(LensIntensity3, F, 320, 1.0f, 71) \
    X(LensRadius, F, 324, 300.0f, 72) \
    X(LensRadius1, F, 328, 300.0f, 73) \
    X(LensRadius2, F, 332, 300.0f, 74) \
    X(LensRadius3, F, 336, 300.0f, 75) \
    X(SunRadius, F, 340, 150.0f, 76) \
    X(SunRadius1, F, 344, 150.0f, 77) \
    X(SunRadius2, F, 348, 150.0f, 78) \
    X(SunRadius3, F, 352, 150.0f, 79) \
    X(Lens0_ColorR, F, 356, 1.0f, 80) \
    X(Lens0_ColorG, F, 360, 0.0f, 81) \
    X(Lens0_ColorB, F, 364, 0.0f, 82) \
    X(Lens0_Intensity, F, 368, 1.0f, 83) \
    X(Lens0_Position, F, 372, 1.0f, 84) \
    X(Lens0_Scale, F, 376, 0.2f, 85) \
    X(Lens0_Type, I, 380, 0, 8) \
    X(Lens1_ColorR, F, 384, 1.0f, 86) \
    X(Lens1_ColorG, F, 388, 0.0f, 87) \
    X(Lens1_ColorB, F, 392, 0.0f, 88) \
    X(Lens1_Intensity, F, 396, 1.0f, 89) \
    X(Lens1_Position, F, 400, 1.0f, 90) \
    X(Lens1_Scale, F, 404, 0.2f, 91) \
    X(Lens1_Type, I, 408, 0, 9) \
    X(Lens2_ColorR, F, 412, 1.0f, 92) \
    X(Lens2_ColorG, F, 416, 0.0f, 93) \
    X(Lens2_ColorB, F, 420, 0.0f, 94) \
    X(Lens2_Intensity, F, 424, 1.0f, 95) \
    X(Lens2_Position, F, 428, 1.0f, 96) \
    X(Lens2_Scale, F, 432, 0.2f, 97) \
    X(Lens2_Type, I, 436, 0, 10) \
    X(Lens3_ColorR, F, 440, 1.0f, 98) \
    X(Lens3_ColorG, F, 444, 0.0f, 99) \
    X(Lens3_ColorB, F, 448, 0.0f, 100) \
    X(Lens3_Intensity, F, 452, 1.0f, 101) \
    X(Lens3_Position, F, 456, 1.0f, 102) \
    X(Lens3_Scale, F, 460, 0.2f, 103) \
    X(Lens3_Type, I, 464, 0, 11) \
    X(Lens4_ColorR, F, 468, 1.0f, 104) \
    X(Lens4_ColorG, F, 472, 0.0f, 105) \
    X(Lens4_ColorB, F, 476, 0.0f, 106) \
    X(Lens4_Intensity, F, 480, 1.0f, 107) \
    X(Lens4_Position, F, 484, 1.0f, 108) \
    X(Lens4_Scale, F, 488, 0.2f, 109) \
    X(Lens4_Type, I, 492, 0, 12) \
    X(Lens5_ColorR, F, 496, 1.0f, 110) \
    X(Lens5_ColorG, F, 500, 0.0f, 111) \
    X(Lens5_ColorB, F, 504, 0.0f, 112) \
    X(Lens5_Intensity, F, 508, 1.0f, 113) \
    X(Lens5_Position, F, 512, 1.0f, 114) \
    X(Lens5_Scale, F, 516, 0.2f, 115) \
    X(Lens5_Type, I, 520, 0, 13) \
    X(Lens6_ColorR, F, 524, 1.0f, 116) \
    X(Lens6_ColorG, F, 528, 0.0f, 117) \
    X(Lens6_ColorB, F, 532, 0.0f, 118) \
    X(Lens6_Intensity, F, 536, 1.0f, 119) \
    X(Lens6_Position, F, 540, 1.0f, 120) \
    X(Lens6_Scale, F, 544, 0.2f, 121) \
    X(Lens6_Type, I, 548, 0, 14) \
    X(Lens7_ColorR, F, 552, 1.0f, 122) \
    X(Lens7_ColorG, F, 556, 0.0f, 123) \
    X(Lens7_ColorB, F, 560, 0.0f, 124) \
    X(Lens7_Intensity, F, 564, 1.0f, 125) \
    X(Lens7_Position, F, 568, 1.0f, 126) \
    X(Lens7_Scale, F, 572, 0.2f, 127) \
    X(Lens7_Type, I, 576, 0, 15) \
    X(Lens8_ColorR, F, 580, 1.0f, 128) \
    X(Lens8_ColorG, F, 584, 0.0f, 129) \
    X(Lens8_ColorB, F, 588, 0.0f, 130) \
    X(Lens8_Intensity, F, 592, 1.0f, 131) \
    X(Lens8_Position, F, 596, 1.0f, 132) \
    X(Lens8_Scale, F, 600, 0.2f, 133) \
    X(Lens8_Type, I, 604, 0, 16) \
    X(Lens0_ColorR1, F, 608, 1.0f, 134) \
    X(Lens0_ColorG1, F, 612, 0.0f, 135) \
    X(Lens0_ColorB1, F, 616, 0.0f, 136) \
    X(Lens0_Intensity1, F, 620, 1.0f, 137) \
    X(Lens0_Position1, F, 624, 1.0f, 138) \
    X(Lens0_Scale1, F, 628, 0.2f, 139) \
    X(Lens0_Type1, I, 632, 0, 17) \
    X(Lens1_ColorR1, F, 636, 1.0f, 140) \
    X(Lens1_ColorG1, F, 640, 0.0f, 141) \
    X(Lens1_ColorB1, F, 644, 0.0f, 142) \
    X(Lens1_Intensity1, F, 648, 1.0f, 143) \
    X(Lens1_Position1, F, 652, 1.0f, 144) \
    X(Lens1_Scale1, F, 656, 0.2f, 145) \
    X(Lens1_Type1, I, 660, 0, 18) \
    X(Lens2_ColorR1, F, 664, 1.0f, 146) \
    X(Lens2_ColorG1, F, 668, 0.0f, 147) \
    X(Lens2_ColorB1, F, 672, 0.0f, 148) \
    X(Lens2_Intensity1, F, 676, 1.0f, 149) \
    X(Lens2_Position1, F, 680, 1.0f, 150) \
    X(Lens2_Scale1, F, 684, 0.2f, 151) \
    X(Lens2_Type1, I, 688, 0, 19) \
    X(Lens3_ColorR1, F, 692, 1.0f, 152) \
    X(Lens3_ColorG1, F, 696, 0.0f, 153) \
    X(Lens3_ColorB1, F, 700, 0.0f, 154) \
    X(Lens3_Intensity1, F, 704, 1.0f, 155) \
    X(Lens3_Position1, F, 708, 1.0f, 156) \
    X(Lens3_Scale1, F, 712, 0.2f, 157) \
    X(Lens3_Type1, I, 716, 0, 20) \
    X(Lens4_ColorR1, F, 720, 1.0f, 158) \
    X(Lens4_ColorG1, F, 724, 0.0f, 159) \
    X(Lens4_ColorB1, F, 728, 0.0f, 160) \
    X(Lens4_Intensity1, F, 732, 1.0f, 161) \
    X(Lens4_Position1, F, 736, 1.0f, 162) \
    X(Lens4_Scale1, F, 740, 0.2f, 163) \
    X(Lens4_Type1, I, 744, 0, 21) \
    X(Lens5_ColorR1, F, 748, 1.0f, 164) \
    X(Lens5_ColorG1, F, 752, 0.0f, 165) \
    X(Lens5_ColorB1, F, 756, 0.0f, 166) \
    X(Lens5_Intensity1, F, 760, 1.0f, 167) \
    X(Lens5_Position1, F, 764, 1.0f, 168) \
    X(Lens5_Scale1, F, 768, 0.2f, 169) \
    X(Lens5_Type1, I, 772, 0, 22) \
    X(Lens6_ColorR1, F, 776, 1.0f, 170) \
    X(Lens6_ColorG1, F, 780, 0.0f, 171) \
    X(Lens6_ColorB1, F, 784, 0.0f, 172) \
    X(Lens6_Intensity1, F, 788, 1.0f, 173) \
    X(Lens6_Position1, F, 792, 1.0f, 174) \
    X(Lens6_Scale1, F, 796, 0.2f, 175) \
    X(Lens6_Type1, I, 800, 0, 23) \
    X(Lens7_ColorR1, F, 804, 1.0f, 176) \
    X(Lens7_ColorG1, F, 808, 0.0f, 177) \
    X(Lens7_ColorB1, F, 812, 0.0f, 178) \
    X(Lens7_Intensity1, F, 816, 1.0f, 179) \
    X(Lens7_Position1, F, 820, 1.0f, 180) \
    X(Lens7_Scale1, F, 824, 0.2f, 181) \
    X(Lens7_Type1, I, 828, 0, 24) \
    X(Lens8_ColorR1, F, 832, 1.0f, 182) \
    X(Lens8_ColorG1, F, 836, 0.0f, 183) \
    X(Lens8_ColorB1, F, 840, 0.0f, 184) \
    X(Lens8_Intensity1, F, 844, 1.0f, 185) \
    X(Lens8_Position1, F, 848, 1.0f, 186) \
    X(Lens8_Scale1, F, 852, 0.2f, 187) \
    X(Lens8_Type1, I, 856, 0, 25) \
    X(Lens0_ColorR2, F, 860, 1.0f, 188) \
    X(Lens0_ColorG2, F, 864, 0.0f, 189) \
    X(Lens0_ColorB2, F, 868, 0.0f, 190) \
    X(Lens0_Intensity2, F, 872, 1.0f, 191) \
    X(Lens0_Position2, F, 876, 1.0f, 192) \
    X(Lens0_Scale2, F, 880, 0.2f, 193) \
    X(Lens0_Type2, I, 884, 0, 26) \
    X(Lens1_ColorR2, F, 888, 1.0f, 194) \
    X(Lens1_ColorG2, F, 892, 0.0f, 195) \
    X(Lens1_ColorB2, F, 896, 0.0f, 196) \
    X(Lens1_Intensity2, F, 900, 1.0f, 197) \
    X(Lens1_Position2, F, 904, 1.0f, 198) \
    X(Lens1_Scale2, F, 908, 0.2f, 199) \
    X(Lens1_Type2, I, 912, 0, 27) \
    X(Lens2_ColorR2, F, 916, 1.0f, 200) \
    X(Lens2_ColorG2, F, 920, 0.0f, 201) \
    X(Lens2_ColorB2, F, 924, 0.0f, 202) \
    X(Lens2_Intensity2, F, 928, 1.0f, 203) \
    X(Lens2_Position2, F, 932, 1.0f, 204) \
    X(Lens2_Scale2, F, 936, 0.2f, 205) \
    X(Lens2_Type2, I, 940, 0, 28) \
    X(Lens3_ColorR2, F, 944, 1.0f, 206) \
    X(Lens3_ColorG2, F, 948, 0.0f, 207) \
    X(Lens3_ColorB2, F, 952, 0.0f, 208) \
    X(Lens3_Intensity2, F, 956, 1.0f, 209) \
    X(Lens3_Position2, F, 960, 1.0f, 210) \
    X(Lens3_Scale2, F, 964, 0.2f, 211) \
    X(Lens3_Type2, I, 968, 0, 29) \
    X(Lens4_ColorR2, F, 972, 1.0f, 212) \
    X(Lens4_ColorG2, F, 976, 0.0f, 213) \
    X(Lens4_ColorB2, F, 980, 0.0f, 214) \
    X(Lens4_Intensity2, F, 984, 1.0f, 215) \
    X(Lens4_Position2, F, 988, 1.0f, 216) \
    X(Lens4_Scale2, F, 992, 0.2f, 217) \
    X(Lens4_Type2, I, 996, 0, 30) \
    X(Lens5_ColorR2, F, 1000, 1.0f, 218) \
    X(Lens5_ColorG2, F, 1004, 0.0f, 219) \
    X(Lens5_ColorB2, F, 1008, 0.0f, 220) \
    X(Lens5_Intensity2, F, 1012, 1.0f, 221) \
    X(Lens5_Position2, F, 1016, 1.0f, 222) \
    X(Lens5_Scale2, F, 1020, 0.2f, 223) \
    X(Lens5_Type2, I, 1024, 0, 31) \
    X(Lens6_ColorR2, F, 1028, 1.0f, 224) \
    X(Lens6_ColorG2, F, 1032, 0.0f, 225) \
    X(Lens6_ColorB2, F, 1036, 0.0f, 226) \
    X(Lens6_Intensity2, F, 1040, 1.0f, 227) \
    X(Lens6_Position2, F, 1044, 1.0f, 228) \
    X(Lens6_Scale2, F, 1048, 0.2f, 229) \
    X(Lens6_Type2, I, 1052, 0, 32) \
    X(Lens7_ColorR2, F, 1056, 1.0f, 230) \
    X(Lens7_ColorG2, F, 1060, 0.0f, 231) \
    X(Lens7_ColorB2, F, 1064, 0.0f, 232) \
    X(Lens7_Intensity2, F, 1068, 1.0f, 233) \
    X(Lens7_Position2, F, 1072, 1.0f, 234) \
    X(Lens7_Scale2, F, 1076, 0.2f, 235) \
    X(Lens7_Type2, I, 1080, 0, 33) \
    X(Lens8_ColorR2, F, 1084, 1.0f, 236) \
    X(Lens8_ColorG2, F, 1088, 0.0f, 237) \
    X(Lens8_ColorB2, F, 1092, 0.0f, 238) \
    X(Lens8_Intensity2, F, 1096, 1.0f, 239) \
    X(Lens8_Position2, F, 1100, 1.0f, 240) \
    X(Lens8_Scale2, F, 1104, 0.2f, 241) \
    X(Lens8_Type2, I, 1108, 0, 34) \
    X(Lens0_ColorR3, F, 1112, 1.0f, 242) \
    X(Lens0_ColorG3, F, 1116, 0.0f, 243) \
    X(Lens0_ColorB3, F, 1120, 0.0f, 244) \
    X(Lens0_Intensity3, F, 1124, 1.0f, 245) \
    X(Lens0_Position3, F, 1128, 1.0f, 246) \
    X(Lens0_Scale3, F, 1132, 0.2f, 247) \
    X(Lens0_Type3, I, 1136, 0, 35) \
    X(Lens1_ColorR3, F, 1140, 1.0f, 248) \
    X(Lens1_ColorG3, F, 1144, 0.0f, 249) \
    X(Lens1_ColorB3, F, 1148, 0.0f, 250) \
    X(Lens1_Intensity3, F, 1152, 1.0f, 251) \
    X(Lens1_Position3, F, 1156, 1.0f, 252) \
    X(Lens1_Scale3, F, 1160, 0.2f, 253) \
    X(Lens1_Type3, I, 1164, 0, 36) \
    X(Lens2_ColorR3, F, 1168, 1.0f, 254) \
    X(Lens2_ColorG3, F, 1172, 0.0f, 255) \
    X(Lens2_ColorB3, F, 1176, 0.0f, 256) \
    X(Lens2_Intensity3, F, 1180, 1.0f, 257) \
    X(Lens2_Position3, F, 1184, 1.0f, 258) \
    X(Lens2_Scale3, F, 1188, 0.2f, 259) \
    X(Lens2_Type3, I, 1192, 0, 37) \
    X(Lens3_ColorR3, F, 1196, 1.0f, 260) \
    X(Lens3_ColorG3, F, 1200, 0.0f, 261) \
    X(Lens3_ColorB3, F, 1204, 0.0f, 262) \
    X(Lens3_Intensity3, F, 1208, 1.0f, 263) \
    X(Lens3_Position3, F, 1212, 1.0f, 264) \
    X(Lens3_Scale3, F, 1216, 0.2f, 265) \
    X(Lens3_Type3, I, 1220, 0, 38) \
    X(Lens4_ColorR3, F, 1224, 1.0f, 266) \
    X(Lens4_ColorG3, F, 1228, 0.0f, 267) \
    X(Lens4_ColorB3, F, 1232, 0.0f, 268) \
    X(Lens4_Intensity3, F, 1236, 1.0f, 269) \
    X(Lens4_Position3, F, 1240, 1.0f, 270) \
    X(Lens4_Scale3, F, 1244, 0.2f, 271) \
    X(Lens4_Type3, I, 1248, 0, 39) \
    X(Lens5_ColorR3, F, 1252, 1.0f, 272) \
    X(Lens5_ColorG3, F, 1256, 0.0f, 273) \
    X(Lens5_ColorB3, F, 1260, 0.0f, 274) \
    X(Lens5_Intensity3, F, 1264, 1.0f, 275) \
    X(Lens5_Position3, F, 1268, 1.0f, 276) \
    X(Lens5_Scale3, F, 1272, 0.2f, 277) \
    X(Lens5_Type3, I, 1276, 0, 40) \
    X(Lens6_ColorR3, F, 1280, 1.0f, 278) \
    X(Lens6_ColorG3, F, 1284, 0.0f, 279) \
    X(Lens6_ColorB3, F, 1288, 0.0f, 280) \
    X(Lens6_Intensity3, F, 1292, 1.0f, 281) \
    X(Lens6_Position3, F, 1296, 1.0f, 282) \
    X(Lens6_Scale3, F, 1300, 0.2f, 283) \
    X(Lens6_Type3, I, 1304, 0, 41) \
    X(Lens7_ColorR3, F, 1308, 1.0f, 284) \
    X(Lens7_ColorG3, F, 1312, 0.0f, 285) \
    X(Lens7_ColorB3, F, 1316, 0.0f, 286) \
    X(Lens7_Intensity3, F, 1320, 1.0f, 287) \
    X(Lens7_Position3, F, 1324, 1.0f, 288) \
    X(Lens7_Scale3, F, 1328, 0.2f, 289) \
    X(Lens7_Type3, I, 1332, 0, 42) \
    X(Lens8_ColorR3, F, 1336, 1.0f, 290) \
    X(Lens8_ColorG3, F, 1340, 0.0f, 291) \
    X(Lens8_ColorB3, F, 1344, 0.0f, 292) \
    X(Lens8_Intensity3, F, 1348, 1.0f, 293) \
    X(Lens8_Position3, F, 1352, 1.0f, 294) \
    X(Lens8_Scale3, F, 1356, 0.2f, 295) \
    X(Lens8_Type3, I, 1360, 0, 43)

// MaxPeeps is the fifth slot but the first integer, hence index 0 beside offset 20. Slot, index
// and offset are three separate numberings, and they part as soon as a list mixes kinds. It has
// one value, while the density has four.
#define WP_PARAMS_Surface(X) \
    X(SnowSparkleDensity, F, 4, 1.0f, 0) \
    X(SnowSparkleDensity1, F, 8, 1.0f, 1) \
    X(SnowSparkleDensity2, F, 12, 1.0f, 2) \
    X(SnowSparkleDensity3, F, 16, 1.0f, 3) \
    X(MaxPeeps, I, 20, 48, 0)

// Each name takes 16 bytes, so name i starts at 4 + 16 * i: TrafficIrradianceName, with index 7,
// lies at 116. The ten names end at 164, where the floats begin with an index of 0 again, so a
// float's offset is 164 + 4 * index. The 0 in the default column of an N row is a plain integer
// and not text, so an expansion has to treat that column by kind. Slot order and storage order
// agree throughout this list.
#define WP_PARAMS_Lighting(X) \
    X(LightIrradianceName, N, 4, 0, 0) \
    X(ShadowIrradianceName, N, 20, 0, 1) \
    X(TunnelIrradianceName, N, 36, 0, 2) \
    X(ObjectIrradianceName, N, 52, 0, 3) \
    X(MonsterIrradianceName, N, 68, 0, 4) \
    X(NISIrradianceName, N, 84, 0, 5) \
    X(NISShadowIrradianceName, N, 100, 0, 6) \
    X(TrafficIrradianceName, N, 116, 0, 7) \
    X(TrafficShadowIrradianceName, N, 132, 0, 8) \
    X(NISCloseIrradianceName, N, 148, 0, 9) \
    X(AmbientLightIntensityOffset, F, 164, 1.0f, 0) \
    X(RimLightIntensityOffset, F, 168, 0.75f, 1) \
    X(BoardR, F, 172, 1.0f, 2) \
    X(BoardG, F, 176, 1.0f, 3) \
    X(BoardB, F, 180, 1.0f, 4) \
    X(BoardShadowR, F, 184, 1.0f, 5) \
    X(BoardShadowG, F, 188, 1.0f, 6) \
    X(BoardShadowB, F, 192, 1.0f, 7)

// Groups of four stand among single values such as Temperature, so a slot cannot be split into
// parameter and set by dividing by four. The flake colours are stored as A, R, G, B, 16 bytes per
// set, while their slots run component by component: SnowFlakeColourG2 lies at 120 + 2 * 16 + 8 =
// 160 and has index 37 + 2 = 39. The fluff colour also has alpha first but only one set.
// AdditiveSnowfall is the one integer, with index 0 at offset 200, and it defaults to 1.
#define WP_PARAMS_Weather(X) \
    X(SnowIntensity, F, 4, 0.0f, 0) \
    X(SnowIntensity1, F, 8, 0.0f, 1) \
    X(SnowIntensity2, F, 12, 0.0f, 2) \
    X(SnowIntensity3, F, 16, 0.0f, 3) \
    X(FlakeSize, F, 20, 6.0f, 4) \
    X(FlakeSize1, F, 24, 6.0f, 5) \
    X(FlakeSize2, F, 28, 6.0f, 6) \
    X(FlakeSize3, F, 32, 6.0f, 7) \
    X(WindIntensity, F, 36, 0.0f, 8) \
    X(WindIntensity1, F, 40, 0.0f, 9) \
    X(WindIntensity2, F, 44, 0.0f, 10) \
    X(WindIntensity3, F, 48, 0.0f, 11) \
    X(WindRotation, F, 52, 0.0f, 12) \
    X(WindRotation1, F, 56, 0.0f, 13) \
    X(WindRotation2, F, 60, 0.0f, 14) \
    X(WindRotation3, F, 64, 0.0f, 15) \
    X(PlayerWindIntensity, F, 68, 0.0f, 16) \
    X(Temperature, F, 72, 10.0f, 17) \
    X(SnowFlurries, F, 76, 1.0f, 18) \
    X(SnowFlurries1, F, 80, 1.0f, 19) \
    X(SnowFlurries2, F, 84, 1.0f, 20) \
    X(SnowFlurries3, F, 88, 1.0f, 21) \
    X(SnowGravityMultiplier, F, 92, 1.0f, 22) \
    X(SnowGravityMultiplier1, F, 96, 1.0f, 23) \
    X(SnowGravityMultiplier2, F, 100, 1.0f, 24) \
    X(SnowGravityMultiplier3, F, 104, 1.0f, 25) \
    X(SnowFluffItensity, F, 108, 0.0f, 26) \
    X(SnowFluffWindIntensity, F, 112, 0.0f, 27) \
    X(LightningChance, F, 116, 0.0f, 28) \
    X(SnowFlakeColourA, F, 120, 1.0f, 29) \
    X(SnowFlakeColourA1, F, 136, 1.0f, 30) \
    X(SnowFlakeColourA2, F, 152, 1.0f, 31) \
    X(SnowFlakeColourA3, F, 168, 1.0f, 32) \
    X(SnowFlakeColourR, F, 124, 1.0f, 33) \
    X(SnowFlakeColourR1, F, 140, 1.0f, 34) \
    X(SnowFlakeColourR2, F, 156, 1.0f, 35) \
    X(SnowFlakeColourR3, F, 172, 1.0f, 36) \
    X(SnowFlakeColourG, F, 128, 1.0f, 37) \
    X(SnowFlakeColourG1, F, 144, 1.0f, 38) \
    X(SnowFlakeColourG2, F, 160, 1.0f, 39) \
    X(SnowFlakeColourG3, F, 176, 1.0f, 40) \
    X(SnowFlakeColourB, F, 132, 1.0f, 41) \
    X(SnowFlakeColourB1, F, 148, 1.0f, 42) \
    X(SnowFlakeColourB2, F, 164, 1.0f, 43) \
    X(SnowFlakeColourB3, F, 180, 1.0f, 44) \
    X(SnowFluffColourA, F, 184, 0.06f, 45) \
    X(SnowFluffColourR, F, 188, 1.0f, 46) \
    X(SnowFluffColourG, F, 192, 1.0f, 47) \
    X(SnowFluffColourB, F, 196, 1.0f, 48) \
    X(AdditiveSnowfall, I, 200, 1, 0)

// Seven colours of 16 bytes, each in the order R, G, B, A; alpha comes last here, unlike the flake
// colours of Weather, so the two cannot share a reader that assumes one order. The digit in
// ShredColour0 or PlayerColour1 belongs to the colour's name and is not a set suffix. As all rows
// are floats in storage order, offset = 4 + 4 * index: RailEndColourG has index 21 and offset 88.
// By default the rail start is green, the end red and the inactive colour grey, all at alpha 0.75.
#define WP_PARAMS_IndicatorBeams(X) \
    X(ShredColour0R, F, 4, 1.0f, 0) \
    X(ShredColour0G, F, 8, 1.0f, 1) \
    X(ShredColour0B, F, 12, 1.0f, 2) \
    X(ShredColour0A, F, 16, 1.0f, 3) \
    X(ShredColour1R, F, 20, 1.0f, 4) \
    X(ShredColour1G, F, 24, 1.0f, 5) \
    X(ShredColour1B, F, 28, 1.0f, 6) \
    X(ShredColour1A, F, 32, 0.5f, 7) \
    X(PlayerColour0R, F, 36, 1.0f, 8) \
    X(PlayerColour0G, F, 40, 1.0f, 9) \
    X(PlayerColour0B, F, 44, 1.0f, 10) \
    X(PlayerColour0A, F, 48, 1.0f, 11) \
    X(PlayerColour1R, F, 52, 1.0f, 12) \
    X(PlayerColour1G, F, 56, 1.0f, 13) \
    X(PlayerColour1B, F, 60, 1.0f, 14) \
    X(PlayerColour1A, F, 64, 0.5f, 15) \
    X(RailStartColourR, F, 68, 0.0f, 16) \
    X(RailStartColourG, F, 72, 1.0f, 17) \
    X(RailStartColourB, F, 76, 0.0f, 18) \
    X(RailStartColourA, F, 80, 0.75f, 19) \
    X(RailEndColourR, F, 84, 1.0f, 20) \
    X(RailEndColourG, F, 88, 0.0f, 21) \
    X(RailEndColourB, F, 92, 0.0f, 22) \
    X(RailEndColourA, F, 96, 0.75f, 23) \
    X(RailInactiveColourR, F, 100, 0.5f, 24) \
    X(RailInactiveColourG, F, 104, 0.5f, 25) \
    X(RailInactiveColourB, F, 108, 0.5f, 26) \
    X(RailInactiveColourA, F, 112, 0.75f, 27)

// Four parameters of four values each, stored in slot order, so value v of parameter p has index 4
// * p + v and offset 4 + 16 * p + 4 * v. SnowBlowWidthScale3 is p = 2, v = 3, which gives index 11
// and offset 48. The two scales default to 1.0f, density and rotation to 0.0f.
#define WP_PARAMS_SnowBlow(X) \
    X(SnowBlowDensity, F, 4, 0.0f, 0) \
    X(SnowBlowDensity1, F, 8, 0.0f, 1) \
    X(SnowBlowDensity2, F, 12, 0.0f, 2) \
    X(SnowBlowDensity3, F, 16, 0.0f, 3) \
    X(SnowBlowHeightScale, F, 20, 1.0f, 4) \
    X(SnowBlowHeightScale1, F, 24, 1.0f, 5) \
    X(SnowBlowHeightScale2, F, 28, 1.0f, 6) \
    X(SnowBlowHeightScale3, F, 32, 1.0f, 7) \
    X(SnowBlowWidthScale, F, 36, 1.0f, 8) \
    X(SnowBlowWidthScale1, F, 40, 1.0f, 9) \
    X(SnowBlowWidthScale2, F, 44, 1.0f, 10) \
    X(SnowBlowWidthScale3, F, 48, 1.0f, 11) \
    X(SnowBlowWindRotation, F, 52, 0.0f, 12) \
    X(SnowBlowWindRotation1, F, 56, 0.0f, 13) \
    X(SnowBlowWindRotation2, F, 60, 0.0f, 14) \
    X(SnowBlowWindRotation3, F, 64, 0.0f, 15)

// Two R, G, B triples come first, at offsets 4 and 16, then two single floats. The components of a
// colour are adjacent both in slots and in storage. The default tone-up colour is not grey: blue
// is 1.0f where red and green are 0.88f, so one value cannot fill all three components.
#define WP_PARAMS_ToneMapping(X) \
    X(SunToneDownColorR, F, 4, 0.3f, 0) \
    X(SunToneDownColorG, F, 8, 0.3f, 1) \
    X(SunToneDownColorB, F, 12, 0.3f, 2) \
    X(IntensityToneUpColorR, F, 16, 0.88f, 3) \
    X(IntensityToneUpColorG, F, 20, 0.88f, 4) \
    X(IntensityToneUpColorB, F, 24, 1.0f, 5) \
    X(IntensityThreshold, F, 28, 0.4555f, 6) \
    X(IntensityScale, F, 32, 4.0f, 7)

// The colour defaults to zero in all components while the power defaults to 64.0f, so the defaults
// have to be applied row by row. HighlightPower follows the triple at 4 + 3 * 4 = 16.
#define WP_PARAMS_SpecularHighlight(X) \
    X(HighlightColorR, F, 4, 0.0f, 0) \
    X(HighlightColorG, F, 8, 0.0f, 1) \
    X(HighlightColorB, F, 12, 0.0f, 2) \
    X(HighlightPower, F, 16, 64.0f, 3)

// Both rows have index 0, because one is the first integer and the other the first float; an index
// without its kind is ambiguous here. The threshold's default of -55 must be read as a signed
// integer, and taking its bits for a float would give an unrelated value.
#define WP_PARAMS_Bloom(X) \
    X(BloomThreshold, I, 4, -55, 0) \
    X(BelinShaderIntensity, F, 8, 0.5f, 0)

// Seven floats in storage order: two R, G, B triples with different defaults, zero for the tint
// and one for the irradiance, then a single value at 4 + 6 * 4 = 28, which completes the 32 bytes.
#define WP_PARAMS_Character(X) \
    X(ReflectionTintR, F, 4, 0.0f, 0) \
    X(ReflectionTintG, F, 8, 0.0f, 1) \
    X(ReflectionTintB, F, 12, 0.0f, 2) \
    X(IrradianceR, F, 16, 1.0f, 3) \
    X(IrradianceG, F, 20, 1.0f, 4) \
    X(IrradianceB, F, 24, 1.0f, 5) \
    X(CelShadingContribution, F, 28, 1.0f, 6)

// Expands the lists in the order of the type numbers, giving 499 floats, 56 integers and 10 names.
// X is not told which type a row belongs to, and slots, indexes and offsets start afresh in each
// list, so this form suits expansions that need only the getter name and its kind. Names must stay
// unique across the types for that: a second parameter called Value would declare the same getter
// twice. A new region type has to be added here as well as to WP_REGION_TYPES, since neither list
// is derived from the other.
#define WP_ALL_PARAMS(X) \
    WP_PARAMS_MusicTrigger(X) \
    WP_PARAMS_Mix(X) \
    WP_PARAMS_Ambience(X) \
    WP_PARAMS_Speech(X) \
    WP_PARAMS_Camera(X) \
    WP_PARAMS_Fog(X) \
    WP_PARAMS_LightGlow(X) \
    WP_PARAMS_ScreenTint(X) \
    WP_PARAMS_SkyBox(X) \
    WP_PARAMS_Sun(X) \
    WP_PARAMS_Surface(X) \
    WP_PARAMS_Lighting(X) \
    WP_PARAMS_Weather(X) \
    WP_PARAMS_IndicatorBeams(X) \
    WP_PARAMS_SnowBlow(X) \
    WP_PARAMS_ToneMapping(X) \
    WP_PARAMS_SpecularHighlight(X) \
    WP_PARAMS_Bloom(X) \
    WP_PARAMS_Character(X)

