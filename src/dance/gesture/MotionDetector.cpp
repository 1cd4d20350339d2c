/*
 * Runs a detector as a chain of jobs on a classifier worker, with Update called once per frame to
 * give the current job its slice of time. When a job ends, its move goes through the label groups
 * into a ring of recent detections, where a biased vote may change the current groovy move, and
 * its position goes to the smoother, which fills in the phase between jobs. The same step then
 * picks the next job, a move or a position. Reset rebuilds the worker and the bias array from the
 * current classifier, so every classifier change runs through it.
 */
#include "dance/gesture/MotionDetector.h"

#include <algorithm>
#include <cmath>

#include "core/memory/MemorySystem.h"
#include "dance/moves/GroovyMove.h"

namespace {

constexpr int kMemoryFlags = cVKFileSystem::kFlagTemporary;
// Move jobs come every this many completed jobs while positions are wanted.
constexpr int kJobsPerMove = 3;
// Below this share of the history agreeing with the current groovy move the
// remote counts as idle.
constexpr float kMinDetectPortion = 0.1f;
// The vote needs at least this share of the history's capacity.
constexpr float kMinVoteShare = 0.5f;

}  // namespace

// ---------------------------------------------------------------------------
// PositionSmoother

void MotionDetector::PositionSmoother::Reset(float velocity) {
    mActive = false;
    mPosition = -1.0f;
    mVelocity = velocity;
    mFrames = 0;
}

// The old phase means nothing in the new move's cycle, so it is dropped and the next sample sets
// it again, while the speed is carried over, rescaled by the factor.
void MotionDetector::PositionSmoother::MotionChanged(float factor) {
    mActive = false;
    mPosition = -1.0f;
    mVelocity *= factor;
}

// Expects 60 calls a second. mFrames counts the calls since the last sample and is the clock from
// which AddSample gets its time step.
void MotionDetector::PositionSmoother::Update() {
    if (mActive) {
        mPosition = WrapPosToRange(mPosition + mVelocity / 60.0f, 1.0f);
    }
    ++mFrames;
}

// The predicted phase stands in for a measured one, so the next speed is taken over the time since
// this job and not across the idle stretch.
void MotionDetector::PositionSmoother::AddIdleSample() {
    if (mActive) {
        mLastSample = mPosition;
    }
    mFrames = 0;
}

void MotionDetector::PositionSmoother::AddSample(float position) {
    const float dt = static_cast<float>(mFrames) / 60.0f;
    const float gain = std::clamp(dt, 0.0f, kMaxGain);
    // With a speed of 0 or more already set, the first sample is enough to start. With a negative
    // one, a second sample is needed to derive the speed: 0.95 then 0.05 six frames later is 0.1
    // cycles in 0.1 s, so 1 cycle per second. A speed above kMaxVelocity is refused, and the new
    // position becomes the base for the next try.
    if (!mActive) {
        if (mPosition < 0.0f) {
            mPosition = position;
            if (mVelocity >= 0.0f) {
                mActive = true;
            }
        } else {
            // Two samples in the same frame give no speed; the phase wraps,
            // so 0.95 then 0.05 is a step of +0.1, not -0.9.
            const bool timed = dt > 0.0f;
            const float velocity = timed ? WrapDiffToRange(position - mPosition, 1.0f) / dt : 0.0f;
            mPosition = position;
            if (timed && velocity <= kMaxVelocity) {
                mVelocity = velocity;
                mActive = true;
            }
        }
        mLastSample = position;
        mFrames = 0;
        return;
    }
    if (dt == 0.0f) {
        return;
    }
    // Moves the phase by a share of its error, the short way round. Predicted 0.95, sample 0.05
    // after six frames: the error is 0.1 and the gain 0.1, so the phase becomes 0.96.
    const float error = WrapDiffToRange(position - WrapPosToRange(mPosition, 1.0f), 1.0f);
    mPosition = WrapPosToRange(mPosition + gain * error, 1.0f);
    // The measured speed compares samples with each other, not with the prediction. A last sample
    // of 0.85 gives 0.2 / 0.1 = 2 cycles per second; against a velocity of 1 the correction of 0.9
    // is capped at about 0.748, and the velocity becomes about 1.075.
    const float speed = WrapDiffToRange(position - WrapPosToRange(mLastSample, 1.0f), 1.0f) / dt;
    const float correction =
        std::clamp(kCorrectionFactor * (speed - mVelocity), -kMaxCorrection, kMaxCorrection);
    mVelocity = std::clamp(mVelocity + gain * correction, 0.0f, kMaxVelocity);
    mLastSample = position;
    mFrames = 0;
}

