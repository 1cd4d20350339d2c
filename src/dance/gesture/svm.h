#pragma once

// The gesture classifier's support-vector machines: a text header closed by
// "EOF" beside a big-endian block of Q15 support vectors, an RBF kernel over
// exactly 30 fixed-point components, and a classification that can be
// restricted to a set of classes and spread over several calls, each within a
// budget of processor time. Regression models (epsilon_svr) finish in one
// call.
//
// Models and predictions are allocated from the top of the engine heap.

#include <cstdint>

// Every kernel evaluation reads exactly this many components of each vector.
constexpr int kSvmDims = 30;
// Class masks are 64 bits wide, so a model may have at most 64 classes.
constexpr int kSvmMaxClasses = 64;

enum : int {
    SVM_C_SVC = 0,
    SVM_NU_SVC = 1,
    SVM_ONE_CLASS = 2,
    SVM_EPSILON_SVR = 3,
    SVM_NU_SVR = 4
};

struct svm_parameter {
    int svm_type = 0;
    int kernel_type = 0;
    int degree = 0;
    float gamma = 0.0f;
    float coef0 = 0.0f;
};

struct svm_model {
    svm_parameter param;
    int nr_class = 0;              // n
    int l = 0;                     // support vectors
    int dims = 0;                  // components per stored vector
    const int16_t** SV = nullptr;  // l pointers into `vectorBlock`
    float** sv_coef = nullptr;     // n - 1 rows of l coefficients
    float* rho = nullptr;          // n (n - 1) / 2
    float* probA = nullptr;        // read, not used
    float* probB = nullptr;
    int* label = nullptr;            // n
    int* nSV = nullptr;              // n, vectors per class in label order
    int16_t* vectorBlock = nullptr;  // l x dims Q15 values
    int free_sv = 0;                 // 1 when the model owns `vectorBlock`
    // The same vectors in the predictor's layout (svm_lanes.h): group g (a
    // class, or all vectors of a regression model) is the lane blocks from
    // laneGroupStart[g] to laneGroupStart[g + 1].
    float* laneBlocks = nullptr;    // aligned to kSvmLaneAlignment
    void* laneStorage = nullptr;    // the allocation `laneBlocks` lies in
    int* laneGroupStart = nullptr;  // laneGroups + 1 block offsets
    int laneGroups = 0;
};

// One prediction; the state and its arrays are a single allocation.
struct svm_predict_state {
    float* kernelCache = nullptr;   // l values (classification only)
    uint8_t* kernelDone = nullptr;  // l flags
    int* start = nullptr;           // n offsets of each class's first vector
    uint64_t mask = 0;
    int i = 0;
    int j = 0;
    const svm_model* model = nullptr;
    int16_t* input = nullptr;  // quantised features, at least kSvmDims
    int count = 0;
    // Kernel evaluations so far in this prediction; cached values are not
    // counted again.
    int kernelEvaluations = 0;
    // Squared distances of the input to the support vectors, kSvmLanes per
    // lane block of the model; bit c of `distancesReady` is set once class
    // c's are there (classification only).
    float* distances = nullptr;
    uint64_t distancesReady = 0;
    float scaledInput[kSvmDims] = {};  // the input's components / 32768
};

// Parses the header and reads the vector block. Null, with a message on the
// standard error stream, for a header or block that does not describe a
// usable model.
svm_model* svm_load_model(const char* header, int headerLength, const void* vectors,
                          int vectorsLength);
void svm_destroy_model(svm_model* model);

// Prepares one prediction over `count` features (quantised to Q15 here);
// `mask` bit k allows class index k. Null only when memory runs out.
svm_predict_state* svm_begin_predict(const svm_model* model, const float* features, int count,
                                     uint64_t mask);
// Continues the prediction for at most `budget` sixtieths of a second of
// processor time; true when finished, with the label (classification) or
// value (regression) in `result`. A classification that no class is allowed
// for finishes at once with the label -1.
bool svm_partial_predict(svm_predict_state* state, float budget, float* result);
bool svm_partial_predict_svc(svm_predict_state* state, float budget, float* result);
bool svm_partial_predict_svr(svm_predict_state* state, float* result);
void svm_destroy_predict(svm_predict_state* state);
// The decision value of the class pair (i, j), i < j, as the knockout weighs
// it: above 0 favours i. Kernel values are cached in the state.
float svm_pair_decision(svm_predict_state* state, int i, int j);

// The first index k in from .. count - 1 whose bit is set in `mask` (indices
// of 64 and above are never set); count when there is none, and `from` itself
// when from >= count.
int find_first_set_bit(uint64_t mask, int from, int count);

// Float to int truncating toward zero, saturated; NaN gives 0. Labels and
// vote weights are converted this way.
int svm_float_to_int(float value);

// Q15 with truncation toward zero, saturated to -32768 .. 32767; NaN gives 0.
int16_t svm_quantise(float value);

// exp(-gamma x |a - b|^2) over the first kSvmDims components, read as Q15.
float k_function_rbf_asm(const int16_t* a, const int16_t* b, int length,
                         const svm_parameter& param);

// The processor clock the budget is measured with. By default the platform
// time base converted to processor cycles; tests and benchmarks install a
// fixed or stepped clock. `cycles` null restores the default.
struct SvmClock {
    uint64_t (*cycles)() = nullptr;
    uint32_t clockHz = 0;
};
void svm_set_clock(const SvmClock& clock);
