#pragma once

// The identifier of one clip: the bank it lives in and its row in that
// bank's entry table.

#include <cstdint>

// Bank index in the top 8 bits, entry index in the low 24.
using tAnimID = uint32_t;

// All ones: bank 255, which the bank table never holds.
constexpr tAnimID kAnimIDInvalid = 0xFFFFFFFFu;

constexpr int kAnimBankCount = 255;

constexpr tAnimID MakeAnimID(int bank, int entry) {
    return (static_cast<uint32_t>(bank) << 24) | (static_cast<uint32_t>(entry) & 0xFFFFFFu);
}
constexpr int AnimIDBank(tAnimID id) {
    return static_cast<int>(id >> 24);
}
constexpr int AnimIDEntry(tAnimID id) {
    return static_cast<int>(id & 0xFFFFFFu);
}

// What a sampler needs of a playing clip.
struct tAnimSourceFrame {
    tAnimID id = kAnimIDInvalid;
    float time = 0.0f;  // seconds from the clip's start
};
