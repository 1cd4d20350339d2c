/*
 * Loads a support vector machine from a text header and a block of big-endian vector records, and
 * runs predictions on it that can be spread over several calls. Loading parses the header, checks
 * its numbers against each other and against the block's size, unpacks the records and copies them
 * into lane blocks of scaled floats. A prediction begins by quantising the features into a state
 * held in a single allocation; svm_partial_predict is then called until it returns true.
 * Regression finishes in one call, while classification plays class pairs against each other until
 * its time budget is spent. The state points to the model, so the model must outlive it.
 */
#include "dance/gesture/svm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/files/ByteOrder.h"
#include "core/memory/MemorySystem.h"
#include "core/string/TextParser.h"
#include "core/system/system_services.h"
#include "dance/gesture/svm_lanes.h"
#include "rvl/os.h"

namespace {

// Models are long-lived and loaded while a song's other data is in memory,
// so they come from the top of the heap, away from the per-scene blocks.
constexpr int kModelAllocFlags = 0x8000 | Memory::kAllocTop;

// The index found in this table is stored as svm_type and compared with SVM_EPSILON_SVR, so the
// order must match those constants.
const char* const kSvmTypeTable[] = {"c_svc", "nu_svc", "one_class", "epsilon_svr", "nu_svr"};
const char* const kKernelTypeTable[] = {"linear", "polynomial", "rbf", "sigmoid", "precomputed"};

// Q15 to float; a power of two, so every scaled component is exact.
constexpr float kScale = 1.0f / 32768.0f;

template <typename T>
T* AllocArray(int64_t count) {
    // An empty array also comes back as null, so callers must tell it apart from a failed
    // allocation by the count. The elements are left uninitialised.
    if (count <= 0) {
        return nullptr;
    }
    return static_cast<T*>(vkNew(static_cast<unsigned long>(count) * sizeof(T), kModelAllocFlags));
}

// Gives back the raw memory without running a destructor; objects built with placement new have
// theirs called first by the caller.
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
    // Whole seconds and the remainder are converted apart, so no product grows with the full tick
    // count. With a timer of 100 ticks per second and a clock of 1000 Hz, 250 ticks give 2 * 1000
    // + 50 * 1000 / 100 = 2500 cycles.
    return (ticks / OS_TIMER_CLOCK) * hz + (ticks % OS_TIMER_CLOCK) * hz / OS_TIMER_CLOCK;
}

// While its cycles function is null the hardware clock is used. ClockCycles and ClockHz test the
// same field, so count and rate come from the same source.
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

// Converts without the undefined behaviour of an out-of-range cast: NaN gives 0, and values too
// large or too small saturate. Others are cut towards zero, so 2.9 gives 2 and -2.9 gives -2.
int svm_float_to_int(float value) {
    if (!(value == value)) {
        return 0;
    }
    // This constant rounds to 2^31 as a float, so the test catches exactly the values that do not
    // fit; the next float below, 2147483520, still does.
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

// Going through the unsigned type keeps the bit pattern, so the bytes FF FE give -2.
int16_t ReadInt16(const uint8_t* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>(JX::Endian::big_get(bytes, 2)));
}

// Frees a partly built model whatever it holds so far.
void DiscardModel(svm_model* model) {
    if (model == nullptr) {
        return;
    }
    if (model->sv_coef != nullptr) {
        // The rows are counted from nr_class, so the row pointers must all be null or valid before
        // anything can fail; the loader clears them first.
        for (int k = 0; k < model->nr_class - 1; ++k) {
            Free(model->sv_coef[k]);
        }
    }
    Free(model->sv_coef);
    Free(model->vectorBlock);
    // The entries of SV point into vectorBlock, and laneBlocks points into laneStorage, so neither
    // is freed on its own.
    Free(model->SV);
    Free(model->rho);
    Free(model->probA);
    Free(model->probB);
    Free(model->label);
    Free(model->nSV);
    Free(model->laneStorage);
    Free(model->laneGroupStart);
    model->~svm_model();
    Free(model);
}

