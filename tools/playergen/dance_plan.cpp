#include "dance_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "dance/moves/DisplacementMove.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/Sequence.h"
#include "dance/pad/wii_pad_recognisers.h"
#include "gesture_script.h"
#include "host/input.h"
#include "rvl/wpad.h"

namespace playergen {

namespace {

using gesturegen::Sample;

constexpr int32_t kStepPressMs = 100;
// A dancer's hands move from one gesture into the next: the first samples
// of a gesture start where the hands were and reach the gesture's own path
// over this many samples (150 ms). Without it the orientation would jump
// within one sample, a jolt the remote's swing tests read as a flick.
constexpr int kBlendSamples = 30;
// A held pose ends this long before its window does.
constexpr int32_t kPoseReleaseMs = 50;

// The swings by id, as the sequences store them.
enum : int32_t { kUp = 0, kDown = 1, kOut = 2, kJump = 3, kSpin = 4, kClap = 5 };

class SeedSource {
public:
    SeedSource(const gesturegen::Recipe& recipe, uint32_t first) : mRecipe(recipe), mNext(first) {}
    // The next seed the classifier has never seen.
    uint32_t Next() {
        mNext = UnusedSeed(mRecipe, mNext);
        return mNext++;
    }

private:
    const gesturegen::Recipe& mRecipe;
    uint32_t mNext;
};

// The recipe's groovy labels in their order.
std::vector<const gesturegen::LabelRecipe*> Groovies(const gesturegen::Recipe& recipe) {
    std::vector<const gesturegen::LabelRecipe*> groovies;
    for (const gesturegen::LabelRecipe& label : recipe.labels) {
        if (gesturegen::IsPeriodic(label.motion)) {
            groovies.push_back(&label);
        }
    }
    return groovies;
}

// The time of the first event of `type` after event `from`, -1 when none.
int32_t NextEventTime(const MoveTimeline& timeline, int32_t from, uint32_t type) {
    for (int32_t i = from + 1; i < timeline.GetCount(); ++i) {
        if (timeline.GetEventAt(i)->type == type) {
            return timeline.GetEventAt(i)->time;
        }
    }
    return -1;
}

int32_t NextEventIndex(const MoveTimeline& timeline, int32_t from, uint32_t type) {
    for (int32_t i = from + 1; i < timeline.GetCount(); ++i) {
        if (timeline.GetEventAt(i)->type == type) {
            return i;
        }
    }
    return -1;
}

// Where a groovy ends: at the next groovy or combo trigger.
int32_t GroovyEnd(const MoveTimeline& timeline, int32_t from, int32_t songEnd) {
    int32_t end = songEnd;
    for (uint32_t type : {MoveTimeline::kGroovy, MoveTimeline::kSequenceTrigger}) {
        const int32_t t = NextEventTime(timeline, from, type);
        if (t >= 0) {
            end = std::min(end, t);
        }
    }
    return end;
}

void PlanCombo(const MoveTimeline& target, int32_t trigger, const iSongBeats& beats,
               int32_t songEnd, const PlanOptions& options, SeedSource& seeds, Plan& plan) {
    const int32_t triggerTime = target.GetEventAt(trigger)->time;
    const int32_t begin = NextEventIndex(target, trigger, MoveTimeline::kSequenceBegin);
    if (begin < 0) {
        plan.skipped.push_back("a combo trigger at " + std::to_string(triggerTime) +
                               " ms has no begin");
        return;
    }
    const int32_t beginTime = target.GetEventAt(begin)->time;
    if (!options.sloppy && beginTime > triggerTime) {
        Action charge;
        charge.kind = Action::eKind::kCharge;
        charge.startMs = triggerTime;
        charge.endMs = std::min(beginTime, songEnd);
        charge.label = gesturegen::kLabelShake;
        charge.targetLabel = gesturegen::kLabelShake;
        charge.motion = gesturegen::Motion::kShake;
        charge.seed = seeds.Next();
        plan.actions.push_back(charge);
    }
    // The swings share the combo's time from two beats after its begin to
    // its complete, as the game grades them.
    // The choreography names the sequence; its swings are those of the
    // move set the dancer holds.
    const Sequence sequence(target.GetEventAt(begin)->AsSequence().GetId(), options.dancer);
    const int32_t swings = sequence.GetNumSwings();
    const int32_t completeTime = NextEventTime(target, begin, MoveTimeline::kSequenceComplete);
    if (swings <= 0 || completeTime < 0) {
        return;
    }
    const int32_t first = BeatToTimelineMs(
        beats, beats.getBeatNumber(static_cast<uint32_t>(std::max(beginTime, 0))) + 2);
    const int32_t spacing =
        SaturateToInt(static_cast<float>(completeTime - first) / static_cast<float>(swings));
    for (int32_t i = 0; i < swings; ++i) {
        if (options.sloppy && i % 2 == 1) {
            continue;
        }
        Action swing;
        swing.kind = Action::eKind::kSwing;
        swing.startMs = first + i * spacing;
        swing.endMs = swing.startMs + spacing;
        swing.label = sequence.GetSwing(i).GetId();
        swing.targetLabel = swing.label;
        swing.index = i;
        if (swing.endMs <= songEnd && swing.label != kSwingNone) {
            plan.actions.push_back(swing);
        }
    }
}

// The first beat at or after song time `ms`.
int32_t BeatAtOrAfter(const iSongBeats& beats, int32_t ms) {
    int32_t beat = beats.getBeatNumber(static_cast<uint32_t>(std::max(ms, 0)));
    while (BeatToTimelineMs(beats, beat) < ms) {
        ++beat;
    }
    return beat;
}

// The flourish presses: one on every beat from the gauge's start up to the
// next combo's trigger. The gauge starts half a second after the song's first
// groovy and, after each combo's complete, after the next groovy; presses
// with no trigger ahead would earn stars nothing could spend.
void PlanFlourishes(const MoveTimeline& target, const iSongBeats& beats, int32_t songEnd,
                    Plan& plan) {
    bool awaitingGroovy = true;
    int32_t gaugeStart = -1;
    for (int32_t i = 0; i < target.GetCount(); ++i) {
        const MoveTimeline::Event& event = *target.GetEventAt(i);
        if (event.time >= songEnd) {
            break;
        }
        if (event.type == MoveTimeline::kGroovy && awaitingGroovy) {
            awaitingGroovy = false;
            gaugeStart = event.time + kGaugeStartDelayMs;
        } else if (event.type == MoveTimeline::kSequenceTrigger && gaugeStart >= 0) {
            for (int32_t beat = BeatAtOrAfter(beats, gaugeStart);; ++beat) {
                const int32_t at = BeatToTimelineMs(beats, beat);
                if (at >= event.time) {
                    break;
                }
                Action press;
                press.kind = Action::eKind::kFlourish;
                press.startMs = at;
                press.endMs = at + kFlourishPressMs;
                press.index = beat;
                plan.actions.push_back(press);
            }
            gaugeStart = -1;
        } else if (event.type == MoveTimeline::kSequenceComplete) {
            awaitingGroovy = true;
        }
    }
}

void AddStill(inputgen::ScriptWriter& script, OSTime at, KPADVec3 remote) {
    script.HoldPose(at, 0, remote);
    script.HoldNunchukPose(at, 0, KPADVec3{0.0f, -1.0f, 0.0f});
}

OSTime SongTick(int64_t musicStartMs, int32_t ms) {
    return inputgen::Milliseconds(musicStartMs + ms);
}

// A swing in its window: the poses are held until just before the window
// closes (the game counts a pose once its beat has passed); jump, spin and
// clap are the short motions the remote's tests look for.
void WriteSwing(const Action& swing, int64_t musicStartMs, inputgen::ScriptWriter& script) {
    const OSTime start = SongTick(musicStartMs, swing.startMs);
    const OSTime end = SongTick(musicStartMs, swing.endMs - kPoseReleaseMs);
    const KPADVec3 neutral{0.0f, -1.0f, 0.0f};
    switch (swing.label) {
        case kUp:
            AddStill(script, start, KPADVec3{0.0f, 0.0f, -1.0f});
            break;
        case kDown:
            AddStill(script, start, KPADVec3{0.0f, 0.0f, 1.0f});
            break;
        case kOut:
            AddStill(script, start, KPADVec3{1.0f, 0.0f, 0.0f});
            break;
        case kJump:
            // Still, then a moment of free fall.
            AddStill(script, start, neutral);
            AddStill(script, start + inputgen::Milliseconds(400), KPADVec3{0.0f, 0.0f, 0.0f});
            AddStill(script, start + inputgen::Milliseconds(550), neutral);
            return;
        case kSpin:
            // Spinning presses the remote outward along its pointing end.
            AddStill(script, start, KPADVec3{0.0f, -1.0f, 2.5f});
            break;
        case kClap: {
            // Still, ten samples of hard jolts in every axis, still again.
            AddStill(script, start, neutral);
            OSTime at = start + inputgen::Milliseconds(150);
            for (int k = 0; k < 10; ++k, at += inputgen::Samples(1)) {
                const float s = k % 2 == 0 ? 0.6f : -0.6f;
                script.HoldPose(at, 0, KPADVec3{s, -1.0f + s, s});
            }
            script.HoldPose(at, 0, neutral);
            return;
        }
        default:
            return;
    }
    AddStill(script, end, neutral);
}

// Eases the first samples of `samples` from `from` (where the hands were)
// onto their own path: the gap to `from` shrinks linearly to nothing.
void BlendFrom(const Sample& from, std::vector<Sample>& samples) {
    if (samples.empty()) {
        return;
    }
    float gap[gesturegen::kValues];
    for (int v = 0; v < gesturegen::kValues; ++v) {
        gap[v] = from.values[v] - samples.front().values[v];
    }
    const int count = std::min(kBlendSamples, static_cast<int>(samples.size()));
    for (int i = 0; i < count; ++i) {
        const float weight = 1.0f - static_cast<float>(i) / static_cast<float>(kBlendSamples);
        for (int v = 0; v < gesturegen::kValues; ++v) {
            samples[static_cast<size_t>(i)].values[v] += weight * gap[v];
        }
    }
}

int32_t SampleCount(int32_t startMs, int32_t endMs) {
    return std::max(0, (endMs - startMs) * gesturegen::kSampleRate / 1000);
}

// The still pose the hands rest in between gestures.
Sample StillHands() {
    Sample still{};
    still.values[1] = -1.0f;
    still.values[4] = -1.0f;
    still.phase = -1.0f;
    return still;
}

// Where the hands are as the plan's actions are written one after another:
// a gesture that starts where the one before ended follows on from it, any
// other starts from rest; a swing's poses leave the hands at rest.
class Hands {
public:
    // Where a gesture starting at `startMs` starts from.
    const Sample& From(int32_t startMs) const {
        return mKnown && startMs == mLastEnd ? mHands : mStill;
    }
    void AfterGesture(const Action& action, const std::vector<Sample>& samples) {
        mKnown = !samples.empty();
        if (mKnown) {
            mHands = samples.back();
        }
        mLastEnd = std::max(mLastEnd, action.endMs);
    }
    void AfterSwing(const Action& action) {
        mKnown = false;
        mLastEnd = std::max(mLastEnd, action.endMs);
    }
    int32_t LastEnd() const { return mLastEnd; }

private:
    Sample mStill = StillHands();
    Sample mHands{};
    bool mKnown = false;
    int32_t mLastEnd = 0;
};

// A groovy's or a charge's samples as they are written: its performance,
// eased out of where the hands were.
std::vector<Sample> GestureSamples(const Action& action, const Sample& from) {
    gesturegen::Performance performance;
    performance.motion = action.motion;
    performance.beats = action.beats;
    performance.bpm = action.bpm;
    performance.seed = action.seed;
    std::vector<Sample> samples =
        gesturegen::Perform(performance, SampleCount(action.startMs, action.endMs));
    BlendFrom(from, samples);
    return samples;
}

// The video frames read the remote 60 times a second and its device tests
// only the newest sample of each read for a swing, so which samples the
// swing tests see depends on where the frames fall against the samples: a
// pattern that repeats every 50 ms (three frames, ten samples), with a
// different set of samples at each millisecond of its phase.
constexpr int32_t kFramePatternMs = 50;

// The largest nunchuk swing value (the device's values 84 and 85, which the
// dance map takes for a step beyond 0.5) the game's own swing tests give
// over `samples`, led in by `from` held still, at the worst phase of the
// frames.
float PeakNunchukSwing(const Sample& from, const std::vector<Sample>& samples) {
    constexpr int64_t kLeadSamples = 10;
    const int64_t total = kLeadSamples + static_cast<int64_t>(samples.size());
    float peak = 0.0f;
    for (int64_t phaseMs = 0; phaseMs < kFramePatternMs; ++phaseMs) {
        wiipad::tSwingDetector remote;
        wiipad::tSwingDetector nunchuk;
        wiipad::tDoubleSwing both;
        for (int64_t frame = 0;; ++frame) {
            // The newest sample at the frame's read, (phase + frame x 50/3
            // ms) / 5 ms.
            const int64_t index = (3 * phaseMs + 50 * frame) / 15;
            if (index >= total) {
                break;
            }
            const Sample& sample =
                index < kLeadSamples ? from : samples[static_cast<size_t>(index - kLeadSamples)];
            float values[86] = {};
            remote.update(KPADVec3{sample.values[0], sample.values[1], sample.values[2]},
                          &values[80], &values[81]);
            nunchuk.update(KPADVec3{sample.values[3], sample.values[4], sample.values[5]},
                           &values[84], &values[85]);
            both.update(remote, nunchuk, values);
            peak = std::max({peak, std::fabs(values[84]), std::fabs(values[85])});
        }
    }
    return peak;
}

// A gesture whose nunchuk could read as a flick at some phase of the frames
// is drawn again with the next seeds, up to this many times; the calmest
// draw is kept. The limit is the map's step threshold itself: the check
// already reads every phase of the frames, and a draw changes a gesture the
// classifier knew for one it may not (the trial's first groovy, at 0.49
// everywhere, redrawn under a lower limit, was recognised less and cost the
// good dancer a fifth of the round).
constexpr float kFlickLimit = 0.5f;
constexpr int kMaxDraws = 16;

// Draws again every groovy and charge of the plan that the nunchuk's swing
// test could take for a step, whatever the music's start against the
// frames: a step off the choreography would leave the dancer off its
// position, and the groovies' points halved, for the rest of the song.
void AvoidFlicksFrom(Plan& plan, SeedSource& seeds) {
    Hands hands;
    for (Action& action : plan.actions) {
        if (action.kind == Action::eKind::kSwing) {
            hands.AfterSwing(action);
            continue;
        }
        if (action.kind != Action::eKind::kGroovy && action.kind != Action::eKind::kCharge) {
            continue;
        }
        const Sample from = hands.From(action.startMs);
        std::vector<Sample> samples = GestureSamples(action, from);
        float peak = PeakNunchukSwing(from, samples);
        uint32_t calmest = action.seed;
        float calmestPeak = peak;
        for (int draw = 1; draw < kMaxDraws && calmestPeak > kFlickLimit; ++draw) {
            action.seed = seeds.Next();
            samples = GestureSamples(action, from);
            peak = PeakNunchukSwing(from, samples);
            if (peak < calmestPeak) {
                calmest = action.seed;
                calmestPeak = peak;
            }
        }
        if (action.seed != calmest) {
            action.seed = calmest;
            samples = GestureSamples(action, from);
        }
        hands.AfterGesture(action, samples);
    }
}

}  // namespace

uint32_t UnusedSeed(const gesturegen::Recipe& recipe, uint32_t from) {
    const auto known = [&](uint32_t seed) {
        const auto& a = recipe.trainSeeds;
        const auto& b = recipe.evalSeeds;
        return std::find(a.begin(), a.end(), seed) != a.end() ||
               std::find(b.begin(), b.end(), seed) != b.end();
    };
    while (known(from)) {
        ++from;
    }
    return from;
}

void AvoidFlicks(Plan& plan, const gesturegen::Recipe& recipe, uint32_t firstSeed) {
    SeedSource seeds(recipe, firstSeed);
    AvoidFlicksFrom(plan, seeds);
}

int32_t LabelOfGroovy(const gesturegen::Recipe& recipe, int32_t groovyId, DanceStyle style) {
    for (const gesturegen::LabelRecipe* label : Groovies(recipe)) {
        if (GroovyMove::GetMoveForSvmMove(label->label, style).GetId() == groovyId) {
            return label->label;
        }
    }
    return -1;
}

Plan PlanDance(const MoveTimeline& target, const iSongBeats& beats,
               const gesturegen::Recipe& recipe, const PlanOptions& options) {
    Plan plan;
    SeedSource seeds(recipe, options.firstSeed);
    const auto groovies = Groovies(recipe);
    const int32_t songEnd = BeatToTimelineMs(beats, std::max(beats.getNumBeats() - 1, 0));
    const float tempo = beats.BPM() * (options.sloppy ? kSloppyTempo : 1.0f);
    int32_t groovyIndex = 0;
    int32_t stepIndex = 0;
    for (int32_t i = 0; i < target.GetCount(); ++i) {
        const MoveTimeline::Event& event = *target.GetEventAt(i);
        if (event.time >= songEnd) {
            break;
        }
        switch (event.type) {
            case MoveTimeline::kGroovy: {
                const int32_t index = groovyIndex++;
                const int32_t wanted =
                    LabelOfGroovy(recipe, event.AsGroovy().GetId(), target.m_danceStyle);
                auto at = std::find_if(groovies.begin(), groovies.end(),
                                       [&](const auto* g) { return g->label == wanted; });
                if (at == groovies.end()) {
                    plan.skipped.push_back("groovy " + std::to_string(event.AsGroovy().GetId()) +
                                           " at " + std::to_string(event.time) +
                                           " ms has no gesture");
                    break;
                }
                // The sloppy dancer mistakes every third groovy for the next.
                if (options.sloppy && index % 3 == 2) {
                    at = groovies.begin() + ((at - groovies.begin()) + 1) %
                                                static_cast<std::ptrdiff_t>(groovies.size());
                }
                Action groovy;
                groovy.kind = Action::eKind::kGroovy;
                groovy.startMs = event.time;
                groovy.endMs = GroovyEnd(target, i, songEnd);
                groovy.label = (*at)->label;
                groovy.targetLabel = wanted;
                groovy.beats = (*at)->beats;
                groovy.bpm = tempo;
                groovy.motion = (*at)->motion;
                groovy.seed = seeds.Next();
                groovy.index = index;
                if (groovy.endMs > groovy.startMs) {
                    plan.actions.push_back(groovy);
                }
                break;
            }
            case MoveTimeline::kDisplacement: {
                const int32_t index = stepIndex++;
                if (options.sloppy && index % 2 == 1) {
                    break;
                }
                Action step;
                step.kind = Action::eKind::kStep;
                step.startMs = event.time;
                step.endMs = event.time + kStepPressMs;
                step.label = event.AsDisplacement().GetMove();
                step.targetLabel = step.label;
                step.index = index;
                plan.actions.push_back(step);
                break;
            }
            case MoveTimeline::kSequenceTrigger:
                PlanCombo(target, i, beats, songEnd, options, seeds, plan);
                break;
            default:
                break;
        }
    }
    AvoidFlicksFrom(plan, seeds);
    if (!options.sloppy) {
        PlanFlourishes(target, beats, songEnd, plan);
    }
    return plan;
}

void WritePlan(const Plan& plan, int64_t musicStartMs, inputgen::ScriptWriter& script) {
    const KPADVec3 neutral{0.0f, -1.0f, 0.0f};
    // Between gestures (before the first, after a combo's swings) the hands
    // rest in the still pose; a gesture that starts from rest eases out of
    // it as one that follows on from another does. A gesture's first sample
    // straight after a rest is a jolt the nunchuk's swing test reads as a
    // flick, which the demo map takes for a step off the choreography.
    Hands hands;
    if (!plan.actions.empty()) {
        AddStill(script, SongTick(musicStartMs, 0), neutral);
    }
    for (const Action& action : plan.actions) {
        const OSTime start = SongTick(musicStartMs, action.startMs);
        switch (action.kind) {
            case Action::eKind::kGroovy:
            case Action::eKind::kCharge: {
                const std::vector<Sample> samples =
                    GestureSamples(action, hands.From(action.startMs));
                gesturegen::AddToScript(script, start, 0, samples);
                hands.AfterGesture(action, samples);
                if (action.holdZ) {
                    script.Press(start, 0, WPAD_BUTTON_Z,
                                 inputgen::Milliseconds(action.endMs - action.startMs));
                }
                break;
            }
            case Action::eKind::kStep: {
                static constexpr uint32_t kButtons[4] = {WPAD_BUTTON_LEFT, WPAD_BUTTON_RIGHT,
                                                         WPAD_BUTTON_UP, WPAD_BUTTON_DOWN};
                if (action.label >= 0 && action.label < 4) {
                    script.Press(start, 0, kButtons[action.label],
                                 inputgen::Milliseconds(action.endMs - action.startMs));
                }
                // A step does not move the hands: it ends nothing.
                break;
            }
            case Action::eKind::kFlourish:
                // C on the nunchuk, thumbed while the hands dance on.
                script.Press(start, 0, WPAD_BUTTON_C,
                             inputgen::Milliseconds(action.endMs - action.startMs));
                break;
            case Action::eKind::kContinue:
                script.Press(start, 0, WPAD_BUTTON_A,
                             inputgen::Milliseconds(action.endMs - action.startMs));
                break;
            case Action::eKind::kSwing:
                WriteSwing(action, musicStartMs, script);
                hands.AfterSwing(action);
                break;
        }
    }
    if (!plan.actions.empty()) {
        AddStill(script, SongTick(musicStartMs, hands.LastEnd()), neutral);
    }
}

bool FindMusicStart(const std::string& log, int32_t songId, int64_t* ms) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        long long time = 0;
        int song = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "%lld music start %d %c", &time, &song, &tail) == 2 &&
            song == songId && time >= 0) {
            *ms = time;
            return true;
        }
    }
    return false;
}

