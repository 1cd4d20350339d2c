#pragma once

// Stand-ins for the gesture recogniser until it is built: a motion detector
// that takes samples and updates but recognises nothing, answering as a
// detector without a classifier, and a classifier whose load never finishes.
// The remote device calls them exactly where it will call the real ones.

#include <cstdint>
#include <string>

#include "gamedata/itemdb/DanceTypes.h"

class cClassifierStandIn {
public:
    cClassifierStandIn(std::string path, DanceStyle style)
        : mPath(std::move(path)), mStyle(style) {}

    void LoadClassifierFileAsync() { mLoadStarted = true; }
    // The real load waits for the archive and builds the models; the
    // stand-in has none to build, so it never counts as loaded.
    void ProcessAsyncLoad() {}
    bool IsLoaded() const { return false; }

    const std::string& path() const { return mPath; }
    DanceStyle style() const { return mStyle; }
    bool loadStarted() const { return mLoadStarted; }

private:
    std::string mPath;
    DanceStyle mStyle;
    bool mLoadStarted = false;
};

class cMotionDetectorStandIn {
public:
    static constexpr int HISTORY_LENGTH_STANDARD = 20;
    static constexpr int HISTORY_LENGTH_LONG = 30;
    static constexpr int LABEL_CHARGE = 200;
    static constexpr int LABEL_LASSO = 202;
    static constexpr int kSampleFloats = 6;

    // Six floats: remote acceleration x, y, z, then the nunchuk's.
    void AddSample(const float* sample);
    // One detector step within `budgetFrames` of a frame's time.
    void Update(float budgetFrames);

    void SetClassifier(cClassifierStandIn* classifier);
    void ClearClassifier();
    bool HasClassifier() const { return mClassifier != nullptr; }

    // As after a reset without a classifier.
    bool IsIdle() const { return true; }
    int32_t GetCurrentMotion(int32_t /*group*/) const { return -1; }
    float GetGroovyPosition() const { return -1.0f; }
    float GetGroovyVelocity() const { return mInitialVelocity; }

    void SetBiasedLabel(int32_t label, float bias);
    void ClearBiasedLabels();
    void AddForbiddenLabel(int32_t label);
    void RemoveForbiddenLabel(int32_t label);
    void Pause() { mPaused = true; }
    void Resume() { mPaused = false; }
    void SetInitialVelocity(float cyclesPerSecond) { mInitialVelocity = cyclesPerSecond; }
    void SetHistoryLength(int32_t length) { mHistoryLength = length; }

    int32_t historyLength() const { return mHistoryLength; }
    uint32_t sampleCount() const { return mSampleCount; }
    uint32_t updateCount() const { return mUpdateCount; }
    bool paused() const { return mPaused; }

private:
    cClassifierStandIn* mClassifier = nullptr;
    float mInitialVelocity = -1.0f;
    int32_t mHistoryLength = HISTORY_LENGTH_STANDARD;
    uint32_t mSampleCount = 0;
    uint32_t mUpdateCount = 0;
    bool mPaused = false;
};
