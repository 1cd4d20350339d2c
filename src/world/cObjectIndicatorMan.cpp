/*
 * Animates and draws a beam at the end point of each registered spline. Each update advances a
 * pulse phase and a texture scroll, then looks the phase up in an eight-point graph to blend the
 * beam colour between two limits. Rendering reuses that colour and scroll for all beams, while
 * opacity and width are worked out per beam from its distance to the camera.
 */
#include "world/cObjectIndicatorMan.h"

#include <cmath>

#include "core/math/Matrix4.h"
#include "core/tuning/TuningConstants.h"
#include "world/cObjectInterface.h"

const tARGB kObjectIndicatorMinColor(1.0f, 0.9f, 0.2f, 0.2f);
const tARGB kObjectIndicatorMaxColor(1.0f, 0.9f, 0.2f, 0.2f);

namespace {

constexpr int kBeamGraphPoints = 8;
constexpr uint32_t kNoSpline = 0xFFFFFFFFu;

float Fraction(float value) {
    return value - std::trunc(value);
}

// Returns a reference, so the fallback matrix has to be static.
const t4Matrix& CurrentView() {
    static const t4Matrix identity = t4mat::Identity;
    iObjectRenderer* renderer = ObjectServices().m_renderer;
    return renderer != nullptr ? renderer->GetView() : identity;
}

}  // namespace

const t2Vector* GetBeamGraph() {
    return cfm_sav::Render_IndicatorBeams_kBeamGraph;
}

// The graph must hold eight points in ascending x; inputs outside it take the nearest end's y.
// Between points (0.2, 0) and (0.4, 1), x = 0.3 gives 0.5.
float BeamGraphValue(const t2Vector* graph, float x) {
    if (x < graph[0].x) {
        return graph[0].y;
    }
    for (int index = 1; index < kBeamGraphPoints; ++index) {
        if (x < graph[index].x) {
            // graph[index - 1].x <= x here, so the span is not empty.
            const float t = (x - graph[index - 1].x) / (graph[index].x - graph[index - 1].x);
            return graph[index - 1].y + t * (graph[index].y - graph[index - 1].y);
        }
    }
    return graph[kBeamGraphPoints - 1].y;
}

float DistanceLerp(const t4Vector& position, const float& scale, const float& nearDist,
                   const float& farDist, const float& nearValue, const float& farValue) {
    const t4Matrix& view = CurrentView();
    const t4Vector camera = -view.getOffset() * view;
    const float dx = position.x - camera.x;
    const float dy = position.y - camera.y;
    // Height is ignored: a point straight above the camera is at distance 0.
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < nearDist) {
        return scale * nearValue;
    }
    if (distance > farDist) {
        return scale * farValue;
    }
    // Here nearDist <= distance <= farDist, so the span is empty only when
    // both are equal, and then the near value stands.
    const float span = farDist - nearDist;
    const float t = span > 0.0f ? (distance - nearDist) / span : 0.0f;
    return scale * ((1.0f - t) * nearValue + t * farValue);
}

cObjectIndicatorMan::cObjectIndicatorMan() {
    for (uint32_t& id : m_splines) {
        id = kNoSpline;
    }
    reset();
}

void cObjectIndicatorMan::reset() {
    m_colour = kObjectIndicatorMinColor;
    m_pulsePhase = 0.0f;
    m_uScroll = 0.0f;
    m_vScroll = 0.0f;
    m_count = 0;
    for (uint32_t& id : m_splines) {
        id = kNoSpline;
    }
}

void cObjectIndicatorMan::update() {
    // A fixed step ties the animation speed to the number of calls, not to elapsed time.
    const float dt = 1.0f / 60.0f;
    Update(dt, kObjectIndicatorMinColor, kObjectIndicatorMaxColor);
}

void cObjectIndicatorMan::Update(const float& dt, const tARGB& minColour, const tARGB& maxColour) {
    m_pulsePhase += 1.3f * dt;
    m_vScroll += -0.65f * dt;
    // Keeps only the fraction, so the phase restarts about every 46 updates (60 / 1.3). Fraction
    // keeps the sign, so the falling v scroll stays between -1 and 0.
    m_pulsePhase = Fraction(m_pulsePhase);
    m_uScroll = Fraction(m_uScroll);
    m_vScroll = Fraction(m_vScroll);
    const float y = BeamGraphValue(GetBeamGraph(), m_pulsePhase);
    m_colour = tARGB(
        minColour.a * (1.0f - y) + maxColour.a * y, minColour.r * (1.0f - y) + maxColour.r * y,
        minColour.g * (1.0f - y) + maxColour.g * y, minColour.b * (1.0f - y) + maxColour.b * y);
}

void cObjectIndicatorMan::render() {
    iObjectWorld* world = cObjectInterface::getWorld();
    if (world == nullptr) {
        return;
    }
    // Bounds the loop to the array even if m_count exceeds it.
    const int32_t count = m_count < kMaxSplines ? m_count : kMaxSplines;
    for (int32_t index = 0; index < count; ++index) {
        t4Vector end;
        if (!world->splineEndPoint(m_splines[index], end)) {
            continue;
        }
        // Beams grow more opaque with distance: at 3000, t is 0.5 and the colour's alpha is
        // multiplied by 0.5.
        const float alpha = DistanceLerp(end, m_colour.a, 1000.0f, 5000.0f, 0.2f, 0.8f);
        // Widening with distance offsets perspective: 51 up to 3400, 153 at 6700 and 255 from
        // 10000 on.
        const float halfWidth = DistanceLerp(end, 85.0f, 3400.0f, 10000.0f, 0.6f, 3.0f);
        const tARGB colour(alpha, m_colour.r, m_colour.g, m_colour.b);
        cObjectInterface::renderObjectIndicator(end, 10000.0f, 130.0f, halfWidth, colour, m_uScroll,
                                                m_vScroll);
    }
}
