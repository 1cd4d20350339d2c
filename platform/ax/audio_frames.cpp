#include "ax/audio_frames.h"

#include "ax/audio_output.h"
#include "ax/ax_state.h"
#include "host/audio.h"
#include "host/frame_times.h"
#include "host/machine.h"

namespace host::ax {

namespace {

struct FrameClock {
    bool running = false;
    // Time of the frames' start; frame k (from 1) is due at origin + k periods
    // and holds the run's samples 96 (k - 1) to 96 k - 1.
    OSTime origin = 0;
    uint64_t nextFrame = 1;
    AudioOutput output;
};

FrameClock& Clock() {
    return State<FrameClock>();
}

void ScheduleNextFrame();

void OnFrame() {
    frame_times::Scope measured(frame_times::kAudio);
    FrameClock& clock = Clock();
    int32_t channels[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME];
    RunDspFrame(channels);
    clock.output.WriteFrame(channels, (clock.nextFrame - 1) * AX_SAMPLES_PER_FRAME);
    ++clock.nextFrame;
    ScheduleNextFrame();
}

void ScheduleNextFrame() {
    FrameClock& clock = Clock();
    // A frame whose callbacks ran past the next frame's time is followed at
    // once; the timeline never takes an event in the past.
    ScheduleEvent(clock.origin + static_cast<OSTime>(clock.nextFrame) * kFramePeriod, OnFrame,
                  "audio frame");
}

}  // namespace

void StartAudioFrames() {
    FrameClock& clock = Clock();
    if (clock.running) {
        return;
    }
    clock.running = true;
    clock.origin = Now();
    clock.output.Open();
    AddExitHook([] {
        FrameClock& ended = Clock();
        ended.output.Finish(SamplesIn(Now() - ended.origin));
    });
    ScheduleNextFrame();
}

}  // namespace host::ax

namespace host::audio {

void StartFrames() {
    host::ax::StartAudioFrames();
}

void SetFrameObserver(FrameObserver observer) {
    host::ax::Clock().output.SetObserver(std::move(observer));
}

uint64_t SamplesOutput() {
    return host::ax::Clock().output.SamplesOutput();
}

}  // namespace host::audio
