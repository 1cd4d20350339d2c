// The scripted dancer: its plans against the choreography they follow (the
// good dancer's and the sloppy one's rules), its swings through the remote's
// own pose and action tests, the milestone log and the session it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "choreo_source.h"
#include "dance/moves/ChoreoFileHandler.h"
#include "dance/moves/Sequence.h"
#include "dance/pad/wii_pad_recognisers.h"
#include "dance_plan.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/SaveFileImage.h"
#include "host/host_file.h"
#include "host/input.h"
#include "itemdb_check.h"
#include "playergen_command.h"
#include "rvl/wpad.h"
#include "song_source.h"
#include "support/command_capture.h"
#include "tutorial_plan.h"

namespace {

using playergen::Action;
using playergen::Plan;
using playergen::PlanOptions;

constexpr float kBpm = 120.0f;
constexpr int kBeatMs = 500;

// Groovies every four beats cycling the four pop groovies, four steps, and
// the level-5 combo at beat 40 (trigger at 40, begin two bars later).
constexpr const char* kChoreography =
    "style 0\nstart 2 2\n"
    "0 groovy 0\n4 groovy 1\n8 groovy 2\n8 step left\n12 groovy 3\n16 groovy 0\n16 step right\n"
    "20 groovy 1\n24 groovy 2\n24 step forwards\n28 groovy 3\n32 groovy 0\n32 step backwards\n"
    "36 groovy 1\n40 combo 5\n64 groovy 2\n68 groovy 3\n72 groovy 0\n";

class PlayerGenTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        mItems = choreotool::LoadItems(ENCORE_CONTENT_DIR "/data/itemdb", &reason);
        ASSERT_NE(mItems, nullptr) << reason;
        ASSERT_TRUE(gesturegen::LoadRecipe(ENCORE_CONTENT_DIR "/svm/pop.txt", &mRecipe, &reason))
            << reason;
        mPreviousItems = ItemDB::spInstance;
        ItemDB::spInstance = mItems.get();
        SetSongBeats(&mBeats);
        mTarget = Load(kChoreography);
        ASSERT_NE(mTarget, nullptr);
    }
    // A choreography source as the game reads it once mkdisc has written it;
    // null (with a failure) when it does not parse or write.
    static std::unique_ptr<MoveTimeline> Load(const std::string& text,
                                              eDancer dancer = kDancerFirst) {
        std::string reason;
        choreotool::ChoreoSource source;
        if (!choreotool::ParseChoreoSource(text, source, &reason)) {
            ADD_FAILURE() << reason;
            return nullptr;
        }
        const std::vector<uint8_t> bytes =
            choreotool::WriteChoreoBuffer(source, ChoreoManager::kRecordSize, &reason);
        if (bytes.empty()) {
            ADD_FAILURE() << reason;
            return nullptr;
        }
        auto target = std::make_unique<MoveTimeline>(t2Vector(0, 0), t2Vector(0, 0), true);
        ChoreoFileHandler reader(target.get(), dancer, kParseEverything);
        if (!reader.LoadFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
            ADD_FAILURE() << "the written choreography does not read back";
            return nullptr;
        }
        return target;
    }
    void TearDown() override {
        SetSongBeats(nullptr);
        ItemDB::spInstance = mPreviousItems;
    }

    Plan PlanFor(bool sloppy) const { return PlanFor(*mTarget, sloppy); }
    Plan PlanFor(const MoveTimeline& target, bool sloppy) const {
        PlanOptions options;
        options.sloppy = sloppy;
        options.firstSeed = sloppy ? playergen::kSloppyFirstSeed : playergen::kGoodFirstSeed;
        return playergen::PlanDance(target, mBeats, mRecipe, options);
    }
    // The target's events of one type, in order.
    std::vector<MoveTimeline::Event> Events(uint32_t type) const {
        std::vector<MoveTimeline::Event> events;
        for (int i = 0; i < mTarget->GetCount(); ++i) {
            if (mTarget->GetEventAt(i)->type == type) {
                events.push_back(*mTarget->GetEventAt(i));
            }
        }
        return events;
    }
    static std::vector<Action> Of(const Plan& plan, Action::eKind kind) {
        std::vector<Action> actions;
        std::copy_if(plan.actions.begin(), plan.actions.end(), std::back_inserter(actions),
                     [&](const Action& a) { return a.kind == kind; });
        return actions;
    }

    // A 40-second song: the groovies at beat 72 lie past its last beat.
    cConstantTempoBeats mBeats{kBpm, 80};
    gesturegen::Recipe mRecipe;
    std::unique_ptr<ItemDB> mItems;
    ItemDB* mPreviousItems = nullptr;
    std::unique_ptr<MoveTimeline> mTarget;
};

