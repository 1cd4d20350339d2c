#pragma once

// What an intersection found on a world object, and the contact's motion
// the object adds to it.

#include <cstdint>

#include "core/math/Vector4.h"

struct tInstanceRecord;

struct tIntersectInfo {
    t4Vector m_contactPoint = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    t4Vector m_contactVelocity = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);  // units a second
    t4Vector m_angularVelocity = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);  // radians a second
    tInstanceRecord* m_instance = nullptr;
    int32_t m_part = -1;  // negative: no part
};
