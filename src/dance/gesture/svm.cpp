#include "dance/gesture/svm.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "core/memory/MemorySystem.h"
#include "core/string/TextParser.h"
#include "core/system/system_services.h"
#include "rvl/os.h"

namespace {

// Models are long-lived and loaded while a song's other data is in memory,
// so they come from the top of the heap, away from the per-scene blocks.
constexpr int kModelAllocFlags = 0x8000 | Memory::kAllocTop;

const char* const kSvmTypeTable[] = {"c_svc", "nu_svc", "one_class", "epsilon_svr", "nu_svr"};
const char* const kKernelTypeTable[] = {"linear", "polynomial", "rbf", "sigmoid", "precomputed"};

template <typename T>
T* AllocArray(int64_t count) {
    if (count <= 0) {
        return nullptr;
    }
    return static_cast<T*>(vkNew(static_cast<unsigned long>(count) * sizeof(T), kModelAllocFlags));
}

void Free(void* block) {
    if (block != nullptr) {
        vkSlowDelete(block);
    }
}

uint64_t DefaultCycles() {
    // Time-base ticks to processor cycles, in 128 bits' worth of headroom:
    // the tick count times the clock would overflow 64 bits after a few hours.
    const uint64_t ticks = static_cast<uint64_t>(OSGetTime());
    const uint64_t hz = CPU_detect();
    return (ticks / OS_TIMER_CLOCK) * hz + (ticks % OS_TIMER_CLOCK) * hz / OS_TIMER_CLOCK;
}

SvmClock gClock;

uint64_t ClockCycles() {
    return gClock.cycles != nullptr ? gClock.cycles() : DefaultCycles();
}

uint32_t ClockHz() {
    return gClock.cycles != nullptr ? gClock.clockHz : CPU_detect();
}

int LookUp(const char* token, const char* const* table, int size) {
    for (int k = 0; k < size; ++k) {
        if (std::strcmp(token, table[k]) == 0) {
            return k;
        }
    }
    return -1;
}

}  // namespace

int svm_float_to_int(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int>(value);
}

namespace {

float ReadFloat(const uint8_t* bytes) {
    return std::bit_cast<float>(JX::Endian::big_get(bytes, 4));
}

int16_t ReadInt16(const uint8_t* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(JX::Endian::big_get(bytes, 2)));
}

// Frees a partly built model whatever it holds so far.
void DiscardModel(svm_model* model) {
    if (model == nullptr) {
        return;
    }
    if (model->sv_coef != nullptr) {
        for (int k = 0; k < model->nr_class - 1; ++k) {
            Free(model->sv_coef[k]);
        }
    }
    Free(model->sv_coef);
    Free(model->vectorBlock);
    Free(model->SV);
    Free(model->rho);
    Free(model->probA);
    Free(model->probB);
    Free(model->label);
    Free(model->nSV);
    model->~svm_model();
    Free(model);
}

svm_model* Fail(svm_model* model, const char* format, const char* text) {
    std::fprintf(stderr, format, text);
    DiscardModel(model);
    return nullptr;
}

// Reads `count` values of the parser into a fresh array replacing `*array`.
template <typename T, typename Read>
bool ReadArray(T** array, int64_t count, Read read) {
    Free(*array);
    *array = nullptr;
    if (count <= 0) {
        return true;
    }
    *array = AllocArray<T>(count);
    if (*array == nullptr) {
        return false;
    }
    for (int64_t k = 0; k < count; ++k) {
        (*array)[k] = read();
    }
    return true;
}

// The header's promises checked against each other and against the block,
// so that prediction never reads outside what was loaded.
const char* CheckModel(const svm_model& model, bool haveClass, bool haveTotal, bool haveDims,
                       int vectorsLength) {
    if (!haveClass || !haveTotal || !haveDims) {
        return "nr_class, total_sv and dims must come before EOF";
    }
    const int n = model.nr_class;
    if (model.l < 0) {
        return "negative total_sv";
    }
    if (model.dims < kSvmDims) {
        return "fewer than 30 dims";
    }
    if (model.param.svm_type == SVM_EPSILON_SVR) {
        if (n < 2 || model.rho == nullptr) {
            return "a regression model needs nr_class 2 and rho";
        }
    } else {
        if (model.label == nullptr || model.nSV == nullptr || (n > 1 && model.rho == nullptr)) {
            return "a classification model needs label, nr_sv and rho";
        }
        int64_t sum = 0;
        for (int k = 0; k < n; ++k) {
            if (model.nSV[k] < 0) {
                return "negative nr_sv";
            }
            sum += model.nSV[k];
        }
        if (sum != model.l) {
            return "nr_sv does not add up to total_sv";
        }
    }
    const int64_t record = 4 * int64_t{n - 1} + 2 * int64_t{model.dims};
    if (model.l > 0 && record > int64_t{vectorsLength} / model.l) {
        return "vector data shorter than the header says";
    }
    return nullptr;
}

}  // namespace