TEST_F(PlayerGenTest, GoodDancerFollowsEveryMoveOfTheChoreography) {
    const Plan plan = PlanFor(false);
    EXPECT_TRUE(plan.skipped.empty());

    // Each target groovy from its beat to the next groovy or the combo's
    // trigger, as its own gesture at the song's tempo; none past the song.
    const auto targets = Events(MoveTimeline::kGroovy);
    const auto groovies = Of(plan, Action::eKind::kGroovy);
    ASSERT_EQ(groovies.size(), 13u);
    const int ends[13] = {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 68, 72, 79};
    for (size_t i = 0; i < groovies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groovies[i].startMs, targets[i].time);
        EXPECT_EQ(groovies[i].endMs, ends[i] * kBeatMs);
        EXPECT_EQ(groovies[i].label, targets[i].AsGroovy().GetId());  // pop: label = groovy id
        EXPECT_EQ(groovies[i].label, groovies[i].targetLabel);
        EXPECT_EQ(groovies[i].bpm, kBpm);
    }
    EXPECT_EQ(groovies[1].beats, 2);  // body-roll cycles every two beats
    EXPECT_EQ(groovies[1].motion, gesturegen::Motion::kBodyRoll);

    const auto steps = Of(plan, Action::eKind::kStep);
    const auto targetSteps = Events(MoveTimeline::kDisplacement);
    ASSERT_EQ(steps.size(), targetSteps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].startMs, targetSteps[i].time);
        EXPECT_EQ(steps[i].label, targetSteps[i].AsDisplacement().GetMove());
    }

    // The charge shakes from the trigger to the begin; the swings fill the
    // combo from two beats after its begin to its complete, one window each.
    const auto trigger = Events(MoveTimeline::kSequenceTrigger);
    const auto begin = Events(MoveTimeline::kSequenceBegin);
    const auto complete = Events(MoveTimeline::kSequenceComplete);
    ASSERT_EQ(trigger.size(), 1u);
    ASSERT_EQ(begin.size(), 1u);
    ASSERT_EQ(complete.size(), 1u);
    const auto charges = Of(plan, Action::eKind::kCharge);
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].startMs, trigger[0].time);
    EXPECT_EQ(charges[0].endMs, begin[0].time);
    EXPECT_EQ(charges[0].motion, gesturegen::Motion::kShake);

    const Sequence sequence(begin[0].AsSequence().GetId(), kDancerFirst);
    ASSERT_GT(sequence.GetNumSwings(), 1);
    const auto swings = Of(plan, Action::eKind::kSwing);
    ASSERT_EQ(swings.size(), static_cast<size_t>(sequence.GetNumSwings()));
    const int first = begin[0].time + 2 * kBeatMs;
    const int spacing = (complete[0].time - first) / sequence.GetNumSwings();
    for (size_t i = 0; i < swings.size(); ++i) {
        EXPECT_EQ(swings[i].startMs, first + static_cast<int>(i) * spacing);
        EXPECT_EQ(swings[i].endMs, swings[i].startMs + spacing);
        EXPECT_EQ(swings[i].label, sequence.GetSwing(static_cast<int>(i)).GetId());
    }
    EXPECT_EQ(swings.back().endMs, complete[0].time);
}

