/*
 * Computes how loudly each emitter sounds in each speaker on a two-dimensional plane with the
 * listener at the origin, x pointing forward and y to the left. SpeakerConfig puts the speakers on
 * the unit circle and prepares a transform for each neighbouring pair; EmitterConfig places the
 * emitters within that circle. ComputeLevels needs both to have run. Stereo uses a simple
 * left-right balance, while the other modes blend an interior term, spread over all speakers, with
 * a perimeter term between two neighbours, and then scale each row to the wanted gain.
 */
#include "audio/engine/Pan2DKernel.h"

#include <algorithm>
#include <cmath>

namespace qz::audio::core {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Front and rear shares below this are treated as none, so a tiny share is
// not blown up to full level by its normalisation.
constexpr float kShareFloor = 0.0005f;

float Distance(const Pan2DKernel::Speaker& speaker, float x, float y) {
    const float dx = speaker.mCos - x;
    const float dy = speaker.mSin - y;
    return std::sqrt(dx * dx + dy * dy);
}

// Scales `count` weights so that their squares sum to `share`; weights that
// are all zero stay zero.
void ScaleToShare(float* const* weights, int count, float share) {
    // Weights 0.3 and 0.4 with a share of 1 have a square sum of 0.25, so the scale is 2 and they
    // become 0.6 and 0.8.
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        sum += *weights[i] * *weights[i];
    }
    const float scale = sum > 0.0f ? std::sqrt(share / sum) : 0.0f;
    for (int i = 0; i < count; ++i) {
        *weights[i] *= scale;
    }
}

}  // namespace

void Pan2DKernel::Speaker::Set(float theta) {
    mCos = std::cos(theta);
    mSin = std::sin(theta);
}

void Pan2DKernel::Emitter::Set(float x, float y) {
    mX = x;
    mY = y;
    // mR holds the squared distance from the origin, not the distance. Points outside the unit
    // circle are pulled back to its rim: (3, 4) has 25 here and becomes (0.6, 0.8) with mR 1.
    mR = x * x + y * y;
    if (mR > 1.0f) {
        const float length = std::sqrt(mR);
        mX = x / length;
        mY = y / length;
        mR = 1.0f;
    }
}

void Pan2DKernel::Emitter::ComputeAngle() {
    mAngle = std::atan2(mY, mX);
}

// Inverts the matrix of two speaker directions, so that the gains it yields for a and b add up to
// a vector in the source's direction. For speakers at -45 and 45 degrees and a source straight
// ahead, both gains are 0.707.
void Pan2DKernel::ComputeTransform(Transform& transform, const Speaker& a, const Speaker& b) {
    const float det = a.mSin * b.mCos - a.mCos * b.mSin;
    // The determinant is the sine of the angle between the speakers. When it is exactly zero the
    // transform becomes all zeros, and ComputePerimeterTerm then adds nothing.
    const float inverse = det != 0.0f ? 1.0f / det : 0.0f;
    transform.mT[0] = inverse * b.mCos;
    transform.mT[1] = -inverse * b.mSin;
    transform.mT[2] = -inverse * a.mCos;
    transform.mT[3] = inverse * a.mSin;
}

void Pan2DKernel::SpeakerConfig(int mode, float frontDegrees, float rearDegrees) {
    mSpeakerMode = mode;
    mFront = frontDegrees * kDegreesToRadians;
    mRear = rearDegrees * kDegreesToRadians;
    mTwoCosFront = 2.0f * std::cos(mFront);
    mSpeakers[kFrontLeft].Set(mFront);
    mSpeakers[kCentre].Set(0.0f);
    mSpeakers[kFrontRight].Set(-mFront);
    mSpeakers[kRearLeft].Set(mRear);
    mSpeakers[kRearRight].Set(-mRear);
    // The pairs run once around the circle in order of rising angle. ComputePerimeterTerm names
    // its indexA and indexB in this same order, so both places must change together.
    ComputeTransform(mFrontPair, mSpeakers[kFrontRight], mSpeakers[kFrontLeft]);
    ComputeTransform(mLeftPair, mSpeakers[kFrontLeft], mSpeakers[kRearLeft]);
    ComputeTransform(mRearPair, mSpeakers[kRearLeft], mSpeakers[kRearRight]);
    ComputeTransform(mRightPair, mSpeakers[kRearRight], mSpeakers[kFrontRight]);
}

