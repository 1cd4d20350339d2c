#include "ax/audio_output.h"

#include <cstdio>
#include <string>

#include "ax/stereo_fold.h"

namespace host::ax {

namespace {

enum class Sink { None, Wav, Device };

struct OutputChoice {
    Sink sink = Sink::None;
    std::string wavPath;
};

// Host options, chosen once per process before the runs.
OutputChoice& Choice() {
    static OutputChoice choice;
    return choice;
}

}  // namespace

void AudioOutput::Open() {
    const OutputChoice& choice = Choice();
    if (choice.sink == Sink::Wav) {
        if (!wav_.Open(choice.wavPath, AX_SAMPLE_RATE, 2)) {
            std::fprintf(stderr, "audio: cannot write %s; the output is dropped\n",
                         choice.wavPath.c_str());
        }
    } else if (choice.sink == Sink::Device) {
        device_.Open();
    }
}

void AudioOutput::PadTo(uint64_t position) {
    if (position <= samples_) {
        return;
    }
    const uint64_t gap = position - samples_;
    wav_.AppendSilence(gap);
    samples_ = position;
}

void AudioOutput::WriteFrame(const int32_t channels[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME],
                             uint64_t position) {
    if (finished_) {
        return;
    }
    PadTo(position);
    if (observer_) {
        const int32_t* rows[AX_BUS_CHANNELS];
        for (uint32_t c = 0; c < AX_BUS_CHANNELS; ++c) {
            rows[c] = channels[c];
        }
        observer_(rows, AX_SAMPLES_PER_FRAME);
    }
    int16_t stereo[AX_SAMPLES_PER_FRAME * 2];
    FoldToStereo(channels, stereo);
    wav_.Append(stereo, AX_SAMPLES_PER_FRAME);
    device_.Queue(stereo, AX_SAMPLES_PER_FRAME);
    samples_ += AX_SAMPLES_PER_FRAME;
}

void AudioOutput::Finish(uint64_t totalSamples) {
    if (finished_) {
        return;
    }
    PadTo(totalSamples);
    finished_ = true;
    wav_.Close();
    device_.Close();
}

}  // namespace host::ax

namespace host::audio {

void SetWavOutput(const std::string& path) {
    host::ax::Choice() = {host::ax::Sink::Wav, path};
}

void SetDeviceOutput() {
    host::ax::Choice() = {host::ax::Sink::Device, {}};
}

void SetNoOutput() {
    host::ax::Choice() = {};
}

}  // namespace host::audio