// ---------------------------------------------------------------------------
// MotionDetector

MotionDetector::MotionDetector() {
    SetHistoryLength(HISTORY_LENGTH_STANDARD);
    mSmoother.Reset(1.0f);
    Reset();
}

MotionDetector::~MotionDetector() {
    // With the classifier gone, Reset frees the worker and the biases without building new ones.
    mClassifier = nullptr;
    Reset();
    delete[] mHistory;
}

// Labels come in hundreds: 0 to 99 groovy, 100 to 199 and 200 to 299 the two one-shot groups.
// Anything else, such as -1 or 300, has no group.
int MotionDetector::GetGroupForLabel(int label) {
    return label >= 0 && label < 300 ? label / 100 : kGroupNone;
}

float MotionDetector::WrapPosToRange(float position, float range) {
    // Written as a negation so that a NaN range is also turned away, along with zero and negative
    // ones.
    if (!(range > 0.0f)) {
        return position;
    }
    // Far below 0, adding the range one step at a time would never get there.
    if (position < -range) {
        position = std::fmod(position, range);
    }
    while (position < 0.0f) {
        position += range;
    }
    // Brings down positions at or above the range, including a tiny negative one that the addition
    // rounded up to the range itself.
    return std::fmod(position, range);
}

// Makes one correction at most, which is enough for the difference of two positions that both lie
// in 0 to range. Exactly half a range is left as it is.
float MotionDetector::WrapDiffToRange(float difference, float range) {
    if (difference > range / 2.0f) {
        return difference - range;
    }
    if (difference < -range / 2.0f) {
        return difference + range;
    }
    return difference;
}

// The classifier is borrowed: it is used through this pointer but not deleted here, so it must
// stay alive while it is set.
void MotionDetector::SetClassifier(const Classifier* classifier) {
    mClassifier = classifier;
    Reset();
}

void MotionDetector::ClearClassifier() {
    mClassifier = nullptr;
    Reset();
}

// Besides the detection state this drops biases, forbidden labels and pending pauses, so callers
// must set those again afterwards. The initial velocity and the history length are kept.
void MotionDetector::Reset() {
    delete mWorker;
    mWorker = nullptr;
    delete[] mBiases;
    mBiases = nullptr;
    if (mClassifier != nullptr) {
        mWorker = new (kMemoryFlags) Classifier::Worker(mClassifier);
        if (mWorker != nullptr) {
            // Update starts a job when another has completed, so the first one has to be started
            // here.
            mWorker->DetectMove(~uint64_t{0});
        }
        const int labels = mClassifier->GetNumLabels();
        if (labels > 0) {
            mBiases = new (kMemoryFlags) float[static_cast<size_t>(labels)];
        }
    }
    mIdle = true;
    mLastDetected = -1;
    mCountdown = kJobsPerMove;
    ResetSmoother();
    ClearHistory();
    mPauseCount = 0;
    // Must come after the allocation above, which leaves the biases uninitialised; this sets them
    // to the neutral 1.0.
    ClearBiasedLabels();
    mForbidden = 0;
    std::fill(std::begin(mCurrentMotion), std::end(mCurrentMotion), -1);
}