// Returns null so that the loader can report, clean up and leave in one statement. The format must
// take exactly one string.
svm_model* Fail(svm_model* model, const char* format, const char* text) {
    std::fprintf(stderr, format, text);
    DiscardModel(model);
    return nullptr;
}

// The line, counted from 1, of the token the parser has just read. A model
// it refuses is named by that line, not by the token: the header comes from
// outside, and its bytes are not for the error stream.
int TokenLine(const cTextParser& parser) {
    // The last character the parser consumed is left out, so a newline that ends the token does
    // not push it to the next line. At the end of the text the whole length counts.
    const int end = parser.mEndOfText ? parser.mLength : parser.mPosition - 1;
    if (parser.mText == nullptr || end <= 0) {
        return 1;
    }
    return 1 + static_cast<int>(std::count(parser.mText, parser.mText + end, '\n'));
}

// Reads `count` values of the parser into a fresh array replacing `*array`.
template <typename T, typename Read>
bool ReadArray(T** array, int64_t count, Read read) {
    // A key given twice replaces its earlier array instead of leaking it.
    Free(*array);
    *array = nullptr;
    // Having nothing to read is a success with a null array, as for the zero pairs of a one-class
    // model.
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
    // The kernel and the lane blocks read kSvmDims components of each vector, whatever the header
    // says beyond that.
    if (model.dims < kSvmDims) {
        return "fewer than 30 dims";
    }
    if (model.param.svm_type == SVM_EPSILON_SVR) {
        // Regression reads the first coefficient row and rho[0], and both exist only from two
        // classes up.
        if (n < 2 || model.rho == nullptr) {
            return "a regression model needs nr_class 2 and rho";
        }
    } else {
        if (model.label == nullptr || model.nSV == nullptr || (n > 1 && model.rho == nullptr)) {
            return "a classification model needs label, nr_sv and rho";
        }
        // The sum is 64 bits wide so that large counts cannot wrap round to match total_sv. The
        // equality keeps each class's run of vectors inside the loaded arrays.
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
    // Each vector's record has nr_class - 1 floats and dims 16-bit components: 3 classes and 30
    // dims make 68 bytes. Dividing the block length avoids overflowing a product; 1000 bytes allow
    // 14 vectors (71 bytes each) but not 15 (66).
    const int64_t record = 4 * int64_t{n - 1} + 2 * int64_t{model.dims};
    if (model.l > 0 && record > int64_t{vectorsLength} / model.l) {
        return "vector data shorter than the header says";
    }
    return nullptr;
}

// The number of vectors in lane group g: a class, or every vector of a
// regression model.
int GroupSize(const svm_model& model, int g) {
    return model.param.svm_type == SVM_EPSILON_SVR ? model.l : model.nSV[g];
}

// Copies the loaded vectors into the lane blocks the predictor reads.
bool BuildLanes(svm_model* model) {
    const int groups = model->param.svm_type == SVM_EPSILON_SVR ? 1 : model->nr_class;
    // Group g owns the blocks from entry g up to entry g + 1, hence one entry more than groups.
    // Every group starts on a block of its own, so its distances can be found separately: with
    // four lanes, groups of 5 and 3 vectors take 2 blocks and 1, and the entries are 0, 2, 3.
    model->laneGroupStart = AllocArray<int>(groups + 1);
    if (model->laneGroupStart == nullptr) {
        return false;
    }
    int64_t blocks = 0;
    model->laneGroupStart[0] = 0;
    for (int g = 0; g < groups; ++g) {
        blocks += svm_lane_blocks(GroupSize(*model, g));
        model->laneGroupStart[g + 1] = static_cast<int>(blocks);
    }
    model->laneGroups = groups;
    if (blocks == 0) {
        return true;
    }
    const int64_t floats = blocks * kSvmBlockFloats;
    // The extra bytes leave room to move the start up to the alignment, so std::align below cannot
    // run out of space.
    const int64_t bytes = floats * int64_t{sizeof(float)} + kSvmLaneAlignment;
    model->laneStorage = AllocArray<uint8_t>(bytes);
    if (model->laneStorage == nullptr) {
        return false;
    }
    void* aligned = model->laneStorage;
    size_t space = static_cast<size_t>(bytes);
    model->laneBlocks = static_cast<float*>(std::align(
        kSvmLaneAlignment, static_cast<size_t>(bytes - kSvmLaneAlignment), aligned, space));
    // Fills the unused lanes of each group's last block, which the distance code still reads
    // although their results are not used.
    std::memset(model->laneBlocks, 0, static_cast<size_t>(floats) * sizeof(float));
    int first = 0;
    for (int g = 0; g < groups; ++g) {
        const int count = GroupSize(*model, g);
        for (int k = 0; k < count; ++k) {
            float* block = model->laneBlocks +
                           int64_t{model->laneGroupStart[g] + k / kSvmLanes} * kSvmBlockFloats;
            const int16_t* vector = model->SV[first + k];
            for (int d = 0; d < kSvmDims; ++d) {
                // The same component of neighbouring vectors lies side by side. With four lanes,
                // component 3 of vector 6 goes to the group's second block, at float 3 * 4 + 2 =
                // 14.
                block[d * kSvmLanes + k % kSvmLanes] = static_cast<float>(vector[d]) * kScale;
            }
        }
        first += count;
    }
    return true;
}

}  // namespace

