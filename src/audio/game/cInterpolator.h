#pragma once

// The audio layer's small value animator: a float set at once, ramped over a
// time, made to tend towards a target by a clamped step each update, or
// driven by a repeating curve. Time advances by the application's fixed
// update step per Update, never by measured time.

class cInterpolator {
public:
    enum eCurve : int {
        kCurveTriangle = 0,
        kCurveRaisedCosine = 1,
    };
    enum eMode : int {
        kModeStill = 0,
        kModeRamp = 1,
        kModeTend = 2,
        kModeContinuous = 3,
    };

    cInterpolator() = default;

    void SetValue(float value);
    // A ramp from the current value to `value` over `seconds`; the value
    // moves from the next Update.
    void SetValue(float value, float seconds);
    void SetContinuous(eCurve curve, float frequency);
    // Each update moves the value by rate x (target - value), at least
    // `smallestStep` and at most `largestStep` in size.
    void SetTendTowardsTarget(float target, float rate, float smallestStep, float largestStep);
    void Update();

    float GetValue() const { return mValue; }
    float GetTarget() const { return mTarget; }
    bool HasChanged() const { return mChanged; }
    // The owner has acted on the change.
    void ClearChanged() { mChanged = false; }
    eMode GetMode() const { return mMode; }

    // The step of one update: the application's step once it runs, 1/60 s
    // before.
    static float FrameStep();

private:
    float mTarget = 0.0f;
    float mValue = 0.0f;
    eMode mMode = kModeStill;
    eCurve mCurve = kCurveTriangle;
    bool mChanged = true;
    float mA = 0.0f;  // ramp: distance; tend: rate; curve: frequency
    float mB = 0.0f;  // ramp: time left; tend: smallest step; curve: phase
    float mC = 0.0f;  // ramp: duration; tend: largest step; curve: period
};
