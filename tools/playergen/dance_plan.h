#pragma once

// The scripted dancer's plan: what a player does, in song time, to follow a
// choreography. Each target groovy is danced as its classifier gesture from
// its beat until the next groovy or combo, each step is a d-pad press on its
// beat, a combo's charge is a shake from its trigger to its begin, and each
// swing of the combo is performed in its window. While the flourish gauge
// can fill (from half a second after the song's first groovy, and again
// from half a second after the first groovy that follows a combo's
// complete) up to the next combo's trigger, the good dancer presses the
// nunchuk's C for one update on every beat: a press while the gauge is not
// full does nothing, and a full gauge is triggered within a beat, so the
// dancer holds a star by the time the combo asks for one. The sloppy dancer
// gets every third groovy wrong (the next of the four groovies), dances
// 15 % slower than the song, leaves out every second step and every second
// swing of each combo, never charges and never presses for a flourish.
// Neither dancer's groovies or charges read as a nunchuk flick (a step) to
// the game's swing tests, wherever the music starts against the frames.

#include <cstdint>
#include <string>
#include <vector>

#include "dance/moves/MoveTimeline.h"
#include "dance/moves/move_services.h"
#include "gameflow/score/cDanceScorer.h"
#include "gesture_recipe.h"
#include "inputgen/script_writer.h"

namespace playergen {

struct PlanOptions {
    bool sloppy = false;
    // Where the performances' seeds start; seeds the recipe trains or
    // evaluates with are skipped.
    uint32_t firstSeed = 0;
    // The dancer whose part of the choreography is danced: its combos'
    // swings are those of the move set that dancer holds.
    eDancer dancer = kDancerFirst;
};

// The first seed of each script: far from the recipes' seeds, and different
// between the two dancers.
constexpr uint32_t kGoodFirstSeed = 7001;
constexpr uint32_t kSloppyFirstSeed = 8001;
// The sloppy dancer's tempo, as a share of the song's.
constexpr float kSloppyTempo = 0.85f;

struct Action {
    // kContinue: A, answering the tutorial's explanations and help.
    enum class eKind { kGroovy, kStep, kCharge, kSwing, kFlourish, kContinue };
    eKind kind = eKind::kGroovy;
    int32_t startMs = 0;  // song time
    int32_t endMs = 0;
    // Groovies: the classifier label performed, the label the choreography
    // asks for, beats per cycle and tempo. Steps: the ePlayerMovement.
    // Swings: the swing id (0-5).
    int32_t label = 0;
    int32_t targetLabel = 0;
    int32_t beats = 0;
    float bpm = 0.0f;
    gesturegen::Motion motion = gesturegen::Motion::kSideStep;
    uint32_t seed = 0;
    // Which of its kind this is: the target groovy's, the step's, the
    // swing's index within its combo; a flourish press's beat.
    int32_t index = 0;
    // Charges: the nunchuk's Z held through the shake as well. The map
    // takes Z for the charge at once; the recogniser needs the best part of
    // a second of shaking to name the shake, and the charge fills only from
    // then on.
    bool holdZ = false;
};

// How long a flourish press holds C: as long as a person's press, several
// retraces. The game reads the remote once a retrace and takes the buttons
// of the newest sample only, so a press that began and ended between two
// reads would never be seen.
constexpr int32_t kFlourishPressMs = 100;
// The gauge starts filling this long after the groovy that starts it: the
// scorer's own delay.
constexpr int32_t kGaugeStartDelayMs = cDanceScorer::kGaugeStartDelayMs;

struct Plan {
    std::vector<Action> actions;
    // Choreography moves the plan could not dance (a groovy without a
    // classifier label), one line each.
    std::vector<std::string> skipped;
};

// The first seed from `from` on that the recipe neither trains nor
// evaluates with.
uint32_t UnusedSeed(const gesturegen::Recipe& recipe, uint32_t from);

// Draws again, with the unused seeds from `firstSeed` on, every groovy and
// charge of the plan whose nunchuk the game's swing tests could read as a
// step at some phase of the frames (PlanDance does this to its own plan).
void AvoidFlicks(Plan& plan, const gesturegen::Recipe& recipe, uint32_t firstSeed);

// The classifier label of a groovy id for the timeline's style (through the
// item database's gesture list), -1 when none.
int32_t LabelOfGroovy(const gesturegen::Recipe& recipe, int32_t groovyId, DanceStyle style);

// Plans the dancer's moves for the choreography `target` over the song's
// beats, up to the song's last beat. The item database and the song's beats
// must be installed (ItemDB::spInstance, SetSongBeats) as the reader needs.
Plan PlanDance(const MoveTimeline& target, const iSongBeats& beats,
               const gesturegen::Recipe& recipe, const PlanOptions& options);

// Adds the plan's motions on channel 0 from `musicStartMs` (virtual time of
// song time 0): the remote and nunchuk readings of every gesture, swing and
// still moment, and the d-pad presses.
void WritePlan(const Plan& plan, int64_t musicStartMs, inputgen::ScriptWriter& script);

// The virtual ms of the first "music start SONG" line of a milestone log
// (the host program's --milestones); false when there is none.
bool FindMusicStart(const std::string& log, int32_t songId, int64_t* ms);

// The session's input script with the dancer's remote `channel` connected
// with a nunchuk, and the plan's lines on that remote. False with a reason
// when the session is not a script or its lines run past the music's start;
// only lines of other remotes (another dancer's, from an earlier run) may,
// and the two are then merged in time order.
bool WriteSession(const std::string& session, const Plan& plan, int64_t musicStartMs,
                  std::string* text, std::string* error, int32_t channel = 0);

}  // namespace playergen
