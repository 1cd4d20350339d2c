/*
 * Evaluates piecewise cubic animation channels at a time and, for meshes, builds a local matrix
 * from the results. Both update and getDeriv walk the record's channel mask and get segments
 * through segmentAt, so they share and move the same cached indices. setAnimRecord must supply a
 * record first; without one, values stay as they are and rates are zero.
 */
#include "world/cAnimFrame.h"

#include "world/fsincos.h"

namespace {

constexpr float kMinusRadiansPerDegree = -3.14159265f / 180.0f;

}  // namespace

const tAnimSegment& cAnimChannel::nextSegment(int32_t& index, float t) const {
    const int32_t count = static_cast<int32_t>(m_segments.size());
    // Tries the following segment first; an index of -1 makes that segment 0.
    if (index >= -1 && index + 1 < count) {
        const tAnimSegment& next = m_segments[static_cast<size_t>(index + 1)];
        if (t >= next.m_start && t < next.m_end) {
            ++index;
            return next;
        }
    }
    // The search stops at the last segment, so a time before the first start uses segment 0 and a
    // time past the end uses the last one. The channel must not be empty, since a segment is
    // returned in any case.
    index = 0;
    while (index < count - 1 && t >= m_segments[static_cast<size_t>(index)].m_end) {
        ++index;
    }
    return m_segments[static_cast<size_t>(index)];
}

void cAnimFrame::init() {
    for (int i = 0; i < kAnimChannelCount; ++i) {
        m_segmentIndex[i] = 0;
        m_values[i] = 0.0f;
    }
    m_record = nullptr;
}

// Cached indices are not reset, as segmentAt checks them against the new record's segments before
// use.
void cAnimFrame::setAnimRecord(const tAnimRecord* record) {
    m_record = record;
    if (record == nullptr) {
        return;
    }
    for (int i = 0; i < 6; ++i) {
        m_values[i] = record->m_defaults[i];
    }
    for (int i = 6; i < 9; ++i) {
        m_values[i] = 1.0f;
    }
}

float cAnimFrame::getStartTime() const {
    if (m_record == nullptr || m_record->m_channels.empty() ||
        m_record->m_channels[0].m_segments.empty()) {
        return 0.0f;
    }
    return m_record->m_channels[0].m_segments[0].m_start;
}

const tAnimSegment& cAnimFrame::segmentAt(int k, float t) {
    const cAnimChannel& channel = m_record->m_channels[static_cast<size_t>(k)];
    // A reference, so nextSegment updates the cache itself.
    int32_t& index = m_segmentIndex[k];
    if (index >= 0 && static_cast<size_t>(index) < channel.m_segments.size()) {
        const tAnimSegment& cached = channel.m_segments[static_cast<size_t>(index)];
        if (t >= cached.m_start && t < cached.m_end) {
            return cached;
        }
    }
    return channel.nextSegment(index, t);
}

void cAnimFrame::update(float t) {
    if (m_record == nullptr) {
        return;
    }
    // The decoder gives one non-empty channel per mask bit; a record built
    // any other way stops at its last channel.
    const size_t channels = m_record->m_channels.size();
    // k counts the set mask bits: mask 0b101001 puts channels 0, 3 and 5 in table entries 0, 1 and
    // 2.
    int k = 0;
    for (int channel = 0; channel < kAnimChannelCount; ++channel) {
        if ((m_record->m_mask & (1u << channel)) == 0) {
            continue;
        }
        if (static_cast<size_t>(k) >= channels ||
            m_record->m_channels[static_cast<size_t>(k)].m_segments.empty()) {
            break;
        }
        const tAnimSegment& s = segmentAt(k, t);
        // The cubic takes t itself, not the time since the segment's start: a = b = 0, c = 2, d =
        // 1 at t = 3 gives 7.
        m_values[channel] = ((s.m_a * t + s.m_b) * t + s.m_c) * t + s.m_d;
        ++k;
    }
}

void cAnimFrame::getDeriv(float t, t4Vector& linear, t4Vector& angular) {
    float rates[6] = {};
    if (m_record != nullptr) {
        const size_t channels = m_record->m_channels.size();
        int k = 0;
        for (int channel = 0; channel < kAnimChannelCount; ++channel) {
            if ((m_record->m_mask & (1u << channel)) == 0) {
                continue;
            }
            if (static_cast<size_t>(k) >= channels ||
                m_record->m_channels[static_cast<size_t>(k)].m_segments.empty()) {
                break;
            }
            const tAnimSegment& s = segmentAt(k, t);
            // Scale channels have no slot in rates, but k must still advance past their entries.
            if (channel < 6) {
                rates[channel] = 3.0f * s.m_a * t * t + 2.0f * s.m_b * t + s.m_c;
            }
            ++k;
        }
    }
    linear = t4Vector(rates[0], rates[1], rates[2], 0.0f);
    angular = t4Vector(-rates[3], -rates[4], -rates[5], 0.0f);
}

cMeshAnimFrame::cMeshAnimFrame() : m_matrix(t4mat::Identity) {}

void cMeshAnimFrame::update(float t) {
    // The values must be current before the matrix is built from them.
    cAnimFrame::update(t);
    float sx;
    float cx;
    float sy;
    float cy;
    float sz;
    float cz;
    fsincos(m_values[3] * kMinusRadiansPerDegree, sx, cx);
    fsincos(m_values[4] * kMinusRadiansPerDegree, sy, cy);
    fsincos(m_values[5] * kMinusRadiansPerDegree, sz, cz);
    const float kx = m_values[6];
    const float ky = m_values[7];
    const float kz = m_values[8];
    float(&m)[4][4] = m_matrix.m;
    // Each row is scaled as a whole. With only channel 5 at 90 degrees, sz is -1 and cz is 0, so
    // the first row becomes (0, kx, 0).
    m[0][0] = kx * (cy * cz);
    m[0][1] = kx * (-cy * sz);
    m[0][2] = kx * sy;
    m[0][3] = 0.0f;
    m[1][0] = ky * (sx * sy * cz + cx * sz);
    m[1][1] = ky * (cx * cz - sx * sy * sz);
    m[1][2] = ky * (-sx * cy);
    m[1][3] = 0.0f;
    m[2][0] = kz * (sx * sz - cx * sy * cz);
    m[2][1] = kz * (cx * sy * sz + sx * cz);
    m[2][2] = kz * (cx * cy);
    m[2][3] = 0.0f;
    m[3][0] = m_values[0];
    m[3][1] = m_values[1];
    m[3][2] = m_values[2];
    m[3][3] = 1.0f;
}