void Pan2DKernel::EmitterConfig(int count, float frontSpread, float rearSpread, float azimuth,
                                float distance, float width, float rotation) {
    mEmitterCount = std::clamp(count, 0, kMaxEmitters);
    // Angles grow to the left here, so the sign is flipped: an azimuth of 90 puts the centre point
    // at y = -distance, on the right.
    const float a = -azimuth * kDegreesToRadians;
    const float turn = -rotation * kDegreesToRadians;
    const float cx = distance * std::cos(a);
    const float cy = distance * std::sin(a);
    const float front = frontSpread * kDegreesToRadians;
    const float rear = rearSpread * kDegreesToRadians;
    // Emitters sit on a circle of radius width around the centre point, and Set then limits them
    // to the unit circle. With azimuth and rotation 0, distance and width 1, a spread of 45 gives
    // (1.707, 0.707), which ends up on the rim at 22.5 degrees.
    auto place = [&](int index, float theta) {
        mEmitters[index].Set(cx + width * std::cos(theta), cy + width * std::sin(theta));
        mEmitters[index].ComputeAngle();
    };
    switch (count) {
        case 2:
            if (frontSpread == 90.0f) {
                place(0, a + turn + kPi * 0.5f);
                place(1, a + turn - kPi * 0.5f);
            } else {
                place(0, a + turn + front);
                place(1, a + turn - front);
            }
            break;
        case 4:
            place(0, a + turn + front);
            place(1, a + turn - front);
            place(2, a + turn + rear);
            place(3, a + turn - rear);
            break;
        case 5:
            place(0, a + turn + front);
            place(1, a + turn);
            place(2, a + turn - front);
            place(3, a + turn + rear);
            place(4, a + turn - rear);
            break;
        default:
            // Mono, and every layout without a speaker arrangement of its
            // own (three channels, more than six): each emitter at the
            // centre point, as a mono voice would be.
            for (int e = 0; e < mEmitterCount; ++e) {
                // Width and rotation have no effect here. A negative distance lands on the
                // opposite side, hence the half turn in the angle; at distance zero the angle does
                // not matter, as mR is 0 and removes the perimeter term.
                mEmitters[e].Set(cx, cy);
                mEmitters[e].mAngle = distance <= 0.0f ? a + kPi : a;
            }
            break;
    }
}

void Pan2DKernel::ComputeLevels(float gain, float centreWeight, float normalisation,
                                LevelMatrix levels) const {
    const float g = normalisation * gain;
    // All rows are cleared, not just those in use, so rows past the emitter count and columns a
    // mode does not write read as zero.
    for (int e = 0; e < kMaxEmitters; ++e) {
        std::fill(levels[e], levels[e] + kSpeakerCount, 0.0f);
    }
    for (int e = 0; e < mEmitterCount; ++e) {
        float* row = levels[e];
        if (mSpeakerMode == 2) {
            // Only the left-right position counts in stereo. As p and q sum to 1, their squares
            // never sum to 0, and the scaling keeps the power at g squared: an emitter at y = 0
            // gets 0.707 of g on both sides.
            const float p = 0.5f + 0.5f * mEmitters[e].mY;
            const float q = 1.0f - p;
            const float s = g / std::sqrt(p * p + q * q);
            row[0] = p * s;
            row[1] = q * s;
            continue;
        }
        // The interior term assigns the row and the perimeter term adds to it, so this order must
        // stay.
        ComputeInteriorTerm(mEmitters[e], centreWeight, row);
        ComputePerimeterTerm(mEmitters[e], centreWeight, row);
        float sum = 0.0f;
        for (int k = 0; k < kSpeakerCount; ++k) {
            sum += row[k] * row[k];
        }
        // The two terms can overlap in a speaker, so their sum is scaled again to bring the row's
        // squares to g squared. A row of zeros stays silent.
        const float scale = sum > 0.0f ? g / std::sqrt(sum) : 0.0f;
        for (int k = 0; k < kSpeakerCount; ++k) {
            row[k] *= scale;
        }
    }
}

