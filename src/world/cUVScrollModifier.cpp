/*
 * Runs a two-state timer, scrolling or paused, that adds a velocity to a texture offset and a
 * speed to a turn angle, and builds the drawing matrix from both. update() has to run once per
 * node update, since velocity and angular speed are amounts per call while the phase timer counts
 * seconds. getTextureMat() and writeToReplayFrame() only read the state update() left behind.
 */
#include "world/cUVScrollModifier.h"

#include "world/cObjNode.h"
#include "world/fsincos.h"

int32_t cUVScrollModifier::NumUVScrollModifiers = 0;

namespace {

constexpr float kTurn = 6.28318531f;

// Only values strictly beyond a whole texture wrap.
float WrapOffset(float value) {
    // One wrap is taken off per call: 1.25 becomes 0.25 and -1.25 becomes -0.25, but 2.5 only
    // comes down to 1.5.
    if (value > 1.0f) {
        return value - 1.0f;
    }
    if (value < -1.0f) {
        return value + 1.0f;
    }
    return value;
}

}  // namespace

cUVScrollModifier::cUVScrollModifier() {
    ++NumUVScrollModifiers;
}

void cUVScrollModifier::update() {
    if (!(m_onTime > 0.0f) && !(m_offTime > 0.0f)) {
        return;
    }
    m_timer += 1.0f / kObjectUpdateRate;
    if (m_scrolling == 0) {
        if (m_timer >= m_offTime) {
            m_timer = 0.0f;
            // The update that ends a pause moves nothing itself. While m_onTime is 0 the pause
            // simply starts over.
            if (m_onTime > 0.0f) {
                m_scrolling = 1;
            }
        }
        return;
    }
    if (m_angularSpeed != 0.0f) {
        m_angle += m_angularSpeed;
        if (m_angle >= kTurn) {
            m_angle -= kTurn;
        } else if (m_angle <= -kTurn) {
            m_angle += kTurn;
        }
    }
    if (m_timer >= m_onTime) {
        m_timer = 0.0f;
        // Without a pause the next phase follows at once, and this same update goes on to the
        // scroll step below.
        if (m_offTime > 0.0f) {
            m_scrolling = 0;
        }
        if (m_mode == kUVScrollPingPong || m_mode == kUVScrollEasedPingPong) {
            m_velocity = t2Vector(-m_velocity.x, -m_velocity.y);
        }
    }
    if (m_scrolling != 0) {
        if (m_mode == kUVScrollEasedPingPong) {
            // Up to full speed halfway through the phase, back to rest at its end.
            const float toEnd = m_onTime - m_timer;
            // m_onTime is above 0 here: at 0 the phase end above has just cleared m_scrolling.
            // With m_onTime 2 the ramp is 0.25 at 0.5 s, 0.5 at 1 s and 0.25 again at 1.5 s.
            const float ramp = (m_timer < toEnd ? m_timer : toEnd) / m_onTime;
            m_offset = t2Vector(m_offset.x + m_velocity.x * ramp, m_offset.y + m_velocity.y * ramp);
        } else {
            m_offset = t2Vector(m_offset.x + m_velocity.x, m_offset.y + m_velocity.y);
        }
    }
    m_offset = t2Vector(WrapOffset(m_offset.x), WrapOffset(m_offset.y));
}

void cUVScrollModifier::getTextureMat(t4Matrix& out) const {
    out = t4mat::Identity;
    if (m_angle != 0.0f) {
        float s;
        float c;
        fsincos(m_angle, s, c);
        const float x = m_axis[0];
        const float y = m_axis[1];
        const float z = m_axis[2];
        const float t = 1.0f - c;
        // Axis-angle rotation, which needs m_axis at unit length. About the default z axis only
        // the upper left 2x2 block changes.
        out.m[0][0] = c + t * x * x;
        out.m[0][1] = t * x * y - s * z;
        out.m[0][2] = t * x * z + s * y;
        out.m[1][0] = t * x * y + s * z;
        out.m[1][1] = c + t * y * y;
        out.m[1][2] = t * y * z - s * x;
        out.m[2][0] = t * x * z - s * y;
        out.m[2][1] = t * y * z + s * x;
        out.m[2][2] = c + t * z * z;
    }
    out.m[3][0] = m_offset.x;
    out.m[3][1] = m_offset.y;
}

void cUVScrollModifier::writeToReplayFrame(cVkReplayFrame* frame) const {
    frame->writeBytes(&m_mode, sizeof(m_mode));
    // The order and sizes are the record's layout: 4 bytes of mode, 44 of floats, 4 for the
    // velocity's y and 1 for the flag, without padding.
    const float floats[11] = {m_timer,        m_onTime,   m_offTime,   m_angle,
                              m_angularSpeed, m_axis[0],  m_axis[1],   m_axis[2],
                              m_offset.x,     m_offset.y, m_velocity.x};
    frame->writeBytes(floats, sizeof(floats));
    frame->writeBytes(&m_velocity.y, sizeof(m_velocity.y));
    frame->writeBytes(&m_scrolling, sizeof(m_scrolling));
}
