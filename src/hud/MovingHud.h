#pragma once

// Keeps HUD pieces next to the dancer they belong to: once per rendered
// frame the dancers' on-screen boxes and centres are sampled, and each
// follower smooths one dancer's centre and size in the coordinate space its
// user draws in (screen pixels, the HUD's width × 480 space, or the UI
// movie's 640 × 480 stage).

#include <cstdint>

#include "core/math/Vector2.h"

class cMovingHud {
public:
    enum View : int32_t {
        kViewScreen = 0,
        kViewHud = 1,
        kViewMovie = 2,
    };

    // x, y, width, height.
    struct tRect {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    cMovingHud(int dancer, View view);

    static void sampleDancers();
    void updateSmoothing(float positionRate, float scaleRate);
    void jumpToCurrent();
    t2Vector getSmoothedTarget() const { return mSmoothedTarget; }
    float getSmoothedScale() const { return mSmoothedScale; }

    static tRect getDancerRect(int dancer, View view);
    static t2Vector getDancerCenter(int dancer, View view);
    static float getDancerScale(int dancer);
    static void getTransform(View view, float& xScale, float& yScale, float& xOffset);
    static void getHudTransform(float& xScale, float& yScale, float& xOffset);
    static void getVexTransform(float& xScale, float& yScale, float& xOffset);
    static tRect _getDancerRect(int dancer);
    static t2Vector _getDancerCenter(int dancer);

    // Only dancers 0 and 1 are sampled; other indexes read zero.
    static tRect mDancerRects[2];
    static t2Vector mDancerCenters[2];

    bool mInitialised = false;
    int32_t mDancer;
    View mView;
    t2Vector mSmoothedTarget{0.0f, 0.0f};
    float mSmoothedScale = 1.0f;
};
