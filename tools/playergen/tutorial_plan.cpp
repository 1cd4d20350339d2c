#include "tutorial_plan.h"

#include <algorithm>

#include "dance/moves/GroovyMove.h"
#include "dance/moves/Sequence.h"
#include "gameflow/events/cTutorialEvent.h"

namespace playergen {

namespace {

using Tutorial = cTutorialEvent;

// The tutorial's tests, by stage.
constexpr int32_t kFlourishStage = 12;
constexpr int32_t kChargeStage = 14;
constexpr int32_t kComboStage = 16;
constexpr int32_t kSpotlightStage = 18;
constexpr int32_t kMissedStage = 8;
// The tutorial's combos are the hip-hop level-1 combo's; the charge's lead-in
// from the trigger to the begin is eight beats, the combo test's one, and a
// combo completes fourteen beats after its begin (MoveMan).
constexpr int32_t kLongLeadInBeats = 8;
constexpr int32_t kShortLeadInBeats = 1;
constexpr int32_t kSequenceCompleteBeats = 14;
// The combo test's trigger lies a second after the stage starts.
constexpr int32_t kComboTriggerDelayMs = 1000;
// Four good beats pass a groovy test; the help goes after five beats.
constexpr int32_t kGoodBeatsToPass = 4;
constexpr int32_t kHelpResumeBeats = 4;
// The spotlight's steps, as the tutorial asks for them (the demo map's
// d-pad moves: left, right, forwards, backwards).
constexpr int32_t kSpotlightSteps[4] = {3, 2, 0, 1};
// Each step's target is due this long after its placement beat; the step is
// pressed this long after it is due.
constexpr int32_t kStepTargetDelayMs = 2000;
constexpr int32_t kStepLagMs = 500;
// A frame: the game sees an input the frame after it comes.
constexpr int32_t kFrameMs = 17;
constexpr uint32_t kTutorialFirstSeed = 9001;

// The song's beats against the run's time: beats after the help's pause lie
// later by its length.
class Beats {
public:
    explicit Beats(const iSongBeats& beats) : mBeats(beats) {}
    int32_t At(int32_t beat) const { return BeatToTimelineMs(mBeats, beat) + mPauseMs; }
    // The first beat strictly after run time `ms`.
    int32_t After(int32_t ms) const {
        int32_t beat = mBeats.getBeatNumber(static_cast<uint32_t>(std::max(ms - mPauseMs, 0)));
        while (At(beat) <= ms) {
            ++beat;
        }
        while (beat > 0 && At(beat - 1) > ms) {
            --beat;
        }
        return beat;
    }
    // The run time of the `count`th beat after `ms` (ms itself for 0).
    int32_t Nth(int32_t ms, int32_t count) const {
        return count <= 0 ? ms : At(After(ms) + count - 1);
    }
    // The beat the game's move manager places a move on when asked at run
    // time `ms`: its "closest" beat is the song's first beat at or after
    // the time (getBeatNumber).
    int32_t Placement(int32_t ms) const {
        return mBeats.getBeatNumber(static_cast<uint32_t>(std::max(ms - mPauseMs, 0)));
    }
    void Pause(int32_t ms) { mPauseMs += ms; }
    float Bpm() const { return mBeats.BPM(); }

private:
    const iSongBeats& mBeats;
    int32_t mPauseMs = 0;
};

class Planner {
public:
    Planner(const iSongBeats& beats, const gesturegen::Recipe& recipe, const TutorialTiming& timing,
            const std::vector<TutorialStageTime>& observed)
        : mBeats(beats), mRecipe(recipe), mTiming(timing), mObserved(observed) {}

    TutorialPlan Run() {
        int32_t now = 0;
        for (int32_t stage = 0; stage < Tutorial::kEndStage; ++stage) {
            const bool test = Tutorial::StageType[stage] == 1;
            now = Mark(stage, test ? Tutorial::kFirstTry : Tutorial::kExplanation, now);
            if (!test) {
                now = Answer(mBeats.Nth(now, Tutorial::StageEndDelay[stage]));
            } else if (stage >= 7 && stage <= 10) {
                now = Groovy(stage, now);
            } else if (stage == kFlourishStage) {
                now = Flourish(now);
            } else if (stage == kChargeStage) {
                now = Charge(now);
            } else if (stage == kComboStage) {
                now = Combo(now);
            } else if (stage == kSpotlightStage) {
                now = Spotlight(now);
            }
        }
        std::stable_sort(mOut.plan.actions.begin(), mOut.plan.actions.end(),
                         [](const Action& a, const Action& b) { return a.startMs < b.startMs; });
        AvoidFlicks(mOut.plan, mRecipe, mNextSeed);
        mOut.endMs = now;
        return std::move(mOut);
    }

private:
    // The stage line the plan expects at `ms`, and where the plan goes on
    // from: where an earlier run showed it, while that run's lines have
    // followed the plan's order. The dance of the test before runs on to
    // there.
    int32_t Mark(int32_t stage, int32_t phase, int32_t ms) {
        const size_t line = mOut.stages.size();
        int32_t from = ms;
        if (mOut.retimed == line && line < mObserved.size() && mObserved[line].stage == stage &&
            mObserved[line].phase == phase) {
            ms = from = mObserved[line].startMs;
            // A stage that a beat ended starts in the frame that delivered
            // the beat, a little before the beat's own time: the stage's
            // beats are counted from the next one.
            const int32_t beat = mBeats.At(mBeats.After(ms));
            if (beat - ms <= kFrameMs) {
                from = beat;
            }
            ++mOut.retimed;
        }
        if (mDancingOn != kNone) {
            mOut.plan.actions[mDancingOn].endMs = from;
            mDancingOn = kNone;
        }
        mOut.stages.push_back({stage, phase, ms});
        return from;
    }

