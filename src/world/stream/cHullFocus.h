#pragma once

// A streaming focus: a point around which hulls are wanted. Every fourth
// update it marks the hulls of its near box (and the far hulls of its far
// box); hulls close to it that are not in yet make it urgent.

#include <cstdint>
#include <memory>

#include "core/math/BoundBox.h"
#include "world/cOverlapList.h"
#include "world/world_format.h"

struct cHullLink;

class cHullFocus {
public:
    static constexpr float kDefaultRadius = 29000.0f;
    static constexpr float kDefaultInnerRadius = 500.0f;
    static constexpr float kDefaultAIRadius = 14000.0f;
    // Ordinary hulls farther than kCutFactor x (kCutBase + radius) from the
    // focus are counted but not marked, for radii of at least kCutBase.
    static constexpr float kCutBase = 12500.0f;
    static constexpr float kCutFactor = 1.25f;

    cHullFocus(cVKNash* hash, int32_t index, bool variantA);
    cHullFocus(const cHullFocus&) = delete;
    cHullFocus& operator=(const cHullFocus&) = delete;

    void setFocus(const t4Vector& position, float radius, float inner, float ai);
    void setRadius(float radius, float inner, float ai);
    void updatePosition(const t4Vector& position) { m_position = position; }
    float focusDist(const t4Vector& point) const;
    bool aiFocusIntersect(const tBoundBox& box) const;

    void updateOverlapList();
    void updateList(cHullLink& list);

    // Active, not finished, and urgent or asked to load: the game's load
    // loop, its world-ready test and the load indicator all use this.
    bool streamingForGame() const { return m_active && !m_finished && (m_urgent || m_request); }

    t4Vector m_position{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<cOverlapList> m_near;
    std::unique_ptr<cOverlapList> m_far;
    float m_radius = kDefaultRadius;
    float m_innerRadius = kDefaultInnerRadius;
    float m_aiRadius = kDefaultAIRadius;
    int32_t m_index = 0;
    bool m_trackContainingHull = true;
    const uint16_t* m_streamExclusions = nullptr;
    int32_t m_numStreamExclusions = 0;
    uint16_t m_renderExclusions[kMaxRenderExclusions] = {};
    int32_t m_numRenderExclusions = 0;
    bool m_active = false;
    bool m_urgent = false;
    bool m_pending = false;
    bool m_request = false;   // the fourth flag: a load was asked for
    bool m_finished = false;  // the fifth flag
    int32_t m_variantMask = 0;
    int32_t m_wanted = 0;
    int32_t m_loaded = 0;

private:
    bool excluded(uint32_t hull) const;
};
