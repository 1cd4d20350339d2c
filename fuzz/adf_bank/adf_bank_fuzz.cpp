// Animation banks from outside: the checks made when a bank is taken, then
// every part of every entry sampled at several times (before the start,
// inside, on chunk boundaries, past the end), both the whole-chunk and the
// range paths, on a machine with the engine heap so the chunk cache runs as
// in the game. Nothing may be read or written outside the image or the
// output arrays.

#include <cstdint>
#include <cstring>
#include <vector>

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "engine_worker.h"

namespace {

void Exercise(const uint8_t* data, size_t size) {
    // An exact-size copy (sampling writes each chunk's cache slot into it).
    std::vector<uint8_t> image(data, data + size);
    cAnimDataBase database;
    cAdfDataSource source;
    if (!source.populateFromData(image.data(), static_cast<uint32_t>(image.size()))) {
        return;
    }
    const float times[] = {-1.0f, 0.0f, 0.0166f, 0.1f, 0.5f, 1.0f, 2.5f, 1.0e9f};
    std::vector<float> out(256);
    int samples = 0;
    for (int e = 0; e < source.entryCount() && samples < 20000; ++e) {
        const tAdfAnimEntry row = source.entry(e);
        const int parts = row.parts < 8 ? row.parts : 8;
        for (int part = 0; part < parts; ++part) {
            for (float t : times) {
                const tAnimSourceFrame frame{MakeAnimID(0, e), t};
                source.getFramePartData(out.data(), &frame, part, 0, 256);
                source.getFramePartData(out.data(), &frame, part, 3, 2);
                samples += 2;
            }
        }
        for (int k = 0; k < row.triggerCount && k < 64; ++k) {
            (void)source.triggerFrame(e, k);
        }
    }
    cAnimDataBase::flushChanCache();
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
