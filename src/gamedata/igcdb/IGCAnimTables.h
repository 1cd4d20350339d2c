#pragma once

// The animations an animate-actor event may name, by index, for intro and
// end cutscenes (logical animation ids).

#include <cstdint>

constexpr int kIntroCutSceneAnimCount = 68;
constexpr int kOutroCutSceneAnimCount = 58;

extern const int32_t IntroCutSceneCharAnimations[kIntroCutSceneAnimCount];
extern const int32_t OutroCutSceneCharAnimations[kOutroCutSceneAnimCount];

// The logical animation id of no animation.
constexpr int32_t kAIAnimNone = 310;
