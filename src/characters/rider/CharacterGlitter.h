#pragma once

// The glitter on a dancer's outfit: each frame the glittering parts are drawn
// once more into the hidden pre-pass area, copied at half size, brightened,
// smeared into four diagonal streaks, copied again and added back over the
// dancer. The combo strike lowers its weight for a second after a strike.

#include <cstdint>

#include "characters/rider/RiderFXBase.h"
#include "render/ngc_graphics_man.h"

class cCharacterGlitter final : public cRiderFXBase {
public:
    static constexpr float kWeightThreshold = 0.001f;
    static constexpr int32_t kCopyMargin = 8;
    static constexpr int32_t kGrabFormat = 14;
    static constexpr int32_t kBaseKey = 700;
    static constexpr int32_t kKeyPerPeep = 100;
    static constexpr int32_t kGlitterPassKeys = 40;
    static constexpr int32_t kStreakTaps = 6;
    static constexpr float kStreakWeights[4] = {0.4f, 0.5f, 0.7f, 0.7f};
    static constexpr uint32_t kPreviewLayer = 24;
    static constexpr uint32_t kCompositeLayer = 7;
    static constexpr uint32_t kCompositeKey = 100;

    cCharacterGlitter();
    virtual ~cCharacterGlitter();

    void linkToRider(cRider* rider) override;
    void reset() override {}
    void update(float) override {}
    void render() override;

    void RenderCenter(int32_t& key);
    void RenderStreak(int32_t& key, int32_t dx, int32_t dy);
    void RenderComposite(float z);

    tScreenGrabHandle m_grab;
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    float m_strikeWeight = 1.0f;

private:
    // The corner of the pre-pass area the processed copy covers, with the
    // texture's coordinates of the copied rectangle.
    void processedQuadBounds(float& w, float& h, float& uMax, float& vMax) const;
};