TEST_F(PlayerGenTest, GoodDancerPressesForAFlourishOnEachBeatWhileTheGaugeCanFill) {
    // The beats of the expected presses: from the first groovy's beat + 1
    // (half a second at 120 beats a minute) up to the combo's trigger, again
    // from the first groovy after a combo's complete (trigger + 22) + 1 up to
    // the next trigger, and none once no trigger is left.
    const auto beatsFromTo = [](int from, int to) {
        std::vector<int> beats;
        for (int b = from; b < to; ++b) {
            beats.push_back(b);
        }
        return beats;
    };
    std::vector<int> twoCombos = beatsFromTo(5, 12);
    const std::vector<int> second = beatsFromTo(41, 48);
    twoCombos.insert(twoCombos.end(), second.begin(), second.end());
    struct Case {
        const char* name;
        std::string choreography;
        std::vector<int> pressBeats;
    };
    const std::string head = "style 0\nstart 2 2\n";
    const Case cases[] = {
        {"first groovy at beat 0, one combo", kChoreography, beatsFromTo(1, 40)},
        {"idle beats, two combos, groovies after the last",
         head + "4 groovy 1\n8 groovy 2\n12 combo 0\n36 step left\n40 groovy 3\n"
                "44 groovy 0\n48 combo 0\n76 groovy 1\n",
         twoCombos},
        {"a combo before any groovy", head + "2 combo 0\n30 groovy 1\n34 groovy 2\n", {}},
        {"a trigger on the gauge's start", head + "4 groovy 1\n5 combo 0\n40 groovy 2\n", {}},
        {"no combo at all", head + "4 groovy 1\n8 groovy 2\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<MoveTimeline> target = Load(c.choreography);
        ASSERT_NE(target, nullptr);
        std::vector<int> beats;
        for (const Action& press : Of(PlanFor(*target, false), Action::eKind::kFlourish)) {
            EXPECT_EQ(press.startMs, press.index * kBeatMs);
            EXPECT_EQ(press.endMs - press.startMs, playergen::kFlourishPressMs);
            beats.push_back(press.index);
        }
        EXPECT_EQ(beats, c.pressBeats);
        // The sloppy dancer never presses for a flourish.
        EXPECT_TRUE(Of(PlanFor(*target, true), Action::eKind::kFlourish).empty());
    }
}

TEST_F(PlayerGenTest, TrialChoreographyLetsTheGoodDancerFlourishBeforeItsCombo) {
    // The trial's own choreography over its own song: four idle beats, so
    // that the flourish gauge starts; one combo inside the song with its
    // 28-beat window before the song's end, whose sequence holds the same
    // swings in every move set (the game draws the set at run time, the
    // plan reads set 0); presses from the first groovy's beat + 1 to the
    // trigger.
    std::string text;
    std::string reason;
    ASSERT_TRUE(host::ReadHostFile(ENCORE_CONTENT_DIR "/songs/030.txt", text, &reason, 1 << 20))
        << reason;
    songgen::SongSource song;
    ASSERT_TRUE(songgen::ParseSongSource(text, &song, &reason)) << reason;
    ASSERT_TRUE(host::ReadHostFile(ENCORE_CONTENT_DIR "/data/choreo/030_1_5_00.txt", text, &reason,
                                   1 << 20))
        << reason;
    cConstantTempoBeats beats(static_cast<float>(song.tempo), song.beats);
    SetSongBeats(&beats);
    const std::unique_ptr<MoveTimeline> target = Load(text);
    ASSERT_NE(target, nullptr);

    int firstGroovy = -1;
    std::vector<int> triggers;
    std::vector<int> completes;
    for (int i = 0; i < target->GetCount(); ++i) {
        const MoveTimeline::Event& event = *target->GetEventAt(i);
        const int beat = beats.getBeatNumber(static_cast<uint32_t>(event.time));
        EXPECT_LT(beat, song.beats) << "a move past the song's end";
        if (event.type == MoveTimeline::kGroovy && firstGroovy < 0) {
            firstGroovy = beat;
        } else if (event.type == MoveTimeline::kSequenceTrigger) {
            triggers.push_back(beat);
        } else if (event.type == MoveTimeline::kSequenceComplete) {
            completes.push_back(beat);
        } else if (event.type == MoveTimeline::kSequenceBegin) {
            const ItemDB::Sequence& sequence = *mItems->GetSequence(event.AsSequence().GetId());
            EXPECT_EQ(sequence.mLevel, 1) << "a combo one star can charge";
            for (int set = 1; set < ItemDB::kNumMoveSets; ++set) {
                for (int slot = 0; slot < ItemDB::kNumMoveSlots; ++slot) {
                    EXPECT_EQ(sequence.mSwings[set][slot], sequence.mSwings[0][slot])
                        << "set " << set << " slot " << slot;
                }
            }
        }
    }
    EXPECT_EQ(target->GetEventAt(0)->type, static_cast<uint32_t>(MoveTimeline::kIdle));
    EXPECT_EQ(firstGroovy, 4);
    ASSERT_EQ(triggers.size(), 1u);
    ASSERT_EQ(completes.size(), 1u);
    EXPECT_LE(triggers[0] + 28, song.beats);
    EXPECT_LT(completes[0], song.beats);

    const Plan plan = PlanFor(*target, false);
    const auto presses = Of(plan, Action::eKind::kFlourish);
    ASSERT_FALSE(presses.empty());
    EXPECT_EQ(presses.front().index, firstGroovy + 1);
    EXPECT_EQ(presses.back().index, triggers[0] - 1);
    EXPECT_EQ(presses.size(), static_cast<size_t>(triggers[0] - firstGroovy - 1));
    SetSongBeats(&mBeats);
}

TEST_F(PlayerGenTest, SloppyDancerBreaksTheFixedRules) {
    const Plan good = PlanFor(false);
    const Plan sloppy = PlanFor(true);
    const auto goodGroovies = Of(good, Action::eKind::kGroovy);
    const auto groovies = Of(sloppy, Action::eKind::kGroovy);
    ASSERT_EQ(groovies.size(), goodGroovies.size());
    for (size_t i = 0; i < groovies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groovies[i].startMs, goodGroovies[i].startMs);
        EXPECT_EQ(groovies[i].endMs, goodGroovies[i].endMs);
        EXPECT_EQ(groovies[i].targetLabel, goodGroovies[i].label);
        // Every third target groovy is danced as the next of the four.
        const int expected = i % 3 == 2 ? (goodGroovies[i].label + 1) % 4 : goodGroovies[i].label;
        EXPECT_EQ(groovies[i].label, expected);
        EXPECT_FLOAT_EQ(groovies[i].bpm, 0.85f * kBpm);
    }
    EXPECT_EQ(groovies[11].label, 0);  // groovy 3 wraps round to groovy 0

    // Every second step and every second swing are left out, and nobody
    // charges.
    std::vector<int> steps;
    for (const Action& a : Of(sloppy, Action::eKind::kStep)) {
        steps.push_back(a.index);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 2}));
    std::vector<int> swings;
    for (const Action& a : Of(sloppy, Action::eKind::kSwing)) {
        swings.push_back(a.index);
    }
    std::vector<int> expectedSwings;
    for (const Action& a : Of(good, Action::eKind::kSwing)) {
        if (a.index % 2 == 0) {
            expectedSwings.push_back(a.index);
        }
    }
    EXPECT_EQ(swings, expectedSwings);
    EXPECT_TRUE(Of(sloppy, Action::eKind::kCharge).empty());
}

TEST_F(PlayerGenTest, SeedsAreNewToTheClassifierAndDifferBetweenDancers) {
    const Plan good = PlanFor(false);
    const Plan sloppy = PlanFor(true);
    std::set<uint32_t> known(mRecipe.trainSeeds.begin(), mRecipe.trainSeeds.end());
    known.insert(mRecipe.evalSeeds.begin(), mRecipe.evalSeeds.end());
    std::set<uint32_t> goodSeeds;
    for (const Plan* plan : {&good, &sloppy}) {
        for (const Action& a : plan->actions) {
            if (a.kind == Action::eKind::kGroovy || a.kind == Action::eKind::kCharge) {
                EXPECT_EQ(known.count(a.seed), 0u) << a.seed;
                if (plan == &good) {
                    EXPECT_TRUE(goodSeeds.insert(a.seed).second) << "seed used twice";
                } else {
                    EXPECT_EQ(goodSeeds.count(a.seed), 0u) << a.seed;
                }
            }
        }
    }
    // A first seed the recipe trains with is stepped over.
    PlanOptions options;
    options.firstSeed = mRecipe.trainSeeds.front();
    const Plan onTraining = playergen::PlanDance(*mTarget, mBeats, mRecipe, options);
    for (const Action& a : onTraining.actions) {
        if (a.kind == Action::eKind::kGroovy) {
            EXPECT_EQ(known.count(a.seed), 0u) << a.seed;
        }
    }
}

// The acceleration each sample of channel 0 reads, replayed from a script.
std::vector<KPADVec3> ReplayRemote(const std::string& text, OSTime from, OSTime to) {
    host::input::Script script;
    host::input::ParseError error;
    EXPECT_TRUE(host::input::ParseScript(text, &script, &error)) << error.message;
    std::vector<KPADVec3> samples;
    KPADVec3 acc{0.0f, -1.0f, 0.0f};
    size_t next = 0;
    for (OSTime t = from; t < to; t += host::input::kTicksPerSample) {
        for (; next < script.events.size() && script.events[next].time <= t; ++next) {
            const host::input::ScriptEvent& e = script.events[next];
            if (e.channel == 0 && (e.state.set & host::input::kFieldAcc) != 0) {
                acc = e.state.acc;
            }
        }
        samples.push_back(acc);
    }
    return samples;
}

