#pragma once

// The predictor's decision values formed the plain way, one kernel call per
// support vector in vector order, to hold the game's batched predictor to:
// the two must agree bit for bit.

#include <bit>
#include <cstdint>

#include "dance/gesture/svm.h"

namespace svmtest {

// The pair (i, j) decision: class i's vectors by coefficient row j - 1 plus
// class j's by row i, zero coefficients skipped, minus the pair's rho.
inline float ScalarPairDecision(const svm_model& model, const int16_t* input, int i, int j) {
    const auto term = [&](int cls, const float* coefficients) {
        int first = 0;
        for (int k = 0; k < cls; ++k) {
            first += model.nSV[k];
        }
        float sum = 0.0f;
        for (int v = first; v < first + model.nSV[cls]; ++v) {
            if (coefficients[v] != 0.0f) {
                sum +=
                    coefficients[v] * k_function_rbf_asm(input, model.SV[v], kSvmDims, model.param);
            }
        }
        return sum;
    };
    const int n = model.nr_class;
    const int p = i * (n - 1) - i * (i + 1) / 2 + j - 1;
    return term(i, model.sv_coef[j - 1]) + term(j, model.sv_coef[i]) - model.rho[p];
}

// The regression value: every vector by coefficient row 0, minus rho.
inline float ScalarRegression(const svm_model& model, const int16_t* input) {
    float sum = 0.0f;
    for (int v = 0; v < model.l; ++v) {
        sum += model.sv_coef[0][v] * k_function_rbf_asm(input, model.SV[v], kSvmDims, model.param);
    }
    return sum - model.rho[0];
}

inline uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

}  // namespace svmtest