    Action Press(Action::eKind kind, int32_t at) const {
        Action press;
        press.kind = kind;
        press.startMs = at;
        press.endMs = at + mTiming.pressMs;
        return press;
    }

    // A pressed once the prompt due at `prompt` is up: the overlay allows
    // it the frame after, the press is read the frame after that. The next
    // stage starts as it is read.
    int32_t Answer(int32_t prompt) {
        const int32_t at = prompt + mTiming.answerAfterMs;
        mOut.plan.actions.push_back(Press(Action::eKind::kContinue, at));
        return at + kFrameMs;
    }

    uint32_t Seed() {
        mNextSeed = UnusedSeed(mRecipe, mNextSeed);
        return mNextSeed++;
    }

    // False when nothing was danced.
    bool Dance(int32_t groovyId, int32_t from, int32_t to, int32_t index) {
        const int32_t label = LabelOfGroovy(mRecipe, groovyId, kDanceStyleHipHop);
        const auto it =
            std::find_if(mRecipe.labels.begin(), mRecipe.labels.end(),
                         [&](const gesturegen::LabelRecipe& l) { return l.label == label; });
        if (it == mRecipe.labels.end()) {
            mOut.plan.skipped.push_back("groovy " + std::to_string(groovyId) +
                                        " has no gesture in the recipe");
            return false;
        }
        Action groovy;
        groovy.kind = Action::eKind::kGroovy;
        groovy.startMs = from;
        groovy.endMs = to;
        groovy.label = label;
        groovy.targetLabel = label;
        groovy.beats = it->beats;
        groovy.bpm = mBeats.Bpm();
        groovy.motion = it->motion;
        groovy.seed = Seed();
        groovy.index = index;
        if (to <= from) {
            return false;
        }
        mOut.plan.actions.push_back(groovy);
        return true;
    }

    // The groovy tests: danced from the stage's start, judged from the end of
    // beats pass and the stage ends six beats later. Stage 8's first try is
    // missed: the Roller of stage 7 goes on until its timeout, the help
    // pauses the game until A, and five beats after it the second try
    // starts.
    int32_t Groovy(int32_t stage, int32_t now) {
        const int32_t groovy = Tutorial::StageGroovyID[stage];
        if (stage == kMissedStage) {
            const int32_t timeout = Mark(stage, Tutorial::kExplainFirstFailure,
                                         mBeats.Nth(now, Tutorial::StageTimeout[stage] + 1));
            Dance(Tutorial::StageGroovyID[stage - 1], mMissFrom, timeout, stage);
            const int32_t answer = timeout + mTiming.helpAnswerMs;
            mOut.plan.actions.push_back(Press(Action::eKind::kContinue, answer));
            // The song stands still while the help shows.
            mBeats.Pause(answer + kFrameMs - timeout);
            now = Mark(stage, Tutorial::kSecondTry,
                       mBeats.Nth(answer + kFrameMs, kHelpResumeBeats + 1));
        }
        // The player follows the trainer from the stage's start, so that the
        // remote's classifier has settled on the groovy and its tempo by the
        // time the input opens after the start delay.
        const int32_t from = now + kFrameMs;
        const int32_t open = mBeats.Nth(now, Tutorial::StageStartDelay[stage]) + kFrameMs;
        const int32_t good = std::max(open, mBeats.Nth(from, mTiming.recognitionBeats));
        const int32_t passed = mBeats.Nth(good, kGoodBeatsToPass);
        const int32_t end = mBeats.Nth(passed, Tutorial::StageEndDelay[stage]);
        // The test is passed once four good beats are seen; the player
        // dances on until the stage ends, in case the classifier takes
        // longer to settle than expected.
        const int32_t until = end;
        if (stage + 1 == kMissedStage) {
            // The Roller goes on into the next test: it is the miss.
            mMissFrom = from;
        } else if (Dance(groovy, from, until, stage)) {
            mDancingOn = mOut.plan.actions.size() - 1;
        }
        return end;
    }