void svm_set_clock(const SvmClock& clock) {
    gClock = clock;
}

int find_first_set_bit(uint64_t mask, int from, int count) {
    if (from >= count) {
        return from;
    }
    for (int k = from < 0 ? 0 : from; k < count && k < 64; ++k) {
        if (((mask >> k) & 1u) != 0) {
            return k;
        }
    }
    return count;
}

int16_t svm_quantise(float value) {
    const float scaled = value * 32768.0f;
    if (!(scaled == scaled)) {
        return 0;
    }
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(scaled);
}

float k_function_rbf_asm(const int16_t* a, const int16_t* b, int /*length*/,
                         const svm_parameter& param) {
    constexpr float kScale = 1.0f / 32768.0f;
    float sum = 0.0f;
    for (int d = 0; d < kSvmDims; ++d) {
        const float difference =
            static_cast<float>(a[d]) * kScale - static_cast<float>(b[d]) * kScale;
        sum += difference * difference;
    }
    return static_cast<float>(
        std::exp(-static_cast<double>(param.gamma) * static_cast<double>(sum)));
}

svm_model* svm_load_model(const char* header, int headerLength, const void* vectors,
                          int vectorsLength) {
    void* record = vkNew(sizeof(svm_model), kModelAllocFlags);
    if (record == nullptr) {
        return nullptr;
    }
    auto* model = new (record) svm_model();
    if (headerLength < 0 || vectorsLength < 0 || (vectors == nullptr && vectorsLength > 0)) {
        return Fail(model, "invalid model file: %s\n", "negative length");
    }

    cTextParser parser;
    parser.Init(header, headerLength);
    bool haveClass = false;
    bool haveTotal = false;
    bool haveDims = false;
    const auto readFloat = [&parser] { return parser.GetFloat(); };
    const auto readInt = [&parser] { return static_cast<int>(parser.GetInteger()); };
    const auto readCount = [&parser] { return svm_float_to_int(parser.GetFloat()); };
    for (;;) {
        const char* token = parser.GetToken();
        const int64_t n = model->nr_class;
        const int64_t pairs = n * (n - 1) / 2;
        // Arrays sized by the class count need it first, and it may not
        // change once they are sized.
        const bool sized = std::strcmp(token, "rho") == 0 || std::strcmp(token, "label") == 0 ||
                           std::strcmp(token, "probA") == 0 || std::strcmp(token, "probB") == 0 ||
                           std::strcmp(token, "nr_sv") == 0;
        if (sized && !haveClass) {
            return Fail(model, "invalid model file: %s before nr_class\n", token);
        }
        bool stored = true;
        if (std::strcmp(token, "svm_type") == 0) {
            const int type = LookUp(parser.GetToken(), kSvmTypeTable, 5);
            if (type < 0) {
                return Fail(model, "%s", "unknown svm type.\n");
            }
            model->param.svm_type = type;
        } else if (std::strcmp(token, "kernel_type") == 0) {
            const int type = LookUp(parser.GetToken(), kKernelTypeTable, 5);
            if (type < 0) {
                return Fail(model, "%s", "unknown kernel function.\n");
            }
            model->param.kernel_type = type;
        } else if (std::strcmp(token, "degree") == 0) {
            model->param.degree = readInt();
        } else if (std::strcmp(token, "gamma") == 0) {
            model->param.gamma = parser.GetFloat();
        } else if (std::strcmp(token, "coef0") == 0) {
            model->param.coef0 = parser.GetFloat();
        } else if (std::strcmp(token, "nr_class") == 0) {
            const int classes = readInt();
            if (haveClass || classes < 1 || classes > kSvmMaxClasses) {
                return Fail(model, "invalid model file: %s must be given once, 1 to 64\n", token);
            }
            model->nr_class = classes;
            haveClass = true;
        } else if (std::strcmp(token, "total_sv") == 0) {
            model->l = readInt();
            haveTotal = true;
        } else if (std::strcmp(token, "dims") == 0) {
            model->dims = readInt();
            haveDims = true;
        } else if (std::strcmp(token, "rho") == 0) {
            stored = ReadArray(&model->rho, pairs, readFloat);
        } else if (std::strcmp(token, "label") == 0) {
            stored = ReadArray(&model->label, n, readInt);
        } else if (std::strcmp(token, "probA") == 0) {
            stored = ReadArray(&model->probA, pairs, readFloat);
        } else if (std::strcmp(token, "probB") == 0) {
            stored = ReadArray(&model->probB, pairs, readFloat);
        } else if (std::strcmp(token, "nr_sv") == 0) {
            stored = ReadArray(&model->nSV, n, readCount);
        } else if (std::strcmp(token, "EOF") == 0) {
            break;
        } else {
            return Fail(model, "unknown text in model file: [%s]\n", token);
        }
        if (!stored) {
            return Fail(model, "invalid model file: %s\n", "out of memory");
        }
    }

    if (const char* problem = CheckModel(*model, haveClass, haveTotal, haveDims, vectorsLength)) {
        return Fail(model, "invalid model file: %s\n", problem);
    }
    const int n = model->nr_class;
    const int l = model->l;
    const int dims = model->dims;
    if (l > 0) {
        model->sv_coef = AllocArray<float*>(n - 1);
        model->SV = AllocArray<const int16_t*>(l);
        model->vectorBlock = AllocArray<int16_t>(int64_t{l} * dims);
        for (int k = 0; model->sv_coef != nullptr && k < n - 1; ++k) {
            model->sv_coef[k] = nullptr;
        }
        bool ok = model->SV != nullptr && model->vectorBlock != nullptr &&
                  (n == 1 || model->sv_coef != nullptr);
        for (int k = 0; ok && k < n - 1; ++k) {
            model->sv_coef[k] = AllocArray<float>(l);
            ok = model->sv_coef[k] != nullptr;
        }
        if (!ok) {
            return Fail(model, "invalid model file: %s\n", "out of memory");
        }
        const auto* bytes = static_cast<const uint8_t*>(vectors);
        for (int i = 0; i < l; ++i) {
            for (int k = 0; k < n - 1; ++k) {
                model->sv_coef[k][i] = ReadFloat(bytes);
                bytes += 4;
            }
            int16_t* vector = model->vectorBlock + int64_t{i} * dims;
            for (int d = 0; d < dims; ++d) {
                vector[d] = ReadInt16(bytes);
                bytes += 2;
            }
            model->SV[i] = vector;
        }
    }
    model->free_sv = 1;
    return model;
}

