#pragma once

// The engine's polynomial sine and cosine. The angle is reduced by 2π, folded into [0, π/2] by
// quadrant, and approximated with short polynomials accurate to about 1.7e-4 (sine) and 1.2e-3
// (cosine). Rotations, quaternion interpolation and the camera math all share it, so they agree
// with each other bit for bit.
void vkSinCos(float angle, float& sine, float& cosine);

// Single-precision constants the engine's angle code is written against.
inline constexpr float kVkPi = 3.1415927f;
inline constexpr float kVkHalfPi = 1.5707964f;
inline constexpr float kVkThreeHalfPi = 4.712389f;
inline constexpr float kVkTwoPi = 6.2831855f;
