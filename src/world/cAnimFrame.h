#pragma once

// The evaluation of a world model part's animation record at a time in
// seconds. A frame remembers, per animated channel, the segment it used
// last, so playing forward costs one range test per channel and one more
// when a segment is crossed; only jumps search from the first segment. The
// mesh frame also turns the translation, rotation and scale channels into
// the part's local matrix.

#include <cstdint>

#include "core/math/Matrix4.h"
#include "world/world_records.h"

class cAnimFrame {
public:
    cAnimFrame() { init(); }
    virtual ~cAnimFrame() = default;
    cAnimFrame(const cAnimFrame&) = default;
    cAnimFrame& operator=(const cAnimFrame&) = default;

    // The values of the animated channels at time t; the others keep theirs.
    virtual void update(float t);

    // No record, every value and segment index 0.
    void init();
    // Channels 0-5 take the record's defaults and 6-8 unit scale.
    void setAnimRecord(const tAnimRecord* record);
    // The start of the first animated channel's first segment, 0.0 with none.
    float getStartTime() const;
    // The rates of change of channels 0-2 (linear) and 3-5 (angular,
    // degrees per second, negated as the matrix turns the other way) at
    // time t; channels that are not animated do not change.
    void getDeriv(float t, t4Vector& linear, t4Vector& angular);

    int32_t m_segmentIndex[kAnimChannelCount];  // by table entry, not by channel
    const tAnimRecord* m_record;
    float m_values[kAnimChannelCount];  // by channel

private:
    // The segment of table entry k for time t, through its cached index.
    const tAnimSegment& segmentAt(int k, float t);
};

class cMeshAnimFrame : public cAnimFrame {
public:
    cMeshAnimFrame();

    // The values, then the local matrix: rotation rows scaled by channels
    // 6-8, turned by channels 3-5, translation by channels 0-2.
    void update(float t) override;

    t4Matrix m_matrix;
};
