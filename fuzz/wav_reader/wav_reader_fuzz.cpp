// Microphone files come from the user: any bytes must decode or fail cleanly,
// and whatever decodes must resample.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/microphone.h"
#include "rvl/mic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::microphone::WavAudio audio;
    std::string error;
    if (host::microphone::ReadWav(data, size, &audio, &error) && audio.samples.size() < 200000) {
        host::microphone::Resample(audio.samples, audio.sampleRate, MIC_SAMPLE_RATE);
    }
    return 0;
}