void MotionDetector::ResetSmoother() {
    mSmoother.Reset(mInitialVelocity);
}

void MotionDetector::ClearHistory() {
    mHistoryStart = 0;
    mHistoryCount = 0;
}

void MotionDetector::ClearOneShotMotions() {
    mCurrentMotion[kGroupOneShotA] = -1;
    mCurrentMotion[kGroupOneShotB] = -1;
}

// Pauses nest: just the first one clears the detection state, and Update stays off until Resume
// has been called as often. Biases and forbidden labels survive.
void MotionDetector::Pause() {
    if (mClassifier == nullptr) {
        return;
    }
    if (++mPauseCount != 1) {
        return;
    }
    ClearHistory();
    if (mWorker != nullptr) {
        mWorker->CancelDetect();
    }
    mIdle = true;
    // The next completed job takes this to 0, which makes the job after it a move job, as no
    // groovy move is known any more.
    mCountdown = 1;
    mLastDetected = -1;
    ResetSmoother();
    std::fill(std::begin(mCurrentMotion), std::end(mCurrentMotion), -1);
}

void MotionDetector::Resume() {
    if (mClassifier != nullptr && mPauseCount > 0) {
        --mPauseCount;
    }
}

void MotionDetector::SetBiasedLabel(int label, float bias) {
    if (mClassifier == nullptr || mBiases == nullptr) {
        return;
    }
    const int index = mClassifier->GetIndexForLabel(label);
    if (index >= 0) {
        mBiases[index] = bias;
    }
}

void MotionDetector::ClearBiasedLabels() {
    if (mClassifier == nullptr || mBiases == nullptr) {
        return;
    }
    std::fill(mBiases, mBiases + mClassifier->GetNumLabels(), 1.0f);
}

void MotionDetector::AddForbiddenLabel(int label) {
    if (mClassifier == nullptr) {
        return;
    }
    const int index = mClassifier->GetIndexForLabel(label);
    if (index >= 0 && index < 64) {
        mForbidden |= uint64_t{1} << index;
    }
    if (mWorker != nullptr) {
        // The running job was started with a filter that may still allow this label.
        mWorker->CancelDetect();
    }
    const int group = GetGroupForLabel(label);
    if (group != kGroupNone && mCurrentMotion[group] == label) {
        mCurrentMotion[group] = -1;
    }
    if (group == kGroupGroovy) {
        for (int k = 0; k < mHistoryCount; ++k) {
            int& entry = mHistory[(mHistoryStart + k) % mHistoryCapacity];
            if (entry == label) {
                // The entry keeps its slot and counts as a detection without a groovy move, so the
                // ring's order and count stay valid.
                entry = -1;
            }
        }
    }
}

void MotionDetector::RemoveForbiddenLabel(int label) {
    if (mClassifier == nullptr) {
        return;
    }
    const int index = mClassifier->GetIndexForLabel(label);
    if (index >= 0 && index < 64) {
        mForbidden &= ~(uint64_t{1} << index);
    }
}

void MotionDetector::ClearForbiddenLabels() {
    mForbidden = 0;
}

void MotionDetector::SetInitialVelocity(float beatsPerSecond) {
    mInitialVelocity = beatsPerSecond;
    if (mClassifier == nullptr) {
        // Inert, the detector answers as after a reset: with this velocity.
        ResetSmoother();
        return;
    }
    const GroovyMove move =
        GroovyMove::GetMoveForSvmMove(mCurrentMotion[kGroupGroovy], mClassifier->GetStyle());
    // The smoother works in cycles of the move: 2 beats per second on a move of 4 beats is 0.5
    // cycles per second. Without a valid move the beat rate goes in undivided, and
    // ProcessDetectedGroovy divides it once a move is chosen.
    const int beats = move.IsValid() ? move.GetBeatCount() : 0;
    if (beats > 0 && beatsPerSecond != -1.0f) {
        mSmoother.Reset(beatsPerSecond / static_cast<float>(beats));
    } else {
        mSmoother.Reset(beatsPerSecond);
    }
}

