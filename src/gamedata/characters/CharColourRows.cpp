#include "gamedata/characters/CharColourRows.h"

#include <cmath>

namespace {

const tHSL kNoAdjustment = {0.0f, 0.0f, 0.0f};
const tRGB kWhite = {1.0f, 1.0f, 1.0f};

class cDefaultColourSource final : public ICharColourSource {
public:
    const tCharSkinColorRow* getSkinColor(eCharacter character) override {
        mSkin = {character, kWhite, kNoAdjustment, kNoAdjustment};
        return &mSkin;
    }
    const tCharPartColorRow* getPartColor(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                          int variation) override {
        mPart = {character,     part,          mesh,   variation,     kWhite,
                 kNoAdjustment, kNoAdjustment, kWhite, kNoAdjustment, kNoAdjustment};
        return &mPart;
    }

private:
    tCharSkinColorRow mSkin{};
    tCharPartColorRow mPart{};
};

cDefaultColourSource gDefaultSource;
ICharColourSource* gSource = &gDefaultSource;

// Spreads and saturations inside this band count as zero.
constexpr float kZeroBand = 0.00025f;

bool InZeroBand(float value) {
    return value > -kZeroBand && value < kZeroBand;
}

float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

float Hue(const tRGB& c) {
    const float max = std::fmax(c.r, std::fmax(c.g, c.b));
    const float min = std::fmin(c.r, std::fmin(c.g, c.b));
    const float spread = max - min;
    if (InZeroBand(spread)) {
        return 0.0f;
    }
    if (max == c.r) {
        float hue = 60.0f * (c.g - c.b) / spread;
        if (c.g < c.b) {
            hue += 360.0f;
        }
        return hue;
    }
    if (max == c.g) {
        return 120.0f + 60.0f * (c.b - c.r) / spread;
    }
    return 240.0f + 60.0f * (c.r - c.g) / spread;
}

float AdjustLightness(float x, float lightness) {
    const float adjusted = lightness > 0.0f ? x + (1.0f - x) * lightness : x + x * lightness;
    return Clamp(adjusted, 0.0f, 1.0f);
}

}  // namespace

void SetCharColourSource(ICharColourSource* source) {
    gSource = source != nullptr ? source : &gDefaultSource;
}

ICharColourSource& GetCharColourSource() {
    return *gSource;
}

tRGB ApplyHSLOffset(const tRGB& base, const tHSL& direction) {
    const tRGB lit = {AdjustLightness(base.r, direction.l), AdjustLightness(base.g, direction.l),
                      AdjustLightness(base.b, direction.l)};
    const float max = std::fmax(lit.r, std::fmax(lit.g, lit.b));
    const float min = std::fmin(lit.r, std::fmin(lit.g, lit.b));
    const float spread = max - min;
    const float lightness = (max + min) / 2.0f;
    float saturation = 0.0f;
    if (!InZeroBand(spread) && !InZeroBand(lightness)) {
        saturation = lightness <= 0.5f ? spread / (max + min) : spread / (2.0f - max - min);
    }
    float hue = Hue(lit) + direction.h;
    if (!InZeroBand(saturation)) {
        if (direction.s > 0.0f) {
            saturation = saturation + 0.5f * direction.s * direction.s / saturation;
        } else {
            saturation = saturation + direction.s * saturation;
        }
    }
    hue = std::fmod(hue, 360.0f);
    saturation = Clamp(saturation, -1.0f, 1.0f);
    if (saturation == 0.0f) {
        return {lightness, lightness, lightness};
    }
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    const float t = hue / 360.0f;
    const float third = 1.0f / 3.0f;
    return {tHSL::HueToRgb(p, q, t + third), tHSL::HueToRgb(p, q, t),
            tHSL::HueToRgb(p, q, t - third)};
}

tHSL GetInterpolatedHSL(const float coord[3], const tRGB& base, const tHSL& directionA,
                        const tHSL& directionB) {
    float saturation = directionA.s * coord[1] + directionB.s * coord[2];
    if (saturation > 0.0f) {
        saturation *= 0.5f;
    }
    const float lightness = directionA.l * coord[1] + directionB.l * coord[2];
    const tRGB a = ApplyHSLOffset(base, directionA);
    const tRGB b = ApplyHSLOffset(base, directionB);
    const tRGB blended = {
        Clamp(base.r * coord[0] + a.r * coord[1] + b.r * coord[2], 0.0f, 1.0f),
        Clamp(base.g * coord[0] + a.g * coord[1] + b.g * coord[2], 0.0f, 1.0f),
        Clamp(base.b * coord[0] + a.b * coord[1] + b.b * coord[2], 0.0f, 1.0f),
    };
    float hue = Hue(blended) - Hue(base);
    if (hue < -180.0f) {
        hue += 360.0f;
    } else if (hue > 180.0f) {
        hue -= 360.0f;
    }
    return {hue, saturation, lightness};
}
