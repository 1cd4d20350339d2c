#pragma once

// Hand-built animation records for the world's animation tests: channels of
// linear or cubic segments placed on chosen channel numbers.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "world/world_records.h"

namespace animtest {

// A segment of value c t + d on [start, end).
inline tAnimSegment Linear(float start, float end, float c, float d) {
    tAnimSegment segment;
    segment.m_c = c;
    segment.m_d = d;
    segment.m_start = start;
    segment.m_end = end;
    return segment;
}

// A channel on channel number `channel` of the record, added in ascending
// channel order as the decoder lays them out.
inline void AddChannel(tAnimRecord& record, int channel, std::initializer_list<tAnimSegment> list) {
    record.m_mask |= 1u << channel;
    int k = 0;
    for (int c = 0; c < channel; ++c) {
        if ((record.m_mask & (1u << c)) != 0) {
            ++k;
        }
    }
    cAnimChannel added;
    added.m_segments = list;
    record.m_channels.insert(record.m_channels.begin() + k, added);
}

// A record turning about z (channel 5) through `degrees` over [0, seconds).
inline tAnimRecord TurnAboutZ(float seconds, float degrees) {
    tAnimRecord record;
    AddChannel(record, 5, {Linear(0.0f, seconds, degrees / seconds, 0.0f)});
    return record;
}

}  // namespace animtest
