#include "ax/audio_output.h"

#include <cstdio>
#include <string>

#include "ax/stereo_fold.h"

namespace host::ax {

namespace {

struct OutputChoice {
    std::string wavPath;  // empty: no WAV file
    bool device = false;
};

// Host options, chosen once per process before the runs.
OutputChoice& Choice() {
    static OutputChoice choice;
    return choice;
}

}  // namespace

void AudioOutput::Open() {
    const OutputChoice& choice = Choice();
    if (!choice.wavPath.empty() && !wav_.Open(choice.wavPath, AX_SAMPLE_RATE, 2)) {
        std::fprintf(stderr, "audio: cannot write %s; the output is dropped\n",
                     choice.wavPath.c_str());
    }
    if (choice.device) {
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

void SetOutputs(const std::string& wavPath, bool device) {
    host::ax::Choice() = {wavPath, device};
}

void SetWavOutput(const std::string& path) {
    SetOutputs(path, false);
}

void SetDeviceOutput() {
    SetOutputs({}, true);
}

void SetNoOutput() {
    host::ax::Choice() = {};
}

}  // namespace host::audio
