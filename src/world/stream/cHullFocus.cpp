#include "world/stream/cHullFocus.h"

#include <algorithm>
#include <cmath>

#include "world/stream/cHullMan.h"
#include "world/stream/cHullNode.h"

namespace {

tBoundBox BoxAround(const t4Vector& at, float below, float above) {
    tBoundBox box;
    box.min = t4Vector(at.x - below, at.y - below, at.z - below, 1.0f);
    box.max = t4Vector(at.x + below, at.y + below, at.z + above, 1.0f);
    return box;
}

bool LoadedOrLeaving(int32_t state) {
    return state == kHullLoaded || state == kHullLeaving || state == kHullUnloading;
}

cHullNode* HullOf(const tNashHullRecord* record) {
    return static_cast<const tHullNashRecord*>(record)->m_hull;
}

}  // namespace

cHullFocus::cHullFocus(cVKNash* hash, int32_t index, bool variantA)
    : m_near(std::make_unique<cOverlapList>(hash)),
      m_far(std::make_unique<cOverlapList>(hash)),
      m_index(index),
      m_variantMask(variantA ? kHullVariantA : kHullVariantB) {}

void cHullFocus::setFocus(const t4Vector& position, float radius, float inner, float ai) {
    setRadius(radius, inner, ai);
    m_position = position;
}

void cHullFocus::setRadius(float radius, float inner, float ai) {
    m_radius = radius;
    m_innerRadius = std::min(inner, radius);
    m_aiRadius = ai;
}

float cHullFocus::focusDist(const t4Vector& point) const {
    const float dx = m_position.x - point.x;
    const float dy = m_position.y - point.y;
    const float dz = m_position.z - point.z;
    const float dw = m_position.w - point.w;
    return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
}

bool cHullFocus::aiFocusIntersect(const tBoundBox& box) const {
    return BoxesOverlap(box, BoxAround(m_position, m_aiRadius, m_aiRadius));
}

void cHullFocus::updateOverlapList() {
    if (!m_active) {
        return;
    }
    // A full radius below the focus but only a quarter above: the stage
    // reaches down more than it reaches up.
    m_near->gethulls(BoxAround(m_position, m_radius, m_radius / 4.0f));
    m_far->gethulls(BoxAround(m_position, 3.0f * m_radius, 3.0f * m_radius / 4.0f));
}

bool cHullFocus::excluded(uint32_t hull) const {
    for (int32_t i = 0; i < m_numStreamExclusions; ++i) {
        if (m_streamExclusions[i] == hull) {
            return true;
        }
    }
    return false;
}

void cHullFocus::updateList(cHullLink&) {
    m_wanted = 0;
    m_loaded = 0;
    if (!m_active) {
        return;
    }
    m_urgent = false;
    m_pending = false;
    const tBoundBox inner = BoxAround(m_position, m_innerRadius, m_innerRadius / 4.0f);
    const int32_t nearCount = std::clamp(m_near->m_numHulls, 0, cOverlapList::kMaxHulls);
    auto variantSkipped = [&](const cHullNode& hull) {
        return hull.m_variantBits != 0 && (hull.m_variantBits & uint32_t(m_variantMask)) == 0;
    };

    if (m_trackContainingHull) {
        const tBoundBox here = BoxAround(m_position, 1.0f, 1.0f);
        for (int32_t i = 0; i < nearCount; ++i) {
            const cHullNode* hull = HullOf(m_near->m_hulls[i]);
            if (variantSkipped(*hull) || hull->m_kind == 1 || !BoxesOverlap(hull->m_box, here)) {
                continue;
            }
            m_streamExclusions = hull->m_streamExclusions.data();
            m_numStreamExclusions = static_cast<int32_t>(hull->m_streamExclusions.size());
            m_numRenderExclusions = static_cast<int32_t>(
                std::min<size_t>(hull->m_renderExclusions.size(), kMaxRenderExclusions));
            std::copy_n(hull->m_renderExclusions.begin(), m_numRenderExclusions,
                        m_renderExclusions);
        }
    }

    const float cut = kCutFactor * (kCutBase + m_radius);
    for (int32_t i = 0; i < nearCount; ++i) {
        cHullNode* hull = HullOf(m_near->m_hulls[i]);
        if (variantSkipped(*hull) || excluded(hull->m_index)) {
            continue;
        }
        ++m_wanted;
        if (hull->m_failed) {
            continue;  // given up after refused reads: never waited for
        }
        if (hull->m_kind == 0 && m_radius >= kCutBase && focusDist(hull->m_centre) > cut) {
            continue;
        }
        if (!LoadedOrLeaving(hull->m_state)) {
            if (BoxesOverlap(hull->m_box, inner)) {
                m_urgent = true;
            }
            m_pending = true;
        } else {
            ++m_loaded;
        }
        hull->m_passFlags |= cHullNode::kPassWanted;
        cHullMan::link(*hull);
    }

    const int32_t farCount = std::clamp(m_far->m_numHulls, 0, cOverlapList::kMaxHulls);
    for (int32_t i = 0; i < farCount; ++i) {
        cHullNode* hull = HullOf(m_far->m_hulls[i]);
        if (!hull->m_far || hull->m_failed) {
            continue;
        }
        hull->m_passFlags |= cHullNode::kPassWanted;
        if (!LoadedOrLeaving(hull->m_state)) {
            m_pending = true;
        }
        cHullMan::link(*hull);
    }

    if (!m_pending) {
        m_request = false;
    }
}
