#pragma once

// The scripted player of the tutorial: the tutorial waits for the player
// at every stage, so its plan follows the tutorial's own stage table
// (cTutorialEvent) over the song's beats from the music's start. Each
// explanation is answered with A once its prompt is up (a beat's count
// after the stage began); the groovy tests are danced as the groovy's
// classifier gesture from the end of their start delay; the flourish test
// is one press of C held as long as a person's press; the charge test a
// shake with Z held from the combo's trigger to its begin; the combo test
// its swings in their windows; the spotlight test four steps, each once its
// target is due. Stage 8's first
// try is missed on purpose (the player keeps dancing the Roller of stage 7
// into the Criss Cross test): its help screen pauses the game, A closes it,
// and the second try is danced.
//
// The plan's times are the run's own, in ms after the music's start: the
// help screen pauses the song, so the beats after it lie later by the
// pause's length. Where the game's answer is not known ahead (the beat at
// which the classifier has seen four good beats), the plan assumes the
// recognition comes `recognitionBeats` after the dancing starts, or as the
// input opens when the dancing started before, and dances on to the
// stage's end; the run's milestones show where it went.
//
// A plan can be re-timed from what an earlier run of it showed: the stage
// lines of that run's milestones that came in the plan's order replace the
// plan's own times, and everything from such a stage on is planned from
// where the game really started it (the dance of the test before it runs on
// to there). The inputs before a re-timed stage's start stay as they were
// (but for that dance's end, after its test has passed), so the game, which
// is the same every time, plays them as before; the plan stands once a run
// of it shows every stage where it expects it.

#include <cstdint>
#include <vector>

#include "dance_plan.h"

namespace playergen {

struct TutorialTiming {
    // How long after a prompt is due A is pressed, and how long it is held.
    int32_t answerAfterMs = 300;
    int32_t pressMs = kFlourishPressMs;
    // The help screen over the paused game is answered this long after the
    // failed try's timeout.
    int32_t helpAnswerMs = 3000;
    // Beats from the start of a groovy's dancing until the classifier
    // reports it good.
    int32_t recognitionBeats = 1;
};

// The stage a plan expects at each point, for the messages and the tests.
struct TutorialStageTime {
    int32_t stage = 0;
    int32_t phase = 0;
    int32_t startMs = 0;
};

struct TutorialPlan {
    Plan plan;
    std::vector<TutorialStageTime> stages;
    // How many of `stages` were re-timed from an earlier run's lines.
    size_t retimed = 0;
    // When the tutorial's last stage is answered (the outro starts).
    int32_t endMs = 0;
};

// The item database and the song's beats must be installed as for
// PlanDance. `observed`: the stage lines an earlier run of the plan showed,
// in their order, in ms after the music's start; the leading ones that match
// the plan's own order re-time it.
TutorialPlan PlanTutorial(const iSongBeats& beats, const gesturegen::Recipe& recipe,
                          const TutorialTiming& timing = {},
                          const std::vector<TutorialStageTime>& observed = {});

}  // namespace playergen