void MotionDetector::SetHistoryLength(int length) {
    delete[] mHistory;
    // The vote divides by the capacity: keep at least one entry.
    mHistoryCapacity = std::max(length, 1);
    mHistory = new int[static_cast<size_t>(mHistoryCapacity)];
    ClearHistory();
}

void MotionDetector::AddSample(const float* values, int count) {
    if (mClassifier != nullptr && mWorker != nullptr) {
        mWorker->AddSample(values, count);
    }
}

void MotionDetector::Update(float budget) {
    if (mClassifier == nullptr || mWorker == nullptr || mPauseCount > 0) {
        return;
    }
    if (mWorker->Work(budget)) {
        // A one-shot lasts until the next job completes, whatever that job's kind. Clearing comes
        // before the new move is processed, which may set one again.
        ClearOneShotMotions();
        mIdle = mWorker->IsIdle();
        if (mWorker->HasMove()) {
            ProcessDetectedMove(mWorker->GetMove());
        }
        if (mIdle) {
            mSmoother.AddIdleSample();
        } else if (mWorker->HasPosition()) {
            mSmoother.AddSample(mWorker->GetPosition());
        }
        // After a move job the count goes 3 to 2 and then to 1, each starting a position job, and
        // at 0 the next move job starts. When no position is wanted, every job is a move job.
        --mCountdown;
        if (mCountdown > 0 && WantGroovyPosition()) {
            mWorker->DetectPosition(mCurrentMotion[kGroupGroovy]);
        } else {
            mWorker->DetectMove(GetIndexFilter());
            mCountdown = kJobsPerMove;
        }
    }
    // Comes after the sample, so a sample from the next frame sees a step of 1/60 s and not zero.
    mSmoother.Update();
}

int MotionDetector::GetCurrentMotion(int group) const {
    return group >= 0 && group < kNumGroups ? mCurrentMotion[group] : -1;
}

uint64_t MotionDetector::GetIndexFilter() const {
    uint64_t mask = 0;
    // Bit i stands for label index i, so indices past 63 have no bit and are left out.
    const int labels = std::min(mClassifier->GetNumLabels(), 64);
    for (int i = 0; i < labels; ++i) {
        if (GetGroupForLabel(mClassifier->GetLabelForIndex(i)) != kGroupNone) {
            mask |= uint64_t{1} << i;
        }
    }
    return mask & ~mForbidden;
}

bool MotionDetector::WantGroovyPosition() const {
    const DanceStyle style = mClassifier->GetStyle();
    const GroovyMove current = GroovyMove::GetMoveForSvmMove(mCurrentMotion[kGroupGroovy], style);
    const GroovyMove last = GroovyMove::GetMoveForSvmMove(mLastDetected, style);
    // The last detection may be another move than the voted one; the same beat count is enough to
    // go on asking for positions.
    return current.IsValid() && last.IsValid() && current.GetBeatCount() == last.GetBeatCount();
}

void MotionDetector::ProcessDetectedMove(int label) {
    const int group = GetGroupForLabel(label);
    if (group == kGroupNone) {
        return;
    }
    mLastDetected = label;
    if (group == kGroupGroovy) {
        ProcessDetectedGroovy(label);
    } else {
        // A one-shot takes up a history slot as -1, so it pushes out old groovy votes without
        // adding one.
        ProcessDetectedGroovy(-1);
        mCurrentMotion[group] = label;
    }
}

