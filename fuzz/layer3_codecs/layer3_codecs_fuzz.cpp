// Coded Layer III data comes from the disc: any bytes handed to "JL31",
// "L32P", "L32S", "JL30" or "MP30" as a request (with any start sample and
// seek data) must decode to something without reading outside the request.
//
// Every input runs on one machine booted for the whole run (booting one per
// input costs far more than the decoding).
//
// Input: codec (byte 0 mod 5), channels (byte 1 mod 4 + 1), start sample
// (bytes 2-3), seek-table length n (byte 4), n seek bytes, then the data.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/JxLayer3Dec.h"
#include "audio/engine/JxLayer3DecBase.h"
#include "audio/engine/Layer3Dec.h"
#include "audio/engine/System.h"
#include "engine_worker.h"
#include "host_allocator.h"

namespace {

using namespace qz::audio::core;

DecoderDesc* Codec(int index) {
    switch (index % 5) {
        case 0:
            return JxLayer31Dec::GetDecoderDesc();
        case 1:
            return JxLayer32PcmDec::GetDecoderDesc();
        case 2:
            return JxLayer32SpikeDec::GetDecoderDesc();
        case 3:
            return JxLayer3Dec::GetDecoderDesc();
        default:
            return Layer3Dec::GetDecoderDesc();
    }
}

void Exercise(const uint8_t* input, size_t size) {
    if (size < 5) {
        return;
    }
    const int codec = input[0];
    const unsigned channels = input[1] % 4u + 1u;
    const int start = (input[2] << 8) | input[3];
    const size_t seekBytes = std::min<size_t>(input[4], size - 5);
    // Seek data holds an entry for every row of the chunk (the codecs' part
    // of the contract); the input fills what it has, the rest reads 0.
    // A request of a frame and a bit, then a continuation: the pulls below
    // reach the end of both, so each input runs through the hand-over too.
    const int end = start + 1200;
    const size_t rows = static_cast<size_t>(end + 1105 + 575) / 576;
    std::vector<uint8_t> seek(input + 5, input + 5 + seekBytes);
    if (!seek.empty()) {
        seek.resize(std::max(seek.size(), 2 * rows), 0);
    }
    // A buffer of exactly the data's bytes, so any read past it is seen.
    const size_t dataBytes = size - 5 - seekBytes;
    const std::unique_ptr<uint8_t[]> data(new uint8_t[dataBytes == 0 ? 1 : dataBytes]);
    std::memcpy(data.get(), input + 5 + seekBytes, dataBytes);
    // One engine for the whole run, made on the machine's thread: making one
    // costs more than decoding an input, and the decoders are what is tested
    // (each input gets its own, released at its end).
    static hostsupport::HostAllocator allocator;
    static System* const system = System::CreateInstance(&allocator, 16384);
    if (system == nullptr) {
        return;
    }
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    Decoder* decoder =
        registry->DecoderFactory(registry->RegisterDecoder(Codec(codec)), channels, 4, system);
    system->Unlock();
    if (decoder != nullptr) {
        decoder->Feed(data.get(), end, kFeedReset, start, seek.empty() ? nullptr : seek.data(), 0,
                      static_cast<int>(dataBytes));
        decoder->Feed(data.get(), 600, kFeedContinuation, 0, nullptr, 0,
                      static_cast<int>(dataBytes));
        std::vector<float> buffer(channels * 256u);
        SampleBuffer view;
        view.mpData = buffer.data();
        view.mStride = 256;
        view.mCapacity = static_cast<u8>(channels);
        for (int pulls = 0; pulls < 8; ++pulls) {
            if (decoder->Decode(&view, 256) <= 0) {
                break;
            }
        }
        decoder->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 15)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
