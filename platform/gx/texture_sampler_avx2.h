#pragma once

// The AVX2 sampler's former filter (texture_sampler_avx2.cpp), for
// processors with AVX2 only (UseAvx2): each half of eight points widened to
// 16 bits and lerped by two multiplies, then unpacked into planes. It gives
// the same results as SampleDecodedAvx2 and SampleLevelsAvx2; kept to
// measure and check them against. And the span's reach in AVX2, which
// ReachOfSpan calls.

#include "gx/texture_sampler.h"

namespace gx {

bool SampleDecodedWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                            int count, uint8_t (*out)[kSpan]);
bool SampleLevelsWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                           uint32_t level, int32_t next, const int32_t* weights, bool linear,
                           uint8_t (*out)[kSpan], int first);

// UseFormerSpanSampling's choice: the AVX2 samplers then pick consecutive
// columns' texels out by lane.
bool FormerSpanSampling();
// UseEveryComponentFilter's choice.
bool EveryComponentFiltered();

// ReachOfSpan eight points at a time, the last steps of both axes' bounds
// in one vector: the same ranges. Reads no point past `count`.
SpanReach ReachOfSpanAvx2(const float* s, const float* t, int count, float width, float height,
                          bool linear);

}  // namespace gx