// Applies to all predictions from here on; a clock with a null cycles function brings the hardware
// clock back.
void svm_set_clock(const SvmClock& clock) {
    gClock = clock;
}

// Returns count when no bit is left. A start at or past count comes back unchanged and may be
// greater than count, so callers test with >= and not for equality. For mask 10100 in binary and
// count 5, starting at 3 gives 4, and starting at 5 gives 5.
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

// Turns a value into Q15, cutting towards zero: 0.5 becomes 16384 and -1.0 becomes -32768. 1.0 has
// no exact counterpart and saturates at 32767; NaN becomes 0.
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

// Computes exp(-gamma * squared distance) over the first kSvmDims components, so both vectors must
// have that many whatever length is passed. If they differ in one component, 16384 against 0, the
// sum is 0.25, and a gamma of 2 gives exp(-0.5), about 0.607.
float k_function_rbf_asm(const int16_t* a, const int16_t* b, int /*length*/,
                         const svm_parameter& param) {
    float sum = 0.0f;
    for (int d = 0; d < kSvmDims; ++d) {
        const float difference =
            static_cast<float>(a[d]) * kScale - static_cast<float>(b[d]) * kScale;
        sum += difference * difference;
    }
    return static_cast<float>(
        std::exp(-static_cast<double>(param.gamma) * static_cast<double>(sum)));
}