void svm_destroy_model(svm_model* model) {
    DiscardModel(model);
}

svm_predict_state* svm_begin_predict(const svm_model* model, const float* features, int count,
                                     uint64_t mask) {
    void* record = vkNew(sizeof(svm_predict_state), kModelAllocFlags);
    if (record == nullptr) {
        return nullptr;
    }
    auto* state = new (record) svm_predict_state();
    state->model = model;
    state->mask = mask;
    state->count = count < 0 ? 0 : count;
    // The kernel always reads 30 components; a shorter feature vector reads
    // zeros beyond its end.
    const int stored = state->count > kSvmDims ? state->count : kSvmDims;
    state->input = AllocArray<int16_t>(stored);
    bool ok = state->input != nullptr;
    for (int k = 0; ok && k < stored; ++k) {
        state->input[k] = k < state->count ? svm_quantise(features[k]) : 0;
    }
    const int n = model->nr_class;
    const int l = model->l;
    if (ok && model->param.svm_type != SVM_EPSILON_SVR) {
        state->kernelCache = AllocArray<float>(l);
        state->kernelDone = AllocArray<uint8_t>(l);
        state->start = AllocArray<int>(n);
        ok = (l == 0 || (state->kernelCache != nullptr && state->kernelDone != nullptr)) &&
             state->start != nullptr;
        if (ok) {
            if (l > 0) {
                std::memset(state->kernelDone, 0, static_cast<size_t>(l));
            }
            state->start[0] = 0;
            for (int k = 1; k < n; ++k) {
                state->start[k] = state->start[k - 1] + model->nSV[k - 1];
            }
            state->i = find_first_set_bit(mask, 0, n);
            state->j = find_first_set_bit(mask, state->i + 1, n);
        }
    }
    if (!ok) {
        svm_destroy_predict(state);
        return nullptr;
    }
    return state;
}

void svm_destroy_predict(svm_predict_state* state) {
    if (state == nullptr) {
        return;
    }
    Free(state->input);
    Free(state->kernelCache);
    Free(state->kernelDone);
    Free(state->start);
    state->~svm_predict_state();
    Free(state);
}

bool svm_partial_predict(svm_predict_state* state, float budget, float* result) {
    if (state->model->param.svm_type == SVM_EPSILON_SVR) {
        return svm_partial_predict_svr(state, result);
    }
    return svm_partial_predict_svc(state, budget, result);
}