bool WriteSession(const std::string& session, const Plan& plan, int64_t musicStartMs,
                  std::string* text, std::string* error, int32_t channel) {
    host::input::Script script;
    host::input::ParseError parseError;
    if (!host::input::ParseScript(session, &script, &parseError)) {
        *error = "line " + std::to_string(parseError.line) + ": " + parseError.message;
        return false;
    }
    const OSTime musicStart = inputgen::Milliseconds(musicStartMs);
    bool laterLines = false;
    for (host::input::ScriptEvent& event : script.events) {
        // The dancer holds a nunchuk.
        if (event.channel == channel && event.command == host::input::ScriptCommand::Connect) {
            event.value = WPAD_DEVICE_NUNCHUK;
        }
        if (event.time <= musicStart) {
            continue;
        }
        const bool otherRemote =
            event.channel != channel && event.channel >= 0 && event.channel < WPAD_MAX_CHANNELS;
        if (!otherRemote) {
            *error = "the session's line " + std::to_string(event.line) +
                     " comes after the music starts at " + std::to_string(musicStartMs) + " ms";
            return false;
        }
        laterLines = true;
    }
    inputgen::ScriptWriter dance;
    dance.Comment("The scripted dancer, from the music's start at " + std::to_string(musicStartMs) +
                  " ms");
    WritePlan(plan, musicStartMs, dance);
    if (channel == 0 && !laterLines) {
        *text = host::input::FormatScript(script) + dance.Text();
        return true;
    }
    // The plan is written on remote 0: it moves to the dancer's remote and
    // joins the session's lines in time order (the session's first at equal
    // times).
    host::input::Script moves;
    if (!host::input::ParseScript(dance.Text(), &moves, &parseError)) {
        *error =
            "the dancer's own line " + std::to_string(parseError.line) + ": " + parseError.message;
        return false;
    }
    for (host::input::ScriptEvent& event : moves.events) {
        event.channel = channel;
    }
    std::vector<host::input::ScriptEvent> merged;
    merged.reserve(script.events.size() + moves.events.size());
    std::merge(script.events.begin(), script.events.end(), moves.events.begin(), moves.events.end(),
               std::back_inserter(merged),
               [](const host::input::ScriptEvent& a, const host::input::ScriptEvent& b) {
                   return a.time < b.time;
               });
    script.events = std::move(merged);
    *text = "# The scripted dancer on remote " + std::to_string(channel) +
            ", from the music's start at " + std::to_string(musicStartMs) + " ms\n" +
            host::input::FormatScript(script);
    return true;
}

}  // namespace playergen