    // The flourish: one press of C after the start delay; the stage ends
    // eight beats after it.
    int32_t Flourish(int32_t now) {
        const int32_t at =
            mBeats.Nth(now, Tutorial::StageStartDelay[kFlourishStage]) + mTiming.answerAfterMs;
        Action press = Press(Action::eKind::kFlourish, at);
        mOut.plan.actions.push_back(press);
        return mBeats.Nth(at + kFrameMs, Tutorial::StageEndDelay[kFlourishStage]);
    }

    // The charge: the combo's trigger is the beat nearest the stage's start,
    // its begin eight beats on; a shake with Z held fills the charge until
    // the begin (the shake alone is named too late to fill it).
    int32_t Charge(int32_t now) {
        const int32_t trigger = mBeats.At(mBeats.Placement(now));
        const int32_t begin = mBeats.At(mBeats.Placement(now) + kLongLeadInBeats);
        Action shake;
        shake.kind = Action::eKind::kCharge;
        shake.startMs = std::max(trigger, now + kFrameMs);
        shake.endMs = begin;
        shake.label = gesturegen::kLabelShake;
        shake.targetLabel = gesturegen::kLabelShake;
        shake.motion = gesturegen::Motion::kShake;
        shake.seed = Seed();
        shake.holdZ = true;
        mOut.plan.actions.push_back(shake);
        return mBeats.Nth(begin, Tutorial::StageEndDelay[kChargeStage]);
    }

    // The combo: its trigger a second after the stage's placement beat, its
    // begin a beat later. The charge is full from the start, so the
    // dancer's combo begins in the first frame after the begin, which the
    // game places on the next beat: its complete lies fourteen beats after
    // that, and the swings share the time from two beats after it to the
    // complete, as the game grades them.
    int32_t Combo(int32_t now) {
        const int32_t trigger = mBeats.At(mBeats.Placement(now)) + kComboTriggerDelayMs;
        const int32_t begin = mBeats.At(mBeats.Placement(trigger) + kShortLeadInBeats);
        const int32_t beginBeat = mBeats.Placement(begin + 1);
        const int32_t complete = mBeats.At(beginBeat + kSequenceCompleteBeats);
        const Sequence sequence =
            Sequence::GetSequence(static_cast<eDancer>(0), 1, kDanceStyleHipHop);
        const int32_t swings = sequence.GetNumSwings();
        const int32_t first = mBeats.At(beginBeat + 2);
        const int32_t spacing = swings > 0 ? (complete - first) / swings : 0;
        for (int32_t i = 0; i < swings; ++i) {
            Action swing;
            swing.kind = Action::eKind::kSwing;
            swing.startMs = first + i * spacing;
            swing.endMs = swing.startMs + spacing;
            swing.label = sequence.GetSwing(i).GetId();
            swing.targetLabel = swing.label;
            swing.index = i;
            mOut.plan.actions.push_back(swing);
        }
        if (swings <= 0) {
            mOut.plan.skipped.push_back("the hip-hop level-1 combo has no swings");
        }
        return mBeats.Nth(complete, Tutorial::StageEndDelay[kComboStage]);
    }

    // The spotlight: each step's target lies two seconds after the beat the
    // game places it on (the stage's start for the first, the step before
    // for the others). The dancer's step counts only in the direction the
    // hint shows and not while the step before is still being danced: each
    // step is pressed a little after its target is due, when the hint leads
    // to the target's cell and the step before has ended.
    int32_t Spotlight(int32_t now) {
        int32_t target = mBeats.At(mBeats.Placement(now)) + kStepTargetDelayMs;
        int32_t read = now;
        for (int32_t i = 0; i < 4; ++i) {
            Action step = Press(Action::eKind::kStep, target + kStepLagMs);
            step.label = kSpotlightSteps[i];
            step.targetLabel = step.label;
            step.index = i;
            mOut.plan.actions.push_back(step);
            read = step.startMs + kFrameMs;
            target = mBeats.At(mBeats.Placement(read)) + kStepTargetDelayMs;
        }
        return mBeats.Nth(read, Tutorial::StageEndDelay[kSpotlightStage]);
    }

    Beats mBeats;
    const gesturegen::Recipe& mRecipe;
    TutorialTiming mTiming;
    TutorialPlan mOut;
    const std::vector<TutorialStageTime>& mObserved;
    uint32_t mNextSeed = kTutorialFirstSeed;
    int32_t mMissFrom = 0;
    // The groovy test's dance that goes on until the next stage starts.
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t mDancingOn = kNone;
};

}  // namespace

TutorialPlan PlanTutorial(const iSongBeats& beats, const gesturegen::Recipe& recipe,
                          const TutorialTiming& timing,
                          const std::vector<TutorialStageTime>& observed) {
    return Planner(beats, recipe, timing, observed).Run();
}

}  // namespace playergen
