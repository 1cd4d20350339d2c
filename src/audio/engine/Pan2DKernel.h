#pragma once

// The gains that place up to five emitters (a voice's input channels on a
// horizontal plane around the listener) on up to five speakers on a circle:
// a centre speaker, a front pair at +-F and a rear pair at +-R. Angles are
// radians from straight ahead towards the left. An emitter on the circle is
// panned between the two speakers beside its direction; one inside the
// circle also spreads over all of them by its distance to each, so moving an
// emitter through the listener never jumps. Stereo output uses a plain
// constant-power pan instead.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class Pan2DKernel {
public:
    static constexpr int kMaxEmitters = 5;
    static constexpr int kSpeakerCount = 5;
    static constexpr float kDegreesToRadians = 0.017453292f;

    // Gain indices of a row of the level matrix; in stereo mode only the
    // first two are used (left, right).
    enum SpeakerIndex : int {
        kFrontLeft = 0,
        kCentre = 1,
        kFrontRight = 2,
        kRearLeft = 3,
        kRearRight = 4,
    };

    using LevelMatrix = float[kMaxEmitters][kSpeakerCount];

    struct Speaker {
        float mCos = 0.0f;
        float mSin = 0.0f;
        void Set(float theta);
    };

    struct Emitter {
        float mX = 0.0f;
        float mY = 0.0f;
        float mR = 0.0f;  // x^2 + y^2, at most 1
        float mAngle = 0.0f;
        // Positions outside the unit circle are moved onto it.
        void Set(float x, float y);
        void ComputeAngle();
    };

    // `mode` is the output channel count (6 counts as 5; 2 is stereo).
    void SpeakerConfig(int mode, float frontDegrees, float rearDegrees);
    // Places `count` emitters around the centre at `azimuth` (degrees, to
    // the right) and `distance`; multi-channel layouts spread `width` from
    // that centre at the front and rear spreads, turned by `rotation`.
    // Layouts other than 1, 2, 4 and 5 channels put every emitter at the
    // centre point.
    void EmitterConfig(int count, float frontSpread, float rearSpread, float azimuth,
                       float distance, float width, float rotation);
    // One row of gains per emitter, each row of length gain x normalisation.
    void ComputeLevels(float gain, float centreWeight, float normalisation,
                       LevelMatrix levels) const;

    int GetEmitterCount() const { return mEmitterCount; }
    int GetSpeakerMode() const { return mSpeakerMode; }
    const Emitter& GetEmitter(int index) const { return mEmitters[index]; }

private:
    // Gains of the pair (A, B) for a direction: A = T0 sin + T1 cos,
    // B = T2 sin + T3 cos.
    struct Transform {
        float mT[4] = {};
    };
    static void ComputeTransform(Transform& transform, const Speaker& a, const Speaker& b);
    void ComputeInteriorTerm(const Emitter& emitter, float centreWeight, float* row) const;
    void ComputePerimeterTerm(const Emitter& emitter, float centreWeight, float* row) const;

    float mFront = 0.0f;
    float mRear = 0.0f;
    float mTwoCosFront = 0.0f;
    Transform mFrontPair;  // (-F, +F)
    Transform mLeftPair;   // (+F, +R)
    Transform mRearPair;   // (+R, -R)
    Transform mRightPair;  // (-R, -F)
    int mEmitterCount = 0;
    int mSpeakerMode = 0;
    Speaker mSpeakers[kSpeakerCount];  // +F, centre, -F, +R, -R
    Emitter mEmitters[kMaxEmitters];
};

}  // namespace qz::audio::core