void MotionDetector::ProcessDetectedGroovy(int label) {
    if (mHistoryCount < mHistoryCapacity) {
        mHistory[(mHistoryStart + mHistoryCount) % mHistoryCapacity] = label;
        ++mHistoryCount;
    } else {
        mHistory[mHistoryStart] = label;
        mHistoryStart = (mHistoryStart + 1) % mHistoryCapacity;
    }

    const int current = mCurrentMotion[kGroupGroovy];
    int best = 0;
    int bestLabel = -1;
    int currentWeight = 0;
    const int labels = std::min(mClassifier->GetNumLabels(), 64);
    for (int i = 0; i < labels; ++i) {
        const int candidate = mClassifier->GetLabelForIndex(i);
        if (GetGroupForLabel(candidate) != kGroupGroovy) {
            continue;
        }
        int votes = 0;
        for (int k = 0; k < mHistoryCount; ++k) {
            // Indexing from 0 is right here because mHistoryStart leaves 0 only once the ring is
            // full, and the order of votes does not matter.
            votes += mHistory[k] == candidate ? 1 : 0;
        }
        const float bias = mBiases != nullptr ? mBiases[i] : 1.0f;
        // The product is cut to a whole number: 7 votes with a bias of 1.5 weigh 10. On equal
        // weights the lower index wins, as a later one must be strictly greater.
        const int weight = svm_float_to_int(static_cast<float>(votes) * bias);
        if (weight > best) {
            best = weight;
            bestLabel = candidate;
        }
        if (candidate == current) {
            currentWeight = weight;
        }
    }
    // With a capacity of 20 and neutral biases, a new move needs at least 10 votes and more than
    // twice those of the current one: against 6 it needs 13. The share is taken of the capacity,
    // so a freshly cleared history cannot switch early. Large biases can saturate a weight, hence
    // the 64-bit doubling.
    const bool switching =
        bestLabel >= 0 &&
        static_cast<float>(best) / static_cast<float>(mHistoryCapacity) >= kMinVoteShare &&
        int64_t{best} > 2 * int64_t{currentWeight} && bestLabel != current;
    if (!switching) {
        return;
    }
    const DanceStyle style = mClassifier->GetStyle();
    const GroovyMove from = GroovyMove::GetMoveForSvmMove(current, style);
    const GroovyMove to = GroovyMove::GetMoveForSvmMove(bestLabel, style);
    const int fromBeats = from.IsValid() ? from.GetBeatCount() : 0;
    const int toBeats = to.IsValid() ? to.GetBeatCount() : 0;
    if (from != to) {
        // The smoother keeps the beat rate across the change: its velocity is
        // in cycles of the move, and the cycles change length with the move.
        if (fromBeats > 0 && toBeats > 0) {
            // From 2 beats to 4, a velocity of 1 cycle per second becomes 0.5; both are 2 beats
            // per second.
            mSmoother.MotionChanged(static_cast<float>(fromBeats) / static_cast<float>(toBeats));
        } else if (toBeats > 0) {
            // Without a valid move before, the velocity is still in beats per second, so it is
            // divided by the new move's beats.
            mSmoother.MotionChanged(1.0f / static_cast<float>(toBeats));
        } else {
            mSmoother.MotionChanged(1.0f);
        }
    }
    mCurrentMotion[kGroupGroovy] = bestLabel;
}

float MotionDetector::GetDetectPortionForCurrentGroovy() const {
    const DanceStyle style = mClassifier->GetStyle();
    const GroovyMove current = GroovyMove::GetMoveForSvmMove(mCurrentMotion[kGroupGroovy], style);
    int agreeing = 0;
    for (int k = 0; k < mHistoryCount; ++k) {
        // Compares moves and not labels, so different labels that map to the same move agree.
        agreeing += GroovyMove::GetMoveForSvmMove(mHistory[k], style) == current ? 1 : 0;
    }
    return static_cast<float>(agreeing) / static_cast<float>(mHistoryCapacity);
}

bool MotionDetector::IsIdle() const {
    if (mIdle || mClassifier == nullptr) {
        return true;
    }
    // With 20 slots, 2 agreeing entries are enough and 1 is idle. An unset velocity of -1 also
    // counts as too slow.
    return mSmoother.IsGoingTooSlowly() || GetDetectPortionForCurrentGroovy() < kMinDetectPortion;
}