bool svm_partial_predict_svr(svm_predict_state* state, float* result) {
    const svm_model& model = *state->model;
    float sum = 0.0f;
    for (int k = 0; k < model.l; ++k) {
        sum += model.sv_coef[0][k] *
               k_function_rbf_asm(state->input, model.SV[k], kSvmDims, model.param);
        ++state->kernelEvaluations;
    }
    *result = sum - model.rho[0];
    return true;
}

namespace {

// Kernels of up to kBatch support vectors at once. Each vector's sum still
// runs in index order 0..29 in float, exactly as k_function_rbf_asm does it,
// so every value is bit-identical; interleaving the vectors only lets their
// independent sums overlap.
constexpr int kBatch = 8;

void RbfBatch(const int16_t* input, const int16_t* const* vectors, int count,
              const svm_parameter& param, float* out) {
    constexpr float kScale = 1.0f / 32768.0f;
    float sums[kBatch] = {};
    for (int d = 0; d < kSvmDims; ++d) {
        const float x = static_cast<float>(input[d]) * kScale;
        for (int k = 0; k < count; ++k) {
            const float difference = x - static_cast<float>(vectors[k][d]) * kScale;
            sums[k] += difference * difference;
        }
    }
    for (int k = 0; k < count; ++k) {
        out[k] = static_cast<float>(
            std::exp(-static_cast<double>(param.gamma) * static_cast<double>(sums[k])));
    }
}

// Fills the cache for the vectors of class `cls` the coefficients use.
void FillKernels(svm_predict_state* state, int cls, const float* coefficients) {
    const svm_model& model = *state->model;
    const int first = state->start[cls];
    const int16_t* vectors[kBatch];
    int indices[kBatch];
    float values[kBatch];
    int pending = 0;
    const auto flush = [&] {
        RbfBatch(state->input, vectors, pending, model.param, values);
        for (int k = 0; k < pending; ++k) {
            state->kernelCache[indices[k]] = values[k];
            state->kernelDone[indices[k]] = 1;
        }
        state->kernelEvaluations += pending;
        pending = 0;
    };
    for (int k = 0; k < model.nSV[cls]; ++k) {
        const int v = first + k;
        if (coefficients[v] == 0.0f || state->kernelDone[v] != 0) {
            continue;
        }
        vectors[pending] = model.SV[v];
        indices[pending] = v;
        if (++pending == kBatch) {
            flush();
        }
    }
    if (pending > 0) {
        flush();
    }
}

// One side of a pair's decision: the vectors of class `cls` weighted by
// their coefficients against the other class of the pair.
float ClassTerm(svm_predict_state* state, int cls, const float* coefficients) {
    const svm_model& model = *state->model;
    FillKernels(state, cls, coefficients);
    float sum = 0.0f;
    const int first = state->start[cls];
    for (int k = 0; k < model.nSV[cls]; ++k) {
        const int v = first + k;
        const float coefficient = coefficients[v];
        if (coefficient != 0.0f) {
            sum += coefficient * state->kernelCache[v];
        }
    }
    return sum;
}

}  // namespace

float svm_pair_decision(svm_predict_state* state, int i, int j) {
    const svm_model& model = *state->model;
    const int n = model.nr_class;
    const int p = i * (n - 1) - i * (i + 1) / 2 + j - 1;
    return ClassTerm(state, i, model.sv_coef[j - 1]) + ClassTerm(state, j, model.sv_coef[i]) -
           model.rho[p];
}

bool svm_partial_predict_svc(svm_predict_state* state, float budget, float* result) {
    const svm_model& model = *state->model;
    const int n = model.nr_class;
    const uint64_t entry = ClockCycles();
    const uint32_t hz = ClockHz();
    const double factor = hz != 0 ? 60.0 / static_cast<double>(hz) : 0.0;
    int i = state->i;
    int j = state->j;
    for (;;) {
        const uint64_t now = ClockCycles();
        const double elapsed = static_cast<double>(now >= entry ? now - entry : 0) * factor;
        if (elapsed >= static_cast<double>(budget) || i >= n || j >= n) {
            break;
        }
        const float sum = svm_pair_decision(state, i, j);
        if (!(sum > 0.0f)) {
            i = j;
        }
        j = find_first_set_bit(state->mask, j + 1, n);
    }
    if (i < n && j < n) {
        state->i = i;
        state->j = j;
        return false;
    }
    state->i = i;
    state->j = j;
    *result = i < n ? static_cast<float>(model.label[i]) : -1.0f;
    return true;
}
