#pragma once

// The dance code's value types that the item database stores. Data files may
// hold any integer in these fields, so each enumeration is a full 32-bit
// integer and the named values are only the meaningful ones.

#include <cstdint>

// A dance style: 0 pop, 1 hip-hop, 2 teck.
enum DanceStyle : int32_t {
    kDanceStylePop = 0,
    kDanceStyleHipHop = 1,
    kDanceStyleTeck = 2,
};

// A swing gesture of a sequence: 0-5 are gestures, 7 stands for none.
enum SwingId : int32_t {
    kSwingNone = 7,
};

// A dancer slot.
enum eDancer : int32_t {
    kDancerFirst = 0,
    kDancerSecond = 1,
};