void Pan2DKernel::ComputeInteriorTerm(const Emitter& emitter, float centreWeight,
                                      float* row) const {
    // Both points lie within the unit circle, so the distance is at most 2 and the weight runs
    // from 1 at the speaker down to 0 opposite it.
    float w0 = 1.0f - 0.5f * Distance(mSpeakers[kFrontLeft], emitter.mX, emitter.mY);
    float w2 = 1.0f - 0.5f * Distance(mSpeakers[kFrontRight], emitter.mX, emitter.mY);
    float w3 = 1.0f - 0.5f * Distance(mSpeakers[kRearLeft], emitter.mX, emitter.mY);
    float w4 = 1.0f - 0.5f * Distance(mSpeakers[kRearRight], emitter.mX, emitter.mY);
    // The power is divided by how far forward the emitter lies: x = 0.2 gives 0.6 to the front and
    // 0.4 to the rear.
    float front = 0.5f + 0.5f * emitter.mX;
    // Comparing the absolute value also catches a share just below zero from rounding, which would
    // otherwise reach a square root.
    if (std::fabs(front) < kShareFloor) {
        front = 0.0f;
    }
    float back = 1.0f - front;
    if (std::fabs(back) < kShareFloor) {
        back = 0.0f;
    }
    float wc = 0.0f;
    if (mSpeakerMode == 5) {
        wc = centreWeight * (1.0f - 0.5f * Distance(mSpeakers[kCentre], emitter.mX, emitter.mY));
        float* const frontWeights[] = {&w0, &w2, &wc};
        ScaleToShare(frontWeights, 3, front);
    } else {
        float* const frontWeights[] = {&w0, &w2};
        ScaleToShare(frontWeights, 2, front);
    }
    float* const rearWeights[] = {&w3, &w4};
    ScaleToShare(rearWeights, 2, back);
    // The interior term gets power 1 - mR squared and the perimeter term mR squared. At the origin
    // only the interior counts, on the rim only the perimeter.
    const float z = std::sqrt(std::max(0.0f, 1.0f - emitter.mR * emitter.mR));
    row[kFrontLeft] = w0 * z;
    row[kCentre] = wc * z;
    row[kFrontRight] = w2 * z;
    row[kRearLeft] = w3 * z;
    row[kRearRight] = w4 * z;
}

void Pan2DKernel::ComputePerimeterTerm(const Emitter& emitter, float centreWeight,
                                       float* row) const {
    // Wraps the angle into the range from -mFront up to a full turn later, so the tests below can
    // go around the pairs in order. With mFront at 45 degrees, an angle of -90 becomes 270 and,
    // with mRear at 135, falls to the right pair.
    const float turns = (emitter.mAngle + mFront) / kTwoPi;
    const float phi = kTwoPi * (turns - std::floor(turns)) - mFront;
    const float sinPhi = std::sin(phi);
    const float cosPhi = std::cos(phi);
    auto gains = [&](const Transform& t, float* a, float* b) {
        *a = t.mT[0] * sinPhi + t.mT[1] * cosPhi;
        *b = t.mT[2] * sinPhi + t.mT[3] * cosPhi;
    };
    float ga = 0.0f;
    float gb = 0.0f;
    float gc = 0.0f;
    int indexA = 0;
    int indexB = 0;
    if (phi < mFront) {
        gains(mFrontPair, &ga, &gb);
        indexA = kFrontRight;
        indexB = kFrontLeft;
        if (mSpeakerMode == 5) {
            // The part both front speakers share moves to the centre; with
            // the centre at 2cos F times it, the three still point the same
            // way.
            const float shared = centreWeight * std::min(ga, gb);
            ga -= shared;
            gb -= shared;
            // With mFront at 45 degrees, a source straight ahead and centreWeight 1, both front
            // gains of 0.707 drop to 0 and the centre gets 1.
            gc = shared * mTwoCosFront;
        }
    } else if (phi < mRear) {
        gains(mLeftPair, &ga, &gb);
        indexA = kFrontLeft;
        indexB = kRearLeft;
    } else if (phi < kTwoPi - mRear) {
        gains(mRearPair, &ga, &gb);
        indexA = kRearLeft;
        indexB = kRearRight;
    } else {
        gains(mRightPair, &ga, &gb);
        indexA = kRearRight;
        indexB = kFrontRight;
    }
    const float length = std::sqrt(ga * ga + gb * gb + gc * gc);
    // Written as a negation so that a NaN length also returns, leaving the interior term as it
    // was.
    if (!(length > 0.0f)) {
        return;
    }
    // Dividing by the length makes the squares of the three added gains sum to mR squared, the
    // counterpart of z in the interior term.
    const float k = emitter.mR / length;
    row[indexA] += ga * k;
    row[indexB] += gb * k;
    row[kCentre] += gc * k;
}

}  // namespace qz::audio::core