TEST_F(PlayerGenTest, GroovyChangesAreNoFlickOfEitherHand) {
    // The groovies up to a combo's trigger (beat 40), written as the script
    // plays them, read as the remote's device reads them: the newest sample
    // of each video frame through both controllers' swing tests and the
    // double swing, from a second of rest before the music. The game's map
    // takes a nunchuk swing for a step, so a jolt where one gesture hands
    // over to the next, or where the first gesture leaves the rest of the
    // idle beats before it, would step the dancer off the choreography.
    const std::string idleFirst =
        "style 0\nstart 2 2\n4 groovy 1\n8 groovy 2\n12 groovy 3\n"
        "16 groovy 0\n20 groovy 1\n24 groovy 2\n40 combo 0\n";
    for (const std::string& choreography : {std::string(kChoreography), idleFirst}) {
        SCOPED_TRACE(choreography.substr(0, 40));
        const std::unique_ptr<MoveTimeline> target = Load(choreography);
        ASSERT_NE(target, nullptr);
        const Plan plan = PlanFor(*target, false);
        constexpr int kMusicStart = 1000;
        inputgen::ScriptWriter writer;
        playergen::WritePlan(plan, kMusicStart, writer);
        host::input::Script script;
        host::input::ParseError error;
        ASSERT_TRUE(host::input::ParseScript(writer.Text(), &script, &error)) << error.message;

        const OSTime frame = OSSecondsToTicks(1) / 60;
        const OSTime end = inputgen::Milliseconds(kMusicStart + 40 * kBeatMs);
        KPADVec3 remote{0.0f, -1.0f, 0.0f};
        KPADVec3 nunchuk{0.0f, -1.0f, 0.0f};
        wiipad::tSwingDetector remoteSwing;
        wiipad::tSwingDetector nunchukSwing;
        wiipad::tDoubleSwing both;
        size_t next = 0;
        int frames = 0;
        for (OSTime t = 0; t < end; t += frame, ++frames) {
            for (; next < script.events.size() && script.events[next].time <= t; ++next) {
                const host::input::StateChange& state = script.events[next].state;
                if ((state.set & host::input::kFieldAcc) != 0) {
                    remote = state.acc;
                }
                if ((state.set & host::input::kFieldNunchukAcc) != 0) {
                    nunchuk = state.nunchukAcc;
                }
            }
            float values[86] = {};
            remoteSwing.update(remote, &values[80], &values[81]);
            nunchukSwing.update(nunchuk, &values[84], &values[85]);
            both.update(remoteSwing, nunchukSwing, values);
            for (int v : {84, 85}) {
                EXPECT_LE(std::fabs(values[v]), 0.5f)
                    << "value " << v << " at song ms " << frames * 1000 / 60 - kMusicStart;
            }
        }
        EXPECT_GT(frames, (kMusicStart + 40 * kBeatMs) * 60 / 1000 - 2);
    }
}

TEST_F(PlayerGenTest, NoGestureReadsAsAStepWhereverTheMusicStarts) {
    // The disc's dances of song 30 (120 beats a minute, 96 beats), planned
    // from music starts a few milliseconds apart around the co-op run's,
    // each written on remote 0 and read as the game reads it: the remote
    // takes a sample every 5 ms (the script's newest values at that time),
    // and each video frame, read 5 ms after its retrace as the dance rounds
    // read it, hands the newest sample to both controllers' swing tests and
    // the double swing. The dance map takes a nunchuk swing beyond 0.5 for
    // a step: one in a groovy leaves the dancer off its position, and its
    // groovies' points halved, for the rest of the song, so a dancer who
    // tripped it at one start and not at the next scored 66 % or 88 %.
    cConstantTempoBeats song{120.0f, 96};
    SetSongBeats(&song);
    struct Dance {
        const char* choreography;  // content/data/choreo/
        eDancer dancer;
    };
    const Dance kDances[] = {
        {"030_1_1_00", kDancerFirst},
        {"030_2_1_00", kDancerFirst},
        {"030_2_1_00", kDancerSecond},
    };
    const int64_t kMusicStarts[] = {20235, 20261, 20265, 20268, 20269, 20270, 20273, 20277};
    const OSTime frame = OSSecondsToTicks(1) / 60;
    const OSTime readAfterRetrace = inputgen::Milliseconds(5);
    for (const Dance& dance : kDances) {
        SCOPED_TRACE(std::string(dance.choreography) + " dancer " +
                     std::to_string(static_cast<int>(dance.dancer)));
        std::string text, reason;
        ASSERT_TRUE(host::ReadHostFile(
            std::string(ENCORE_CONTENT_DIR "/data/choreo/") + dance.choreography + ".txt", text,
            &reason))
            << reason;
        const std::unique_ptr<MoveTimeline> target = Load(text, dance.dancer);
        ASSERT_NE(target, nullptr);
        PlanOptions options;
        options.firstSeed = playergen::kGoodFirstSeed;
        options.dancer = dance.dancer;
        const Plan plan = playergen::PlanDance(*target, song, mRecipe, options);
        ASSERT_FALSE(Of(plan, Action::eKind::kGroovy).empty());
        for (const int64_t musicStart : kMusicStarts) {
            SCOPED_TRACE("music start " + std::to_string(musicStart) + " ms");
            inputgen::ScriptWriter writer;
            playergen::WritePlan(plan, musicStart, writer);
            host::input::Script script;
            host::input::ParseError error;
            ASSERT_TRUE(host::input::ParseScript(writer.Text(), &script, &error)) << error.message;

            KPADVec3 remote{0.0f, -1.0f, 0.0f};
            KPADVec3 nunchuk{0.0f, -1.0f, 0.0f};
            wiipad::tSwingDetector remoteSwing;
            wiipad::tSwingDetector nunchukSwing;
            wiipad::tDoubleSwing both;
            size_t next = 0;
            int steps = 0;
            const OSTime end = inputgen::Milliseconds(musicStart + 96 * kBeatMs);
            for (OSTime retrace = 0; retrace < end; retrace += frame) {
                const OSTime sample = (retrace + readAfterRetrace) / host::input::kTicksPerSample *
                                      host::input::kTicksPerSample;
                for (; next < script.events.size() && script.events[next].time <= sample; ++next) {
                    const host::input::StateChange& state = script.events[next].state;
                    if ((state.set & host::input::kFieldAcc) != 0) {
                        remote = state.acc;
                    }
                    if ((state.set & host::input::kFieldNunchukAcc) != 0) {
                        nunchuk = state.nunchukAcc;
                    }
                }
                float values[86] = {};
                remoteSwing.update(remote, &values[80], &values[81]);
                nunchukSwing.update(nunchuk, &values[84], &values[85]);
                both.update(remoteSwing, nunchukSwing, values);
                if (std::fabs(values[84]) > 0.5f || std::fabs(values[85]) > 0.5f) {
                    ++steps;
                    ADD_FAILURE() << "a step (" << values[84] << ", " << values[85]
                                  << ") at song ms " << OSTicksToMilliseconds(sample) - musicStart;
                }
            }
            EXPECT_EQ(steps, 0);
        }
    }
}

