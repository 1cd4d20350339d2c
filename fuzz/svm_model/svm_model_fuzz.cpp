// Feeds arbitrary model files to the support-vector loader on a booted
// machine with the engine heap: the first two bytes (big-endian) give the
// header's length, the header text follows, the rest is the vector block. A
// model it accepts must then classify or regress without reading outside
// what was loaded, under every class and with a short feature vector.
#include <cstdint>
#include <cstring>

#include "dance/gesture/svm.h"
#include "engine_worker.h"

namespace {

uint64_t FixedClock() {
    return 0;
}

void Exercise(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    size_t headerLength = (size_t{data[0]} << 8) | data[1];
    if (headerLength > size - 2) {
        headerLength = size - 2;
    }
    const char* header = reinterpret_cast<const char*>(data + 2);
    const uint8_t* vectors = data + 2 + headerLength;
    const size_t vectorsLength = size - 2 - headerLength;
    svm_model* model = svm_load_model(header, static_cast<int>(headerLength), vectors,
                                      static_cast<int>(vectorsLength));
    if (model == nullptr) {
        return;
    }
    svm_set_clock({&FixedClock, 1000});
    float features[kSvmDims];
    for (int d = 0; d < kSvmDims; ++d) {
        features[d] = static_cast<float>(d % 7) * 0.1f - 0.3f;
    }
    const uint64_t masks[] = {~0ull, 0, 0x5555555555555555ull};
    for (uint64_t mask : masks) {
        svm_predict_state* state =
            svm_begin_predict(model, features, mask == 0 ? 3 : kSvmDims, mask);
        float result = 0.0f;
        for (int call = 0;
             state != nullptr && call < 100 && !svm_partial_predict(state, 1.0f, &result); ++call) {
        }
        svm_destroy_predict(state);
    }
    svm_destroy_model(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
