#pragma once

// The support vectors as the predictor reads them: each group of vectors (a
// class, or every vector of a regression model) split into blocks of
// kSvmLanes vectors, a block holding component d of its vectors side by
// side, row after row for the kSvmDims components, as floats already scaled
// from Q15. The last block of a group is padded with zero vectors. One
// instruction then works on the same component of several vectors, while
// each vector's own sum still runs through its components in order.

#include <cstdint>

#include "dance/gesture/svm.h"

constexpr int kSvmLanes = 8;
// Floats in one block, and the byte alignment every block starts at.
constexpr int kSvmBlockFloats = kSvmDims * kSvmLanes;
constexpr int kSvmLaneAlignment = 32;

// Blocks that hold `count` vectors.
constexpr int64_t svm_lane_blocks(int64_t count) {
    return count <= 0 ? 0 : (count + kSvmLanes - 1) / kSvmLanes;
}

// The squared distance of `input` (kSvmDims scaled components) to every
// vector of `blockCount` blocks, kSvmLanes values per block into `out`:
// sum over d = 0 .. kSvmDims - 1 of (input[d] - vector[d])^2, added in
// component order in single precision, exactly as the one-vector kernel
// adds them.
void svm_lane_distances(const float* blocks, int blockCount, const float* input, float* out);

// Whether the distances run on the wide vector unit; tests force the
// baseline path to compare the two.
bool svm_wide_vectors();
void svm_use_baseline_vectors_for_tests(bool baseline);