// The caller owns the returned model and frees it with svm_destroy_model; null means failure. The
// vector block is unpacked into the model's own arrays, so the caller's buffer is not needed
// afterwards.
svm_model* svm_load_model(const char* header, int headerLength, const void* vectors,
                          int vectorsLength) {
    void* record = vkNew(sizeof(svm_model), kModelAllocFlags);
    if (record == nullptr) {
        return nullptr;
    }
    // DiscardModel frees whatever pointer is not null, so from here on each failure can hand it a
    // half-built model.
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
    // The vector counts are read as floats, which hold whole numbers exactly up to 16777216; the
    // conversion saturates, and CheckModel then compares the sum with total_sv.
    const auto readCount = [&parser] { return svm_float_to_int(parser.GetFloat()); };
    for (;;) {
        const char* token = parser.GetToken();
        const int64_t n = model->nr_class;
        // One value for each pair of different classes: 4 classes have 6 pairs.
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
            // The upper limit matches the 64-bit masks that hold one bit per class, and refusing a
            // second nr_class keeps arrays already read at their right size.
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
            std::fprintf(stderr, "unknown text in model file: line %d\n", TokenLine(parser));
            DiscardModel(model);
            return nullptr;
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
    // A model without vectors keeps null arrays here; the predictors then loop over nothing.
    if (l > 0) {
        model->sv_coef = AllocArray<float*>(n - 1);
        model->SV = AllocArray<const int16_t*>(l);
        model->vectorBlock = AllocArray<int16_t>(int64_t{l} * dims);
        // Must come before the first row is allocated, as a failure in between makes DiscardModel
        // free every row pointer.
        for (int k = 0; model->sv_coef != nullptr && k < n - 1; ++k) {
            model->sv_coef[k] = nullptr;
        }
        // A model with one class has no coefficient rows, so a null sv_coef is no failure there.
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
        // Records follow each other without padding: the coefficients of vector i first, then its
        // components. CheckModel has made sure that the block holds all of them.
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
    if (!BuildLanes(model)) {
        return Fail(model, "invalid model file: %s\n", "out of memory");
    }
    return model;
}

// Null is accepted. No prediction on this model may be continued afterwards, as its state keeps
// just a pointer to it.
void svm_destroy_model(svm_model* model) {
    DiscardModel(model);
}

namespace {

// Offsets of a prediction's arrays inside its one allocation, each rounded
// up to 8 bytes.
struct PredictLayout {
    int64_t cache = 0;
    int64_t distances = 0;
    int64_t start = 0;
    int64_t input = 0;
    int64_t done = 0;
    int64_t total = 0;
};

// Rounds up to the next multiple of 8: 8 stays 8 and 9 becomes 16. Every array of the layout then
// starts aligned for its elements.
int64_t Round8(int64_t bytes) {
    return (bytes + 7) / 8 * 8;
}

PredictLayout LayOut(const svm_model& model, int stored) {
    const bool classify = model.param.svm_type != SVM_EPSILON_SVR;
    // Regression uses no cache, distances or class starts, so their sizes become zero and the
    // input follows the state directly.
    const int64_t l = classify ? model.l : 0;
    const int64_t blocks = classify && model.laneGroupStart != nullptr
                               ? int64_t{model.laneGroupStart[model.laneGroups]}
                               : 0;
    PredictLayout layout;
    layout.cache = Round8(sizeof(svm_predict_state));
    layout.distances = layout.cache + Round8(l * int64_t{sizeof(float)});
    // Distances are kept per lane, unused lanes included, so this array can be longer than the
    // number of vectors.
    layout.start = layout.distances + Round8(blocks * kSvmLanes * int64_t{sizeof(float)});
    layout.input = layout.start + Round8((classify ? model.nr_class : 0) * int64_t{sizeof(int)});
    layout.done = layout.input + Round8(stored * int64_t{sizeof(int16_t)});
    layout.total = layout.done + Round8(l);
    return layout;
}

}  // namespace

// The features are copied, so the caller may drop them after this call. Returns null when memory
// runs out; otherwise the state must go to svm_destroy_predict.
svm_predict_state* svm_begin_predict(const svm_model* model, const float* features, int count,
                                     uint64_t mask) {
    const int counted = count < 0 ? 0 : count;
    // The kernel always reads 30 components; a shorter feature vector reads
    // zeros beyond its end.
    const int stored = counted > kSvmDims ? counted : kSvmDims;
    const PredictLayout layout = LayOut(*model, stored);
    auto* bytes =
        static_cast<uint8_t*>(vkNew(static_cast<unsigned long>(layout.total), kModelAllocFlags));
    if (bytes == nullptr) {
        return nullptr;
    }
    auto* state = new (bytes) svm_predict_state();
    state->model = model;
    state->mask = mask;
    state->count = counted;
    state->input = reinterpret_cast<int16_t*>(bytes + layout.input);
    for (int k = 0; k < stored; ++k) {
        state->input[k] = k < counted ? svm_quantise(features[k]) : 0;
    }
    // Scaling the quantised input, and not the raw features, puts it on the same Q15 grid as the
    // model's vectors.
    for (int d = 0; d < kSvmDims; ++d) {
        state->scaledInput[d] = static_cast<float>(state->input[d]) * kScale;
    }
    if (model->param.svm_type == SVM_EPSILON_SVR) {
        return state;
    }
    const int n = model->nr_class;
    const int l = model->l;
    if (l > 0) {
        state->kernelCache = reinterpret_cast<float*>(bytes + layout.cache);
        state->kernelDone = bytes + layout.done;
        // Just the flags need clearing: a cached kernel value is read only after its flag is set,
        // and distances only after their class is marked ready.
        std::memset(state->kernelDone, 0, static_cast<size_t>(l));
        state->distances = reinterpret_cast<float*>(bytes + layout.distances);
    }
    state->start = reinterpret_cast<int*>(bytes + layout.start);
    state->start[0] = 0;
    // The vectors lie class by class, so each start is the sum of the counts before it: counts 5,
    // 3, 4 give 0, 5, 8.
    for (int k = 1; k < n; ++k) {
        state->start[k] = state->start[k - 1] + model->nSV[k - 1];
    }
    // The first two allowed classes make the first pair. With fewer than two, j ends at or past n
    // and the prediction finishes without evaluating a pair.
    state->i = find_first_set_bit(mask, 0, n);
    state->j = find_first_set_bit(mask, state->i + 1, n);
    return state;
}

void svm_destroy_predict(svm_predict_state* state) {
    if (state == nullptr) {
        return;
    }
    state->~svm_predict_state();
    Free(state);
}

// Returns true once the result has been written. False means that the budget ran out: the result
// is untouched, and the call must be repeated with the same state. Regression ignores the budget.
bool svm_partial_predict(svm_predict_state* state, float budget, float* result) {
    if (state->model->param.svm_type == SVM_EPSILON_SVR) {
        return svm_partial_predict_svr(state, result);
    }
    return svm_partial_predict_svc(state, budget, result);
}

namespace {

// The kernel value of a squared distance, as k_function_rbf_asm finishes it.
float RbfOfDistance(float distance, const svm_parameter& param) {
    return static_cast<float>(
        std::exp(-static_cast<double>(param.gamma) * static_cast<double>(distance)));
}

}  // namespace

bool svm_partial_predict_svr(svm_predict_state* state, float* result) {
    const svm_model& model = *state->model;
    float distances[kSvmLanes];
    float sum = 0.0f;
    for (int k = 0; k < model.l; ++k) {
        // The distances of one block are found at its first vector and serve the following lanes,
        // so a small array on the stack is enough.
        if (k % kSvmLanes == 0) {
            svm_lane_distances(model.laneBlocks + int64_t{k / kSvmLanes} * kSvmBlockFloats, 1,
                               state->scaledInput, distances);
        }
        sum += model.sv_coef[0][k] * RbfOfDistance(distances[k % kSvmLanes], model.param);
        ++state->kernelEvaluations;
    }
    *result = sum - model.rho[0];
    return true;
}

namespace {

// One side of a pair's decision: the vectors of class `cls` weighted by
// their coefficients against the other class of the pair, added in vector
// order. The distances of a class are found in one pass over its lane
// blocks the first time any pair needs it; a kernel value only when its
// coefficient asks for it, and once per prediction.
float ClassTerm(svm_predict_state* state, int cls, const float* coefficients) {
    const svm_model& model = *state->model;
    const int count = model.nSV[cls];
    // Leaves before any array is touched; in a model without vectors the state's arrays are null.
    if (count == 0) {
        return 0.0f;
    }
    const int firstBlock = model.laneGroupStart[cls];
    const float* distances = state->distances + int64_t{firstBlock} * kSvmLanes;
    // One bit per class marks its distances as computed, so later pairs with this class reuse
    // them, also in later calls.
    if (((state->distancesReady >> cls) & 1u) == 0) {
        svm_lane_distances(model.laneBlocks + int64_t{firstBlock} * kSvmBlockFloats,
                           model.laneGroupStart[cls + 1] - firstBlock, state->scaledInput,
                           state->distances + int64_t{firstBlock} * kSvmLanes);
        state->distancesReady |= uint64_t{1} << cls;
    }
    // Cache, flags and coefficients are indexed by vector, distances by lane slot, and unused
    // lanes make the two differ. With four lanes and classes of 5 and 3 vectors, class 1 starts at
    // vector 5 but at slot 8.
    const int first = state->start[cls];
    float* cache = state->kernelCache + first;
    uint8_t* done = state->kernelDone + first;
    const float* row = coefficients + first;
    float sum = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float coefficient = row[k];
        if (coefficient != 0.0f) {
            // The kernel value does not depend on the opposing class, just the coefficient does,
            // so it is computed once and shared by every pair this class plays.
            if (done[k] == 0) {
                cache[k] = RbfOfDistance(distances[k], model.param);
                done[k] = 1;
                ++state->kernelEvaluations;
            }
            sum += coefficient * cache[k];
        }
    }
    return sum;
}

}  // namespace

// Needs i < j < nr_class; a positive result favours i. Each class has one coefficient row fewer
// than there are classes, as it skips itself: against j the vectors of i use row j - 1, and
// against i those of j use row i.
float svm_pair_decision(svm_predict_state* state, int i, int j) {
    const svm_model& model = *state->model;
    const int n = model.nr_class;
    // Position of the pair in the order (0,1), (0,2) and so on. With 4 classes, (0,3) is 2, (1,2)
    // is 3 * 1 - 1 + 2 - 1 = 3, and (2,3) is 5.
    const int p = i * (n - 1) - i * (i + 1) / 2 + j - 1;
    return ClassTerm(state, i, model.sv_coef[j - 1]) + ClassTerm(state, j, model.sv_coef[i]) -
           model.rho[p];
}

// Plays a knockout: i is the class still standing and j its next challenger, so m allowed classes
// take m - 1 decisions and not one for every pair. With classes 0, 2 and 3 allowed, 0 meets 2 and
// the winner meets 3.
bool svm_partial_predict_svc(svm_predict_state* state, float budget, float* result) {
    const svm_model& model = *state->model;
    const int n = model.nr_class;
    const uint64_t entry = ClockCycles();
    const uint32_t hz = ClockHz();
    // Converts cycles to frames of 1/60 s, the unit of the budget: at 600 MHz, 5 million cycles
    // are half a frame. A clock rate of 0 makes the elapsed time 0, so a positive budget is not
    // used up.
    const double factor = hz != 0 ? 60.0 / static_cast<double>(hz) : 0.0;
    int i = state->i;
    int j = state->j;
    for (;;) {
        const uint64_t now = ClockCycles();
        // A clock that steps back counts as no time passed; the unsigned difference would
        // otherwise be huge and end the slice.
        const double elapsed = static_cast<double>(now >= entry ? now - entry : 0) * factor;
        // Time is checked before a pair and not during it, so a call can overrun by one pair. A
        // budget of 0 makes no progress on open pairs.
        if (elapsed >= static_cast<double>(budget) || i >= n || j >= n) {
            break;
        }
        const float sum = svm_pair_decision(state, i, j);
        // A zero or NaN decision goes to the challenger.
        if (!(sum > 0.0f)) {
            i = j;
        }
        // The challenger moves on whoever won, so j stays above i, as svm_pair_decision needs.
        j = find_first_set_bit(state->mask, j + 1, n);
    }
    // Pairs are left, so the survivor and the next challenger are stored for the next call to go
    // on from.
    if (i < n && j < n) {
        state->i = i;
        state->j = j;
        return false;
    }
    // Storing the end position lets a repeated call give the same answer at once. The result is
    // the survivor's label, or -1 when the mask allowed no class.
    state->i = i;
    state->j = j;
    *result = i < n ? static_cast<float>(model.label[i]) : -1.0f;
    return true;
}
