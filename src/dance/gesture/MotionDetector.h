#pragma once

// One remote's gesture detector: it feeds the remote's samples to a worker of
// the shared classifier and turns the worker's answers into what the game
// reads: the current groovy move (chosen by a vote over recent detections),
// its phase and speed (a smoothed position per move cycle and a velocity in
// cycles per second), the one-shot gestures of the last job, and whether the
// remote is idle. Without a classifier it is inert and answers as after a
// reset.

#include <cstdint>

#include "dance/gesture/Classifier.h"

class MotionDetector {
public:
    enum Group : int {
        kGroupNone = -1,
        kGroupGroovy = 0,
        kGroupOneShotA = 1,
        kGroupOneShotB = 2,
    };
    static constexpr int kNumGroups = 3;
    static constexpr int HISTORY_LENGTH_STANDARD = 20;
    static constexpr int HISTORY_LENGTH_LONG = 30;
    static constexpr int LABEL_CHARGE = 200;
    static constexpr int LABEL_LASSO = 202;
    // Values per sample a remote delivers.
    static constexpr int kSampleFloats = ClassifierSettings::kMaxCoords;

    class PositionSmoother {
    public:
        static constexpr float kMaxGain = 0.10438346f;
        static constexpr float kCorrectionFactor = 0.9000001f;
        static constexpr float kMaxCorrection = 0.7476662f;
        static constexpr float kMaxVelocity = 3.013702f;
        static constexpr float kSlowVelocity = 0.33f;

        void Reset(float velocity);
        void MotionChanged(float factor);
        void Update();
        void AddIdleSample();
        void AddSample(float position);
        bool IsGoingTooSlowly() const { return mVelocity <= kSlowVelocity; }

        bool IsActive() const { return mActive; }
        float GetPosition() const { return mPosition; }
        float GetVelocity() const { return mVelocity; }

    private:
        bool mActive = false;
        float mPosition = -1.0f;
        float mVelocity = 1.0f;
        float mLastSample = 0.0f;
        int mFrames = 0;
    };

    MotionDetector();
    ~MotionDetector();
    MotionDetector(const MotionDetector&) = delete;
    MotionDetector& operator=(const MotionDetector&) = delete;

    void SetClassifier(const Classifier* classifier);
    void ClearClassifier();
    bool HasClassifier() const { return mClassifier != nullptr; }
    void Reset();

    void Pause();
    void Resume();
    void SetBiasedLabel(int label, float bias);
    void ClearBiasedLabels();
    void AddForbiddenLabel(int label);
    void RemoveForbiddenLabel(int label);
    void ClearForbiddenLabels();
    void SetInitialVelocity(float beatsPerSecond);
    void SetHistoryLength(int length);

    void AddSample(const float* values, int count);
    // One detector step per game frame, within `budget` frames of
    // processor time.
    void Update(float budget);

    int GetCurrentMotion(int group) const;
    float GetCurrentGroovyPosition() const { return mSmoother.GetPosition(); }
    float GetCurrentGroovyVelocity() const { return mSmoother.GetVelocity(); }
    bool IsIdle() const;
    int GetHistoryLength() const { return mHistoryCapacity; }
    const PositionSmoother& GetSmoother() const { return mSmoother; }

    static int GetGroupForLabel(int label);
    static float WrapPosToRange(float position, float range);
    static float WrapDiffToRange(float difference, float range);

private:
    void ClearHistory();
    void ClearOneShotMotions();
    void ProcessDetectedMove(int label);
    void ProcessDetectedGroovy(int label);
    uint64_t GetIndexFilter() const;
    bool WantGroovyPosition() const;
    float GetDetectPortionForCurrentGroovy() const;
    void ResetSmoother();

    const Classifier* mClassifier = nullptr;
    Classifier::Worker* mWorker = nullptr;
    int mPauseCount = 0;
    int mCountdown = 3;
    float* mBiases = nullptr;
    uint64_t mForbidden = 0;
    float mInitialVelocity = -1.0f;
    bool mIdle = true;
    int mLastDetected = -1;
    int mCurrentMotion[kNumGroups] = {-1, -1, -1};
    int mHistoryStart = 0;
    int* mHistory = nullptr;
    int mHistoryCount = 0;
    int mHistoryCapacity = 0;
    PositionSmoother mSmoother;
};
