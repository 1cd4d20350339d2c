#pragma once

// The remote device: one per channel 0-3. Once per retrace, on the timer
// thread, it reads the remote's samples and writes a frame of 86 raw values
// (buttons, accelerations, pointer, nunchuk, swings, poses, tilt and the
// gesture results) that the input map reads as "button" values. It also runs
// the remote's rumble motor and owns the gesture classifier shared by all
// four remotes, guarded by the recursive sClassifierMutex.

#include <cstdint>
#include <string>

#include "dance/gesture/MotionDetector.h"
#include "dance/pad/PadDevice.h"
#include "dance/pad/wii_pad_recognisers.h"
#include "gamedata/itemdb/DanceTypes.h"
#include "rvl/kpad.h"
#include "rvl/os.h"

enum eSvmResponse : int32_t {
    kSvmResponseStandard = 0,
    kSvmResponseLong = 1,
};

class cNWiiPadDevice final : public cPadDevice {
public:
    static constexpr int kNumValues = 86;
    static constexpr int kMaxSamples = KPAD_MAX_READ_BUFS;
    static constexpr int kSvmLabelCharge = MotionDetector::LABEL_CHARGE;
    static constexpr int kSvmLabelLasso = MotionDetector::LABEL_LASSO;
    static constexpr float kAccelerometerPlayRadius = 0.0f;
    static constexpr float kAccelerometerSensitivity = 1.0f;
    // Motor level units: 36000 at full strength.
    static constexpr int32_t kMaxRumbleLevel = 36000;
    static constexpr int32_t kRumblePulse = 3600;
    static constexpr int32_t kRumbleOffBelow = 100;

    explicit cNWiiPadDevice(int channel);
    ~cNWiiPadDevice() override;

    int sampleButtons(float* values, int maxValues) override;
    int numActuators() override { return 1; }
    void setActuator(int actuator, float strength) override;
    void resetMotionValues() override {}

    void setDefaultPlayRadiusAndSensitivity();
    bool isActive() const;
    void enableDPD();
    void disableDPD();

    void setSvmBias(int label, float bias);
    void clearSvmBiases();
    void addSvmForbidden(int label);
    void removeSvmForbidden(int label);
    void pauseSvmDetect();
    void resumeSvmDetect();
    void setSvmInitialTempo(float beatsPerMinute);
    void setSvmResponse(eSvmResponse response);
    void checkClassifierPresence();

    // The status the last frame used: held buttons, device type, error.
    const KPADStatus& status() const { return mRetained; }
    int channel() const { return mChannel; }
    int32_t rumbleLevel() const { return mRumbleLevel; }
    const MotionDetector& motionDetector() const { return mDetector; }

    static void initStatic();
    static void loadSvm(const std::string& name, DanceStyle style);
    static void processLoadedSvm();
    static void clearSvm();

    static Classifier* sClassifier;
    static OSMutex sClassifierMutex;
    static uint32_t sSvmCounter;

private:
    void convertRemote(const KPADStatus& status);
    void convertNunchuk(const KPADStatus& status);
    void nunchukDefaults();
    void recognitionSVM();
    void updateActuator();

    int mChannel;
    int mNumSamples = 0;
    KPADStatus mSamples[kMaxSamples] = {};
    KPADStatus mRetained = {};
    // The device's own copy of its frame: values it does not write on a frame
    // (the pointer while it is invalid) keep their last value here.
    float mFrame[kNumValues] = {};

    KPADVec2 mPointerRing[8] = {};
    uint32_t mPointerIndex = 0;
    float mDistanceRing[8] = {};
    uint32_t mDistanceIndex = 0;

    wiipad::tSwingDetector mRemoteSwing;
    wiipad::tSwingDetector mNunchukSwing;
    wiipad::tDoubleSwing mDoubleSwing;
    wiipad::cSequenceHistory mHistory;
    wiipad::cTiltRings mTilt;

    MotionDetector mDetector;
    uint32_t mBoundSvmCounter = 0;
    uint32_t mLastUpdateFrame = 0;
    bool mUpdatedOnce = false;

    volatile int32_t mRumbleLevel = 0;
    int32_t mRumbleAccumulator = 0;
    int32_t mMotorOn = 0;
};