TEST(PlayerGenSwingTest, EverySwingTripsTheRemotesOwnTest) {
    // Swing id and the frame value of its test: up, down, out, jump, spin,
    // clap.
    const int kTestValue[6] = {68, 69, 70, 72, 71, 73};
    constexpr int kMusicStart = 1000;
    for (int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        Plan plan;
        Action swing;
        swing.kind = Action::eKind::kSwing;
        swing.startMs = 2000;
        swing.endMs = 4000;
        swing.label = id;
        plan.actions.push_back(swing);
        const OSTime start = inputgen::Milliseconds(kMusicStart + swing.startMs);
        const OSTime end = inputgen::Milliseconds(kMusicStart + swing.endMs);
        // Before the window the remote is held in a pose none of the tests
        // take for a swing (a level remote passes for "out"), over the plan's
        // rest from the music's start.
        inputgen::ScriptWriter script;
        playergen::WritePlan(plan, kMusicStart, script);
        for (OSTime at : {OSTime{0}, inputgen::Milliseconds(kMusicStart)}) {
            script.HoldPose(at, 0, KPADVec3{0.7f, -0.7f, 0.7f});
        }
        // Fed a frame's worth of samples at a time, as the remote's device is.
        const std::vector<KPADVec3> samples =
            ReplayRemote(script.Text(), start - inputgen::Milliseconds(1000), end);
        wiipad::cSequenceHistory history;
        float values[86] = {};
        int firstSeen = -1;
        for (size_t i = 0; i < samples.size(); ++i) {
            history.add(samples[i]);
            if (i % 4 == 3) {
                history.writeTests(values);
                if (values[kTestValue[id]] != 0.0f && firstSeen < 0) {
                    firstSeen = static_cast<int>(i);
                }
            }
        }
        // Seen inside the swing's window (200 samples of lead-in before it).
        EXPECT_GE(firstSeen, 200);
        EXPECT_LT(firstSeen, 200 + 400);
    }
}

