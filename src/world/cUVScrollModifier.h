#pragma once

// Scrolls and turns a world object's texture coordinates: scrolling phases
// of m_onTime seconds, pauses of m_offTime between them, ping-pong modes
// that turn the scroll back at each phase's end (mode 6 easing in and out).

#include <cstdint>

#include "core/math/Matrix4.h"
#include "core/math/Vector2.h"

class cVkReplayFrame;

// Scroll modes; any other value scrolls one way.
constexpr uint32_t kUVScrollPingPong = 2;
constexpr uint32_t kUVScrollEasedPingPong = 6;

class cUVScrollModifier {
public:
    cUVScrollModifier();
    ~cUVScrollModifier() = default;
    cUVScrollModifier(const cUVScrollModifier&) = delete;
    cUVScrollModifier& operator=(const cUVScrollModifier&) = delete;

    // One node update.
    void update();
    // The turn about m_axis by m_angle (the identity at 0) with the offset
    // in row 3: the renderer's texture matrix.
    void getTextureMat(t4Matrix& out) const;
    void writeToReplayFrame(cVkReplayFrame* frame) const;

    uint32_t m_mode = 0;
    float m_timer = 0.0f;         // seconds into the current phase
    float m_onTime = 0.0f;        // seconds of a scrolling phase
    float m_offTime = 0.0f;       // seconds of a pause
    float m_angle = 0.0f;         // radians
    float m_angularSpeed = 0.0f;  // radians an update
    float m_axis[3] = {0.0f, 0.0f, 1.0f};
    t2Vector m_offset = t2Vector(0.0f, 0.0f);
    t2Vector m_velocity = t2Vector(0.0f, 0.0f);  // offset an update
    uint8_t m_scrolling = 1;

    // Made minus removed by their blocks, for inspection.
    static int32_t NumUVScrollModifiers;
};
