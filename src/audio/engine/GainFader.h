#pragma once

// GainFader: timed fades of a voice's level along three curves, optionally
// starting at a time on the engine clock. The current gain is reported in the
// plug-in's attribute after every block.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

enum GainFaderCurve : u8 {
    kCurveLinearAmplitude = 0,
    kCurveLinearPower = 1,
    kCurveSine = 2,
};

enum GainFaderState : u8 {
    kFadeIdle = 0,
    kFadeWaiting = 1,  // waiting for its start time
    kFadeRunning = 2,
};

class GainFader final : public PlugIn {
public:
    explicit GainFader(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    // Any event starts a fade: (start time, duration, target, curve).
    void EventEvent(unsigned event, Param* params) override;

    Param mAttributeValues[1];
    double mRequestedStart = 0.0;
    float mRequestedDuration = 0.0f;
    float mRequestedTarget = 0.0f;
    u32 mRequestedCurve = 0;
    double mActiveStart = 0.0;
    float mActiveDuration = 0.0f;
    s32 mFadeLength = 0;
    s32 mPosition = 0;
    float mStartGain = 1.0f;
    float mTargetGain = 1.0f;
    float mCurrentGain = 1.0f;
    u8 mRequestPending = 0;
    u8 mState = kFadeIdle;
    u8 mActiveCurve = kCurveLinearAmplitude;

private:
    struct FadeCommand;
    static u32 FadeHandler(const Command* command);
};

}  // namespace qz::audio::core
