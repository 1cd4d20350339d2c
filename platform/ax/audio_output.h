#pragma once

// The host output of one run: the WAV file or the audio device chosen by the
// process-wide setting, fed one frame at a time.

#include <cstdint>

#include "ax/device_output.h"
#include "ax/wav_writer.h"
#include "host/audio.h"
#include "rvl/ax.h"

namespace host::ax {

class AudioOutput {
public:
    // Opens the chosen output.
    void Open();
    // Outputs one frame whose first sample is the run's sample `position`;
    // a gap before it (frames that were not mixed) is filled with silence.
    void WriteFrame(const int32_t channels[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME],
                    uint64_t position);
    // Pads the output with silence to `totalSamples` and closes it.
    void Finish(uint64_t totalSamples);
    uint64_t SamplesOutput() const { return samples_; }
    void SetObserver(host::audio::FrameObserver observer) { observer_ = std::move(observer); }

private:
    void PadTo(uint64_t position);

    WavWriter wav_;
    DeviceOutput device_;
    host::audio::FrameObserver observer_;
    uint64_t samples_ = 0;
    bool finished_ = false;
};

}  // namespace host::ax