TEST_F(PlayerGenTest, SessionScriptIsDeterministicAndStartsWithTheMenuPresses) {
    const std::string session =
        "0 0 connect\n2.0 0 state buttons=A\n2.2 0 state buttons=none\n9.0 0 state buttons=A\n";
    std::string good1, good2, sloppy, error;
    ASSERT_TRUE(playergen::WriteSession(session, PlanFor(false), 15668, &good1, &error)) << error;
    ASSERT_TRUE(playergen::WriteSession(session, PlanFor(false), 15668, &good2, &error)) << error;
    ASSERT_TRUE(playergen::WriteSession(session, PlanFor(true), 15668, &sloppy, &error)) << error;
    EXPECT_EQ(good1, good2);
    EXPECT_NE(good1, sloppy);

    host::input::Script script;
    host::input::ParseError parseError;
    ASSERT_TRUE(host::input::ParseScript(good1, &script, &parseError)) << parseError.message;
    ASSERT_GE(script.events.size(), 4u);
    EXPECT_EQ(script.events[0].command, host::input::ScriptCommand::Connect);
    EXPECT_EQ(script.events[0].value, WPAD_DEVICE_NUNCHUK);
    EXPECT_EQ(script.events[1].time, OSSecondsToTicks(2));
    EXPECT_EQ(script.events[1].state.buttons, static_cast<uint32_t>(WPAD_BUTTON_A));
    // The dance begins at the music: the first gesture sample lies on it.
    const OSTime musicStart = inputgen::Milliseconds(15668);
    const auto firstDance = std::find_if(
        script.events.begin(), script.events.end(),
        [&](const auto& e) { return (e.state.set & host::input::kFieldNunchukAcc) != 0; });
    ASSERT_NE(firstDance, script.events.end());
    EXPECT_EQ(firstDance->time, musicStart);
    // The left step of beat 8 is a d-pad press there.
    const OSTime step = inputgen::Milliseconds(15668 + 8 * kBeatMs);
    EXPECT_TRUE(std::any_of(script.events.begin(), script.events.end(), [&](const auto& e) {
        return e.time == step && (e.state.set & host::input::kFieldPress) != 0 &&
               e.state.press == static_cast<uint32_t>(WPAD_BUTTON_LEFT);
    }));

    // The good dancer thumbs C for a press's length on each beat from beat 1 up to
    // the combo's trigger at beat 40, the sloppy one never.
    const auto pressesOfC = [](const std::string& text) {
        host::input::Script parsed;
        host::input::ParseError failure;
        EXPECT_TRUE(host::input::ParseScript(text, &parsed, &failure)) << failure.message;
        std::vector<OSTime> presses;
        for (const auto& e : parsed.events) {
            if ((e.state.set & host::input::kFieldPress) != 0 &&
                (e.state.press & static_cast<uint32_t>(WPAD_BUTTON_C)) != 0) {
                presses.push_back(e.time);
            }
        }
        return presses;
    };
    std::vector<OSTime> expectedPresses;
    for (int beat = 1; beat < 40; ++beat) {
        expectedPresses.push_back(inputgen::Milliseconds(15668 + beat * kBeatMs));
    }
    EXPECT_EQ(pressesOfC(good1), expectedPresses);
    EXPECT_TRUE(pressesOfC(sloppy).empty());
    const OSTime released = inputgen::Milliseconds(15668 + kBeatMs + playergen::kFlourishPressMs);
    EXPECT_TRUE(std::any_of(script.events.begin(), script.events.end(), [&](const auto& e) {
        return e.time == released && (e.state.set & host::input::kFieldRelease) != 0 &&
               (e.state.release & static_cast<uint32_t>(WPAD_BUTTON_C)) != 0;
    })) << "C is let go a press's length after the first press";

    // A session still pressing buttons when the music starts is refused.
    EXPECT_FALSE(playergen::WriteSession(session + "20 0 state buttons=B\n", PlanFor(false), 15668,
                                         &good2, &error));
    EXPECT_NE(error.find("line 5"), std::string::npos) << error;
    EXPECT_FALSE(playergen::WriteSession("0 0 wobble\n", PlanFor(false), 15668, &good2, &error));
}

// The game reads the remote once a retrace and takes the buttons of the
// newest sample (200 a second) only. Whatever the music's start is against
// the retraces, every written press of C is seen by some read, and seen as
// one press.
TEST_F(PlayerGenTest, EveryFlourishPressIsSeenByTheReadsOnceARetrace) {
    const Plan plan = PlanFor(false);
    const size_t written = Of(plan, Action::eKind::kFlourish).size();
    ASSERT_GT(written, 0u);
    const uint32_t c = WPAD_BUTTON_C;
    // Starts a millisecond apart across 50 ms, three retraces, in which the
    // samples (every 5 ms) and the retraces come back into step.
    for (int32_t offset = 0; offset < 50; ++offset) {
        const int64_t musicStartMs = 12000 + offset;
        inputgen::ScriptWriter writer;
        playergen::WritePlan(plan, musicStartMs, writer);
        host::input::Script script;
        host::input::ParseError failure;
        ASSERT_TRUE(host::input::ParseScript(writer.Text(), &script, &failure)) << failure.message;
        ASSERT_FALSE(script.events.empty());
        const OSTime end = script.events.back().time + host::input::kTicksPerFrame;
        uint32_t held = 0;
        bool wasDown = false;
        size_t seen = 0;
        size_t next = 0;
        for (OSTime read = 0; read <= end; read += host::input::kTicksPerFrame) {
            const OSTime sample =
                read / host::input::kTicksPerSample * host::input::kTicksPerSample;
            for (; next < script.events.size() && script.events[next].time <= sample; ++next) {
                const host::input::StateChange& change = script.events[next].state;
                if ((change.set & host::input::kFieldButtons) != 0) {
                    held = change.buttons;
                }
                if ((change.set & host::input::kFieldPress) != 0) {
                    held |= change.press;
                }
                if ((change.set & host::input::kFieldRelease) != 0) {
                    held &= ~change.release;
                }
            }
            const bool down = (held & c) != 0;
            seen += down && !wasDown ? 1 : 0;
            wasDown = down;
        }
        EXPECT_EQ(seen, written) << "music start " << musicStartMs << " ms";
    }
}

