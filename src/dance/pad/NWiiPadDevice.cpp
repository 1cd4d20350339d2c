#include "dance/pad/NWiiPadDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app/app_man.h"
#include "rvl/wpad.h"

Classifier* cNWiiPadDevice::sClassifier = nullptr;
OSMutex cNWiiPadDevice::sClassifierMutex;
uint32_t cNWiiPadDevice::sSvmCounter = 0;

namespace {

// One recogniser update per game frame, within a tenth of a frame's time.
constexpr float kRecognitionBudget = 0.1f;

struct tButtonBit {
    int index;
    uint32_t bit;
};

// Remote buttons by value index; C and Z (4, 5) come with the nunchuk.
constexpr tButtonBit kRemoteButtons[] = {
    {0, WPAD_BUTTON_A},      {1, WPAD_BUTTON_B},     {2, WPAD_BUTTON_2},    {3, WPAD_BUTTON_1},
    {6, WPAD_BUTTON_MINUS},  {7, WPAD_BUTTON_HOME},  {8, WPAD_BUTTON_PLUS}, {9, WPAD_BUTTON_LEFT},
    {10, WPAD_BUTTON_RIGHT}, {11, WPAD_BUTTON_DOWN}, {12, WPAD_BUTTON_UP},
};

float Held(uint32_t buttons, uint32_t bit) {
    return (buttons & bit) != 0 ? 1.0f : 0.0f;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The mutex is taken for the whole scope; it is recursive for its owner.
class tClassifierLock {
public:
    tClassifierLock() { OSLockMutex(&cNWiiPadDevice::sClassifierMutex); }
    ~tClassifierLock() { OSUnlockMutex(&cNWiiPadDevice::sClassifierMutex); }
    tClassifierLock(const tClassifierLock&) = delete;
    tClassifierLock& operator=(const tClassifierLock&) = delete;
};

}  // namespace

void cNWiiPadDevice::initStatic() {
    WPADRegisterAllocator(&alloc32_MEM2, &free32_MEM2);
    KPADInit();
    KPADReset();
    OSInitMutex(&sClassifierMutex);
}

cNWiiPadDevice::cNWiiPadDevice(int channel) : mChannel(channel) {
    setDefaultPlayRadiusAndSensitivity();
}

cNWiiPadDevice::~cNWiiPadDevice() = default;

void cNWiiPadDevice::setDefaultPlayRadiusAndSensitivity() {
    KPADSetPosParam(mChannel, 0.0f, 1.0f);
    KPADSetHoriParam(mChannel, 0.1f, 1.0f);
    KPADSetDistParam(mChannel, 0.0f, 1.0f);
    KPADSetAccParam(mChannel, kAccelerometerPlayRadius, kAccelerometerSensitivity);
    // No button repeat from the library: the input pads make their own.
    KPADSetBtnRepeat(mChannel, 0.0f, 0.0f);
}

bool cNWiiPadDevice::isActive() const {
    const int8_t error = mSamples[0].wpadError;
    return !(error == WPAD_RESULT_NO_REMOTE || error == WPAD_RESULT_BUSY ||
             error == WPAD_RESULT_COMMUNICATION || error == WPAD_RESULT_INVALID);
}

void cNWiiPadDevice::enableDPD() {
    KPADEnableDPD(mChannel);
}

void cNWiiPadDevice::disableDPD() {
    KPADDisableDPD(mChannel);
}

int cNWiiPadDevice::sampleButtons(float* values, int maxValues) {
    std::memset(mSamples, 0, sizeof mSamples);
    mNumSamples = std::max(0, KPADRead(mChannel, mSamples, kMaxSamples));
    mFrame[61] = -1.0f;
    updateActuator();

    const KPADStatus status = mNumSamples > 0 && isActive() ? mSamples[0] : mRetained;
    int produced = kNumValues;
    switch (status.devType) {
        case WPAD_DEVICE_NUNCHUK:
            convertRemote(status);
            convertNunchuk(status);
            break;
        case WPAD_DEVICE_REMOTE:
        case WPAD_DEVICE_CLASSIC:
        case WPAD_DEVICE_RESERVED:
        case WPAD_DEVICE_UNSUPPORTED:
            convertRemote(status);
            nunchukDefaults();
            break;
        default:
            produced = 0;
            break;
    }

    // The recognisers run whatever is attached; the nunchuk's detector reads
    // the extension block as it stands.
    mRemoteSwing.update(status.acc, &mFrame[80], &mFrame[81]);
    mNunchukSwing.update(status.nunchuk.acc, &mFrame[84], &mFrame[85]);
    mDoubleSwing.update(mRemoteSwing, mNunchukSwing, mFrame);
    recognitionSVM();
    for (int i = mNumSamples - 1; i >= 0; --i) {
        mHistory.add(mSamples[i].acc);
    }
    mHistory.writeTests(mFrame);
    mTilt.update(mFrame, status.acc.y);

    if (mNumSamples > 0) {
        mRetained = mSamples[mNumSamples - 1];
    }

    // Never more than the caller's buffer holds.
    const int count = std::clamp(std::min(produced, maxValues), 0, kNumValues);
    if (values != nullptr && count > 0) {
        std::memcpy(values, mFrame, sizeof(float) * static_cast<size_t>(count));
    }
    return values != nullptr ? count : 0;
}

void cNWiiPadDevice::convertRemote(const KPADStatus& status) {
    for (const tButtonBit& button : kRemoteButtons) {
        mFrame[button.index] = Held(status.hold, button.bit);
    }
    mFrame[13] = status.acc.x;
    mFrame[14] = status.acc.y;
    mFrame[15] = status.acc.z;
    mFrame[16] = status.accValue;
    mFrame[17] = status.accSpeed;
    mFrame[18] = Clamp01(status.acc.x);
    mFrame[19] = Clamp01(-status.acc.x);
    mFrame[20] = Clamp01(-status.acc.z);
    mFrame[21] = Clamp01(status.acc.z);

    if (status.dpdValid == 1 || status.dpdValid == 2) {
        mPointerRing[mPointerIndex] = status.pos;
        mPointerIndex = (mPointerIndex + 1) & 7u;
        float sx = 0.0f;
        float sy = 0.0f;
        for (const KPADVec2& p : mPointerRing) {
            sx += p.x;
            sy += p.y;
        }
        mFrame[22] = 0.125f * sx;
        mFrame[23] = 0.125f * sy;
        mFrame[24] = status.vec.x;
        mFrame[25] = status.vec.y;
        mFrame[26] = status.speed;
        mFrame[27] = status.horizon.x;
        mFrame[28] = status.horizon.y;
        mFrame[29] = status.horiVec.x;
        mFrame[30] = status.horiVec.y;
        mFrame[31] = status.horiSpeed;
        mFrame[32] = static_cast<float>(status.dpdValid);
    } else {
        mFrame[32] = -1.0f;
    }

    mDistanceRing[mDistanceIndex] = status.dist;
    mDistanceIndex = (mDistanceIndex + 1) & 7u;
    float distance = 0.0f;
    for (float d : mDistanceRing) {
        distance += d;
    }
    mFrame[33] = 0.125f * distance;
    mFrame[34] = status.distVec;
    mFrame[35] = status.distSpeed;
}

void cNWiiPadDevice::convertNunchuk(const KPADStatus& status) {
    const KPADNunchukStatus& n = status.nunchuk;
    mFrame[4] = Held(status.hold, WPAD_BUTTON_C);
    mFrame[5] = Held(status.hold, WPAD_BUTTON_Z);
    mFrame[36] = n.acc.x;
    mFrame[37] = n.acc.y;
    mFrame[38] = n.acc.z;
    mFrame[39] = n.accValue;
    mFrame[40] = n.accSpeed;
    mFrame[41] = Clamp01(n.acc.x);
    mFrame[42] = Clamp01(-n.acc.x);
    mFrame[43] = Clamp01(-n.acc.z);
    mFrame[44] = Clamp01(n.acc.z);
    mFrame[45] = Clamp01((n.stick.x - 0.5f) / 0.5f);
    mFrame[46] = Clamp01((-n.stick.x - 0.5f) / 0.5f);
    mFrame[47] = Clamp01((n.stick.y - 0.5f) / 0.5f);
    mFrame[48] = Clamp01((-n.stick.y - 0.5f) / 0.5f);
}

void cNWiiPadDevice::nunchukDefaults() {
    mFrame[4] = 0.0f;
    mFrame[5] = 0.0f;
    mFrame[36] = 0.0f;
    mFrame[37] = -1.0f;
    mFrame[38] = 0.0f;
    mFrame[39] = 1.0f;
    mFrame[40] = 0.0f;
    std::fill(mFrame + 41, mFrame + 49, 0.0f);
}

void cNWiiPadDevice::recognitionSVM() {
    // The feed takes the mutex as well: the main thread may be replacing the
    // classifier the detector counts its samples against.
    tClassifierLock lock;
    // A classifier dropped or replaced since the detector was bound is freed
    // memory to its worker: those samples would be thrown away with the
    // worker anyway, so they are only fed to a worker still bound.
    const bool bound =
        sClassifier != nullptr && mDetector.HasClassifier() && mBoundSvmCounter == sSvmCounter;
    for (int i = mNumSamples - 1; bound && i >= 0; --i) {
        const KPADStatus& s = mSamples[i];
        const float sample[MotionDetector::kSampleFloats] = {
            s.acc.x, s.acc.y, s.acc.z, s.nunchuk.acc.x, s.nunchuk.acc.y, s.nunchuk.acc.z};
        mDetector.AddSample(sample, MotionDetector::kSampleFloats);
    }
    checkClassifierPresence();
    const uint32_t frame = cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0;
    if (!mUpdatedOnce || frame != mLastUpdateFrame) {
        mUpdatedOnce = true;
        mLastUpdateFrame = frame;
        mDetector.Update(kRecognitionBudget);
    }
    mFrame[62] = mDetector.IsIdle() ? 1.0f : 0.0f;
    mFrame[63] = static_cast<float>(mDetector.GetCurrentMotion(0));
    mFrame[64] = mDetector.GetCurrentGroovyPosition();
    mFrame[65] = mDetector.GetCurrentGroovyVelocity();
    mFrame[66] = static_cast<float>(mDetector.GetCurrentMotion(2));
    mFrame[67] = static_cast<float>(mDetector.GetCurrentMotion(1));
}

void cNWiiPadDevice::checkClassifierPresence() {
    tClassifierLock lock;
    if (sClassifier != nullptr && sClassifier->IsLoaded()) {
        if (!(mDetector.HasClassifier() && mBoundSvmCounter == sSvmCounter)) {
            mDetector.SetClassifier(sClassifier);
            mBoundSvmCounter = sSvmCounter;
        }
    } else if (mDetector.HasClassifier()) {
        mDetector.ClearClassifier();
    }
}

void cNWiiPadDevice::setActuator(int /*actuator*/, float strength) {
    const float level = static_cast<float>(kMaxRumbleLevel) * strength;
    // Saturating, as the console's conversion does; NaN stops the motor.
    int32_t truncated = 0;
    if (level >= static_cast<float>(kMaxRumbleLevel)) {
        truncated = kMaxRumbleLevel;
    } else if (level > 0.0f) {
        truncated = static_cast<int32_t>(level);
    }
    mRumbleLevel = truncated;
}

void cNWiiPadDevice::updateActuator() {
    const int32_t level = mRumbleLevel;
    int32_t motor = mMotorOn;
    if (level > kRumblePulse) {
        motor = 1;
    } else if (level < kRumbleOffBelow && mMotorOn != 0) {
        motor = 0;
    } else {
        mRumbleAccumulator += level;
        if (mRumbleAccumulator > kRumblePulse) {
            mRumbleAccumulator = 0;
            motor = 1;
        } else {
            motor = 0;
        }
    }
    if (motor != mMotorOn) {
        mMotorOn = motor;
        WPADControlMotor(mChannel, motor != 0 ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP);
    }
}

void cNWiiPadDevice::loadSvm(const std::string& name, DanceStyle style) {
    const std::string path = "data\\svm\\" + name + ".big";
    tClassifierLock lock;
    if (sClassifier != nullptr && sClassifier->GetPath() == path) {
        return;
    }
    clearSvm();
    sClassifier = new Classifier(path.c_str(), style);
    sClassifier->LoadClassifierFileAsync(path.c_str());
    sSvmCounter += 1;
}

void cNWiiPadDevice::processLoadedSvm() {
    tClassifierLock lock;
    if (sClassifier != nullptr) {
        sClassifier->ProcessAsyncLoad();
    }
}

void cNWiiPadDevice::clearSvm() {
    tClassifierLock lock;
    delete sClassifier;
    sClassifier = nullptr;
}

void cNWiiPadDevice::setSvmBias(int label, float bias) {
    tClassifierLock lock;
    mDetector.SetBiasedLabel(label, bias);
}

void cNWiiPadDevice::clearSvmBiases() {
    tClassifierLock lock;
    mDetector.ClearBiasedLabels();
}

void cNWiiPadDevice::addSvmForbidden(int label) {
    tClassifierLock lock;
    mDetector.AddForbiddenLabel(label);
}

void cNWiiPadDevice::removeSvmForbidden(int label) {
    tClassifierLock lock;
    mDetector.RemoveForbiddenLabel(label);
}

void cNWiiPadDevice::pauseSvmDetect() {
    tClassifierLock lock;
    mDetector.Pause();
}

void cNWiiPadDevice::resumeSvmDetect() {
    tClassifierLock lock;
    mDetector.Resume();
}

void cNWiiPadDevice::setSvmInitialTempo(float beatsPerMinute) {
    tClassifierLock lock;
    mDetector.SetInitialVelocity(beatsPerMinute / 60.0f);
}

void cNWiiPadDevice::setSvmResponse(eSvmResponse response) {
    tClassifierLock lock;
    mDetector.SetHistoryLength(response == kSvmResponseLong
                                   ? MotionDetector::HISTORY_LENGTH_LONG
                                   : MotionDetector::HISTORY_LENGTH_STANDARD);
}
