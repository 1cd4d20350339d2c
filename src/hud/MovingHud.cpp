#include "hud/MovingHud.h"

#include <cmath>

#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"

cMovingHud::tRect cMovingHud::mDancerRects[2];
t2Vector cMovingHud::mDancerCenters[2] = {t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f)};

namespace {

bool IsSampled(int dancer) {
    return dancer == 0 || dancer == 1;
}

bool IsWide() {
    return HudGraphics().GetTVDisplayFormat() == 1;
}

float Clamp01(float value) {
    // NaN freezes, like a rate of 0.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value < 1.0f ? value : 1.0f;
}

}  // namespace

cMovingHud::cMovingHud(int dancer, View view) : mDancer(dancer), mView(view) {}

void cMovingHud::sampleDancers() {
    const int32_t active = HudDance().ActiveDancerCount();
    for (int i = 0; i < 2 && i < active; ++i) {
        mDancerRects[i] = _getDancerRect(i);
        mDancerCenters[i] = _getDancerCenter(i);
    }
}

cMovingHud::tRect cMovingHud::_getDancerRect(int dancer) {
    t2Vector minimum(0.0f, 0.0f);
    t2Vector maximum(0.0f, 0.0f);
    HudDance().DancerScreenBox(dancer, minimum, maximum);
    return tRect{minimum.x, minimum.y, maximum.x - minimum.x, maximum.y - minimum.y};
}

t2Vector cMovingHud::_getDancerCenter(int dancer) {
    return HudDance().DancerScreenCentre(dancer);
}

void cMovingHud::getHudTransform(float& xScale, float& yScale, float& xOffset) {
    iHudDance& dance = HudDance();
    const float width = IsWide() ? 854.0f : 640.0f;
    const int32_t screenWidth = dance.ScreenWidth();
    const int32_t screenHeight = dance.ScreenHeight();
    // A display mode without size maps nothing rather than dividing by 0.
    xScale = screenWidth > 0 ? width / static_cast<float>(screenWidth) : 0.0f;
    yScale = screenHeight > 0 ? 480.0f / static_cast<float>(screenHeight) : 0.0f;
    xOffset = 0.0f;
}

void cMovingHud::getVexTransform(float& xScale, float& yScale, float& xOffset) {
    getHudTransform(xScale, yScale, xOffset);
    // The movie's 640-unit stage sits centred in the 854-unit width.
    xOffset = IsWide() ? -107.0f : 0.0f;
}

void cMovingHud::getTransform(View view, float& xScale, float& yScale, float& xOffset) {
    switch (view) {
        case kViewScreen:
            xScale = 1.0f;
            yScale = 1.0f;
            xOffset = 0.0f;
            break;
        case kViewHud:
            getHudTransform(xScale, yScale, xOffset);
            break;
        case kViewMovie:
            getVexTransform(xScale, yScale, xOffset);
            break;
        default:
            break;
    }
}

cMovingHud::tRect cMovingHud::getDancerRect(int dancer, View view) {
    if (!IsSampled(dancer)) {
        return tRect{};
    }
    float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f;
    getTransform(view, xScale, yScale, xOffset);
    const tRect& raw = mDancerRects[dancer];
    return tRect{raw.x * xScale + xOffset, raw.y * yScale, raw.width * xScale, raw.height * yScale};
}

t2Vector cMovingHud::getDancerCenter(int dancer, View view) {
    if (!IsSampled(dancer)) {
        return t2Vector(0.0f, 0.0f);
    }
    float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f;
    getTransform(view, xScale, yScale, xOffset);
    const t2Vector& raw = mDancerCenters[dancer];
    return t2Vector(raw.x * xScale + xOffset, raw.y * yScale);
}

float cMovingHud::getDancerScale(int dancer) {
    if (!IsSampled(dancer)) {
        return 0.0f;
    }
    iHudDance& dance = HudDance();
    const tRect& raw = mDancerRects[dancer];
    const float area = raw.width * raw.height;
    const float screenArea =
        static_cast<float>(dance.ScreenWidth()) * static_cast<float>(dance.ScreenHeight());
    // A dancer covering half the screen (two fifths on 16:9) has scale 1.
    const float k = IsWide() ? 0.4f : 0.5f;
    const float ratio = screenArea > 0.0f ? area / screenArea / k : 0.0f;
    return ratio > 0.0f ? std::sqrt(ratio) : 0.0f;
}

void cMovingHud::updateSmoothing(float positionRate, float scaleRate) {
    if (!mInitialised) {
        jumpToCurrent();
        return;
    }
    positionRate = Clamp01(positionRate);
    scaleRate = Clamp01(scaleRate);
    const t2Vector centre = getDancerCenter(mDancer, mView);
    mSmoothedTarget.x += (centre.x - mSmoothedTarget.x) * positionRate;
    mSmoothedTarget.y += (centre.y - mSmoothedTarget.y) * positionRate;
    mSmoothedScale += (getDancerScale(mDancer) - mSmoothedScale) * scaleRate;
}

void cMovingHud::jumpToCurrent() {
    mSmoothedTarget = getDancerCenter(mDancer, mView);
    mSmoothedScale = getDancerScale(mDancer);
    mInitialised = true;
}
