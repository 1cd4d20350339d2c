#pragma once

// The AVX2 sampler's former filter (texture_sampler_avx2.cpp), for
// processors with AVX2 only (UseAvx2): each half of eight points widened to
// 16 bits and lerped by two multiplies, then unpacked into planes. It gives
// the same results as SampleDecodedAvx2 and SampleLevelsAvx2; kept to
// measure and check them against.

#include "gx/texture_sampler.h"

namespace gx {

bool SampleDecodedWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                            int count, uint8_t (*out)[kSpan]);
bool SampleLevelsWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                           uint32_t level, int32_t next, const int32_t* weights, bool linear,
                           uint8_t (*out)[kSpan], int first);

}  // namespace gx
