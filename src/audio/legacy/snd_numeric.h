#pragma once

// The legacy library's small numeric routines: its random generator, the
// fixed-point sine, float series for sine, cosine and the square root of
// 1 + x, an integer square root, the prime search, and the clip and rounding
// the module interpreter uses. Only the generator keeps state.

#include <cstdint>

// Six 32-bit words of add-with-carry state. Until the library seeds it, the
// generator starts from the original words (the same as seed 0).
void SNDI_randomseed(uint32_t seed);
uint32_t iSNDrandom();

// Sine of an angle in 1024ths of a turn, in 16.16 fixed point (±65535 at the
// peaks).
int32_t iSNDsin(int32_t angle);

float SNDI_sin(float x);
float SNDI_cos(float x);
float SNDI_rootof1plusx(float x);
int32_t SNDI_cheapsqrt(int32_t n);
int32_t SNDI_findprime(int32_t a, int32_t b);

int32_t SNDI_clipint32(int32_t value, int32_t low, int32_t high);
// To the nearest integer, halves away from zero; saturates at the int32
// limits and gives 0 for NaN, as the console's conversion does.
int32_t SNDI_ftoiround(float value);