TEST_F(PlayerGenTest, TheSecondDancerDancesItsOwnPartOnItsOwnRemote) {
    // Two dancers: the first steps left at beat 8, the second right at 12.
    const std::unique_ptr<MoveTimeline> second = Load(
        "style 0\nstart 2 2\nstart 3 2\n0 groovy 0\n8 groovy 1\n8 step left\n"
        "section 1\n0 groovy 2\n12 groovy 3\n12 step right\n",
        kDancerSecond);
    ASSERT_NE(second, nullptr);
    PlanOptions options;
    options.firstSeed = playergen::kGoodFirstSeed;
    options.dancer = kDancerSecond;
    const Plan plan = playergen::PlanDance(*second, mBeats, mRecipe, options);
    const std::vector<Action> steps = Of(plan, Action::eKind::kStep);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].startMs, 12 * kBeatMs);
    EXPECT_EQ(steps[0].label, static_cast<int32_t>(kMoveRight));

    // The first dancer's script (remote 0) runs past the music's start; the
    // second's joins it on remote 1, in time order.
    const std::string session =
        "0 0 connect\n0 1 connect\n2.0 1 state buttons=A\n"
        "2.2 1 state buttons=none\n";
    std::string first, both, error;
    ASSERT_TRUE(playergen::WriteSession(session, PlanFor(false), 15668, &first, &error)) << error;
    ASSERT_TRUE(playergen::WriteSession(first, plan, 15668, &both, &error, 1)) << error;
    host::input::Script script;
    host::input::ParseError parseError;
    ASSERT_TRUE(host::input::ParseScript(both, &script, &parseError)) << parseError.message;
    int connects = 0;
    for (const auto& e : script.events) {
        if (e.command == host::input::ScriptCommand::Connect) {
            ++connects;
            EXPECT_EQ(e.value, WPAD_DEVICE_NUNCHUK) << "each dancer holds a nunchuk";
        }
    }
    EXPECT_EQ(connects, 2);
    const auto pressesOn = [&](int channel, uint32_t button) {
        std::vector<OSTime> presses;
        for (const auto& e : script.events) {
            if (e.channel == channel && (e.state.set & host::input::kFieldPress) != 0 &&
                (e.state.press & button) != 0) {
                presses.push_back(e.time);
            }
        }
        return presses;
    };
    EXPECT_EQ(pressesOn(0, WPAD_BUTTON_LEFT),
              std::vector<OSTime>{inputgen::Milliseconds(15668 + 8 * kBeatMs)});
    EXPECT_EQ(pressesOn(1, WPAD_BUTTON_RIGHT),
              std::vector<OSTime>{inputgen::Milliseconds(15668 + 12 * kBeatMs)});
    EXPECT_TRUE(pressesOn(1, WPAD_BUTTON_LEFT).empty());
    // Both dancers move from the music's start.
    for (int channel : {0, 1}) {
        EXPECT_TRUE(std::any_of(script.events.begin(), script.events.end(), [&](const auto& e) {
            return e.channel == channel && e.time == inputgen::Milliseconds(15668) &&
                   (e.state.set & host::input::kFieldNunchukAcc) != 0;
        })) << channel;
    }

    // Its own remote's lines may not run past the music's start.
    EXPECT_FALSE(playergen::WriteSession(first, plan, 15668, &both, &error, 0));
    EXPECT_NE(error.find("comes after the music starts"), std::string::npos) << error;
}

// The tutorial's plan re-timed from a run's stage lines: the lines that
// follow the plan's order move the plan on from where the game started each
// stage; the first line out of order ends the re-timing; a stage a beat
// ended counts its beats from that beat.
TEST_F(PlayerGenTest, TutorialPlanIsRetimedFromARunsStageLines) {
    using playergen::TutorialStageTime;
    gesturegen::Recipe hiphop;
    std::string reason;
    ASSERT_TRUE(gesturegen::LoadRecipe(ENCORE_CONTENT_DIR "/svm/hiphop.txt", &hiphop, &reason))
        << reason;
    const cConstantTempoBeats song(kBpm, 400);
    SetSongBeats(&song);
    const playergen::TutorialPlan plan = playergen::PlanTutorial(song, hiphop);
    EXPECT_TRUE(plan.plan.skipped.empty());
    EXPECT_EQ(plan.retimed, 0u);
    // Stages 0-19, stage 8 with its help and second try.
    ASSERT_EQ(plan.stages.size(), 22u);
    size_t swing = 0;  // the line of the Swing test
    while (swing < plan.stages.size() && plan.stages[swing].stage != 9) {
        ++swing;
    }
    ASSERT_LT(swing + 1, plan.stages.size());

    // A run in which the Point test (the line after the Swing's) came a beat
    // late, stopped there.
    std::vector<TutorialStageTime> observed(plan.stages.begin(), plan.stages.begin() + swing + 2);
    observed.back().startMs += kBeatMs;
    const playergen::TutorialPlan late = playergen::PlanTutorial(song, hiphop, {}, observed);
    EXPECT_EQ(late.retimed, observed.size());
    ASSERT_EQ(late.stages.size(), plan.stages.size());
    for (size_t i = 0; i < plan.stages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(late.stages[i].stage, plan.stages[i].stage);
        EXPECT_EQ(late.stages[i].startMs, plan.stages[i].startMs + (i > swing ? kBeatMs : 0));
    }
    EXPECT_EQ(late.endMs, plan.endMs + kBeatMs);
    // Everything the player does before the Swing test is as it was; the
    // Swing is danced on until the late Point test starts.
    const int32_t swingStart = plan.stages[swing].startMs;
    auto before = [&](const playergen::TutorialPlan& p) {
        std::vector<std::pair<int32_t, int32_t>> actions;
        for (const Action& a : p.plan.actions) {
            if (a.startMs <= swingStart) {
                actions.emplace_back(a.startMs, a.endMs);
            }
        }
        return actions;
    };
    EXPECT_EQ(before(late), before(plan));
    const int32_t swingLabel = playergen::LabelOfGroovy(hiphop, 26, kDanceStyleHipHop);
    ASSERT_GE(swingLabel, 0);
    bool danced = false;
    for (const Action& a : late.plan.actions) {
        if (a.kind == Action::eKind::kGroovy && a.label == swingLabel) {
            danced = true;
            EXPECT_EQ(a.endMs, late.stages[swing + 1].startMs);
        }
    }
    EXPECT_TRUE(danced);

    // A line the plan does not expect there (the run went elsewhere) ends
    // the re-timing: what follows keeps the plan's own times.
    std::vector<TutorialStageTime> elsewhere = observed;
    elsewhere.back().phase = 1;
    const playergen::TutorialPlan stopped = playergen::PlanTutorial(song, hiphop, {}, elsewhere);
    EXPECT_EQ(stopped.retimed, swing + 1);
    EXPECT_EQ(stopped.stages.back().startMs, plan.stages.back().startMs);

    // The same late Point test seen in the frame that delivered its beat,
    // a few ms before the beat: the plan goes on from the beat, as above.
    std::vector<TutorialStageTime> early = observed;
    early.back().startMs -= 8;
    const playergen::TutorialPlan frame = playergen::PlanTutorial(song, hiphop, {}, early);
    EXPECT_EQ(frame.stages[swing + 1].startMs, early.back().startMs);
    EXPECT_EQ(frame.stages[swing + 2].startMs, late.stages[swing + 2].startMs);
    EXPECT_EQ(frame.endMs, late.endMs);
    SetSongBeats(&mBeats);
}

