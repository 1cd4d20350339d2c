// Feeds arbitrary "info.txt" texts to the gesture classifier: the settings
// are parsed and checked, and an archive holding the text beside a small
// two-class model is loaded. A classifier it accepts must then run its
// worker's window, idle test, feature vector and prediction without reading
// outside what it allocated.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "big_writer.h"
#include "core/files/ByteOrder.h"
#include "dance/gesture/Classifier.h"
#include "engine_worker.h"

namespace {

uint64_t FixedClock() {
    return 0;
}

// Two classes, one support vector each, as the trainer writes them.
std::vector<bigtool::Member> ModelMembers() {
    const std::string header =
        "svm_type c_svc\nkernel_type rbf\ngamma 2\nnr_class 2\ntotal_sv 2\nrho 0\nlabel 0 200\n"
        "nr_sv 1 1\ndims 30\nEOF\n";
    std::vector<uint8_t> data;
    for (int v = 0; v < 2; ++v) {
        uint8_t bytes[4];
        JX::Endian::big_put(bytes, std::bit_cast<uint32_t>(v == 0 ? 1.0f : -1.0f), 4);
        data.insert(data.end(), bytes, bytes + 4);
        for (int d = 0; d < kSvmDims; ++d) {
            JX::Endian::big_put(bytes, static_cast<uint16_t>(d == v ? 16384 : 0), 2);
            data.insert(data.end(), bytes, bytes + 2);
        }
    }
    return {{"gestures.txt.model.header", std::vector<uint8_t>(header.begin(), header.end())},
            {"gestures.txt.model.sv", data}};
}

void Exercise(const uint8_t* data, size_t size) {
    const ClassifierSettings settings =
        ParseClassifierInfo(reinterpret_cast<const char*>(data), static_cast<int>(size));
    settings.NumNodes();

    std::vector<bigtool::Member> members = ModelMembers();
    members.push_back({"info.txt", std::vector<uint8_t>(data, data + size)});
    bigtool::Archive archive;
    if (!bigtool::WriteArchive(members, bigtool::WriteOptions{}, archive)) {
        return;
    }
    Classifier classifier("fuzz.big", kDanceStylePop);
    if (!classifier.LoadFromImage(archive.bytes.data(),
                                  static_cast<uint32_t>(archive.bytes.size()))) {
        return;
    }
    svm_set_clock({&FixedClock, 1000});
    Classifier::Worker worker(&classifier);
    worker.DetectMove(~0ull);
    for (int s = 0; s < 3 * classifier.GetSettings().numSamples && s < 4000; ++s) {
        const float sample[6] = {static_cast<float>(s % 5) * 0.3f, -1.0f, 0.1f, 0.0f,
                                 static_cast<float>(s % 3),        0.5f};
        worker.AddSample(sample, 6);
        if (s % 16 == 0) {
            worker.Work(1.0f);
        }
    }
    worker.DetectPosition(0);
    worker.Work(1.0f);
    worker.Work(1.0f);
    svm_set_clock({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
