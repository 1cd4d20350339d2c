#pragma once

// The hardware output: the last plug-in of the master voice. Creating it
// brings the engine to life: it allocates the mixer, starts the console's
// audio interface and DSP mixer, installs the two auxiliary-bus callbacks and
// starts the audio thread. Once per hardware frame the bus-B callback takes
// 96 samples per channel out of the output rings and wakes the audio thread
// whenever fewer than 256 mixed samples remain; the thread runs one command
// pass and mixes one block, whose last step (this plug-in's Process) folds
// the four master channels for Dolby Pro Logic II, clips them and writes them
// to the rings.

#include "audio/engine/CpuLoadBalancer.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"
#include "core/thread/Thread.h"
#include "rvl/os.h"

namespace qz::audio::core {

enum DacProcessingMode : u8 {
    kDacStopped = 0,
    kDacRealTime = 1,
    kDacOffline = 2,  // the game mixes frames itself with event 6
};

enum DacEvent : u32 {
    kDacEventQueryMode = 0,
    kDacEventSetMode = 1,
    kDacEventSetSampleRate = 2,
    kDacEventStart = 3,
    kDacEventStartWithMode = 4,
    kDacEventStop = 5,
    kDacEventOfflineMixFrame = 6,
};

// The run flag of the audio thread.
extern u8 gWiiThreadActive;
// Filled before every block.
extern MixerExecuteParams gMixerExecuteParams;

class Dac final : public PlugIn {
public:
    enum StartMode : u32 {
        kStartRealTime = 0,
        kStartOffline = 1,
    };

    static constexpr u32 kModeCount = 6;
    static constexpr u32 kPossibleRates = 7;
    static constexpr u32 kRefillThreshold = 256;  // mixed samples
    // The engine's blocks and the hardware's frames line up every 768
    // samples: three blocks, eight frames. After a start the first block
    // waits for one fixed frame of that cycle, counted on the time base
    // (the hardware's frames run from power-on, one every 3 ms). Otherwise
    // the frame that happens to follow the start, and so how long the boot's
    // loads took, would decide at which moments every later block is mixed:
    // a song's first block, and with it the song clock against the video
    // frames, would move by 3 ms steps with the length of unrelated files.
    static constexpr u32 kCycleFrames = 8;
    // Any frame of the cycle would do. The demo disc's boot starts the
    // output on frame 3, so its first block comes on frame 4 either way and
    // its runs sound and time as they did.
    static constexpr u32 kFirstBlockFrame = 4;
    static constexpr OSTime kHardwareFrameTicks = OSMillisecondsToTicks(3);
    static_assert(kHardwareFrameTicks * 32000 == OSTime{OS_TIMER_CLOCK} * 96);

    // What the audio thread sleeps on, and the samples queued in the rings
    // (changed only with interrupts disabled).
    struct WakeRecord {
        OSThreadQueue mQueue;
        u32 mQueued;
    };

    explicit Dac(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void ReleaseEvent() override;
    void EventEvent(unsigned event, Param* params) override;

    void StartImmediate(StartMode mode);
    void StopImmediate();
    void RestartImmediate();
    BufferStatus Mix();
    void OfflineModeMixFrame();
    void WiiDownMix(Mixer* mixer);
    void WiiThread();
    static int32_t WiiThreadFunc(void* context);
    static void WiiAuxACallback(void* data, void* context);
    static void WiiAuxBCallback(void* data, void* context);

    u32 GetQueuedSamples() const;
    // Whether the hardware frame now under way is the cycle's first-block
    // frame.
    static bool IsFirstBlockFrame();

    static const char* const sModeNames[kModeCount];
    static const float sPossibleSampleRates[kPossibleRates];
    static u8 sProcessingMode;
    static u8 sOldProcessingMode;
    static u32 sChannels;
    static CpuLoadBalancer sCpuLoadBalancer;

    Mixer* mpMixer = nullptr;
    Param mAttributeValues[3];
    u16 mReadPosition = 0;
    u16 mWritePosition = 0;
    WakeRecord* mpWakeRecord = nullptr;
    void* mpWiiBuffers = nullptr;
    s16* mpRings[4] = {};

    // Capabilities, filled at creation.
    u32 mModes[kModeCount] = {};
    u32 mModeCount = 0;
    float mRates[kPossibleRates] = {};
    u32 mRateCount = 0;

    JX::Thread::Thread mThread;
    bool mHardwareStarted = false;
    // Hardware frames output silent because the rings ran dry while running
    // in real time after a block had been queued (diagnostics).
    u32 mUnderrunFrames = 0;
    // A block has been mixed since the last start.
    bool mBlockQueued = false;

private:
    struct DacCommand;
    static u32 SetModeHandler(const Command* command);
    static u32 SetSampleRateHandler(const Command* command);
    static u32 StartHandler(const Command* command);
    static u32 Start2Handler(const Command* command);
    static u32 StopHandler(const Command* command);
    void SetQueued(u32 samples);
    void AddQueued(u32 samples);
};

// Folds four channels for Dolby Pro Logic II: the fronts pass, each rear
// takes 0.87 of itself and 0.492 of the other rear (256 samples each).
void SpeakerFoldDown4x4_PL2(float** out, float** in);

}  // namespace qz::audio::core