TEST(PlayerGenMilestonesTest, MusicStartOfTheSong) {
    const std::string log =
        "1200 module cFrontEnd\n9500 module cGame\n15668 music start 30\n"
        "63000 music end 30\n70000 music start 7\n";
    struct Case {
        int song;
        bool found;
        int64_t ms;
    };
    for (const Case& c : {Case{30, true, 15668}, Case{7, true, 70000}, Case{3, false, 0}}) {
        int64_t ms = 0;
        EXPECT_EQ(playergen::FindMusicStart(log, c.song, &ms), c.found) << c.song;
        if (c.found) {
            EXPECT_EQ(ms, c.ms);
        }
    }
    int64_t ms = 0;
    EXPECT_FALSE(playergen::FindMusicStart("15668 music start 300\nx music start 30\n", 30, &ms));
}

TEST(PlayerGenCommandTest, RefusesWhatItCannotUse) {
    const std::vector<std::string> full = {"--disc",       "/nonexistent/disc",
                                           "--choreo",     "030_1_5_00",
                                           "--recipe",     ENCORE_CONTENT_DIR "/svm/pop.txt",
                                           "--session",    ENCORE_CONTENT_DIR "/sessions/trial.txt",
                                           "--milestones", "/nonexistent/log",
                                           "--out",        "/nonexistent/out.txt"};
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    std::vector<std::string> noOut(full.begin(), full.end() - 2);
    std::vector<std::string> badName = full;
    badName[3] = "trial";
    std::vector<std::string> unknown = full;
    unknown.push_back("--fast");
    std::vector<std::string> remote4 = full;
    remote4.insert(remote4.end(), {"--remote", "4"});
    std::vector<std::string> dancerWord = full;
    dancerWord.insert(dancerWord.end(), {"--dancer", "one"});
    std::vector<std::string> observedDance = full;
    observedDance.insert(observedDance.end(), {"--observed", "/nonexistent/log"});
    std::vector<std::string> noSecondDancer = full;
    noSecondDancer.insert(noSecondDancer.end(), {"--dancer", "1", "--remote", "1"});
    const Case cases[] = {
        {noOut, 2, "usage"},
        {unknown, 2, "usage"},
        {badName, 2, "SSS_P_L_II"},
        {remote4, 2, "usage"},
        {dancerWord, 2, "usage"},
        {observedDance, 2, "usage"},
        {noSecondDancer, 2, "has no dancer 1"},
        {full, 1, "no record 030_1_5_00.bct"},
    };
    for (const Case& c : cases) {
        const support::CommandResult result =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return playergen::RunPlayerGenCommand(c.arguments, out, err);
            });
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST(PlayerGenCommandTest, RefusesASavedChoreographyItCannotRead) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "playergen-chor";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A choreography file as a new save writes it: every slot free.
    std::vector<uint8_t> empty(SaveFileImage::kChoreoFileSize);
    ChoreoManager::WriteEmptyUserIndex(empty.data());
    const std::string emptyFile = (folder / "chor.bco").string();
    ASSERT_TRUE(host::WriteHostFile(emptyFile, empty));
    const std::string shortFile = (folder / "short.bco").string();
    ASSERT_TRUE(host::WriteHostFile(shortFile, std::vector<uint8_t>(100, 0)));

    const auto saved = [](const std::string& file, std::vector<std::string> identity) {
        std::vector<std::string> arguments = {
            "--disc",       "/nonexistent/disc",
            "--chor",       file,
            "--recipe",     ENCORE_CONTENT_DIR "/svm/pop.txt",
            "--session",    ENCORE_CONTENT_DIR "/sessions/trial.txt",
            "--milestones", "/nonexistent/log",
            "--out",        "/nonexistent/out.txt"};
        arguments.insert(arguments.end(), identity.begin(), identity.end());
        return arguments;
    };
    const std::vector<std::string> slot0 = {"--song", "30", "--players", "1", "--slot", "0"};
    std::vector<std::string> both = saved(emptyFile, slot0);
    both.insert(both.end(), {"--choreo", "030_1_5_00"});
    std::vector<std::string> identityAlone = saved(emptyFile, slot0);
    identityAlone.erase(identityAlone.begin() + 2, identityAlone.begin() + 4);
    identityAlone.insert(identityAlone.end(), {"--choreo", "030_1_5_00"});
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no slot", saved(emptyFile, {"--song", "30", "--players", "1"}), 2, "usage"},
        {"slot 10", saved(emptyFile, {"--song", "30", "--players", "1", "--slot", "10"}), 2,
         "usage"},
        {"three players", saved(emptyFile, {"--song", "30", "--players", "3", "--slot", "0"}), 2,
         "usage"},
        {"song 72", saved(emptyFile, {"--song", "72", "--players", "1", "--slot", "0"}), 2,
         "usage"},
        {"a saved and a prebuilt one", both, 2, "usage"},
        {"a prebuilt one with a slot", identityAlone, 2, "usage"},
        {"no file", saved((folder / "none.bco").string(), slot0), 1, "none.bco"},
        {"a short file", saved(shortFile, slot0), 1, "not a choreography file (100 bytes"},
        {"a free slot", saved(emptyFile, slot0), 1,
         "no saved choreography of song 30 for 1 player in slot 0"},
        {"the second dancer of a one-player one",
         saved(emptyFile, {"--song", "30", "--players", "1", "--slot", "0", "--dancer", "1"}), 2,
         "has no dancer 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const support::CommandResult result =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return playergen::RunPlayerGenCommand(c.arguments, out, err);
            });
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    fs::remove_all(folder);
}

}  // namespace
