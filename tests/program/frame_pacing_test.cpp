// The frame-pacing lines of a run on the wall clock: frame times between
// retraces, the late ones, the median and the 99th percentile, for the whole
// run and for each section of the game its milestones mark.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program/frame_pacing.h"

namespace {

// Lateness begins above one and a half periods, so this value puts the limit at 24 ms: a frame of
// 24 ms is on time and one of 25 ms is late. The expected late counts and the "over 24.0 ms" text
// all depend on it.
constexpr int64_t kPeriod = 16'000'000;  // 16 ms, to keep the figures round

// One run given as its frame times, with the figures the summary must report. The intervals may
// come in any order, since the median and the percentile go by size: {24, 25, 16} has the median
// 24.
struct PacingCase {
    const char* name;
    std::vector<int64_t> intervalsMs;  // between consecutive retraces
    uint64_t late;
    double medianMs;
    double percentile99Ms;
};

// Both figures are real frame times picked by rank, never averages of two. The rank is the share
// of the count rounded up: with 100 frames the 99th percentile is the 99th smallest, so a single
// slow frame stays out of it, while with 200 it is the 198th, the first of three slow ones. The
// median of 10, 20, 30 and 40 is the second, 20, not 25.
TEST(FramePacing, SummarisesTheFrameTimes) {
    std::vector<int64_t> ninetyNineOnTimeOneSlow(99, 16);
    ninetyNineOnTimeOneSlow.push_back(50);
    std::vector<int64_t> twoHundredWithThreeSlow(197, 16);
    twoHundredWithThreeSlow.insert(twoHundredWithThreeSlow.end(), {40, 48, 64});
    const PacingCase cases[] = {
        {"no frame time yet", {}, 0, 0, 0},
        {"every frame on time", {16, 16, 16, 16}, 0, 16, 16},
        // Exactly one and a half periods is still in time; a little more is late.
        {"late starts past one and a half periods", {24, 25, 16}, 1, 24, 25},
        {"one slow frame in a hundred is the 100th percentile, not the 99th",
         ninetyNineOnTimeOneSlow, 1, 16, 16},
        {"three slow frames in two hundred reach the 99th percentile", twoHundredWithThreeSlow, 3,
         16, 40},
        {"an even count takes the lower middle", {10, 20, 30, 40}, 2, 20, 40},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        program::FramePacing pacing(kPeriod);
        int64_t now = 1'000'000'000;  // any origin
        // The first retrace only opens the first frame, so n intervals take n + 1 retraces. With
        // no intervals at all this call still happens, and the summary must stay at zero frames
        // and zero figures.
        pacing.Retrace(now);
        for (int64_t ms : c.intervalsMs) {
            now += ms * 1'000'000;
            pacing.Retrace(now);
        }
        const program::FramePacing::Summary s = pacing.Summarise();
        EXPECT_EQ(s.frames, c.intervalsMs.size());
        EXPECT_EQ(s.late, c.late);
        EXPECT_DOUBLE_EQ(s.medianMs, c.medianMs);
        EXPECT_DOUBLE_EQ(s.percentile99Ms, c.percentile99Ms);
    }
}

TEST(FramePacing, LineGivesEveryFigure) {
    program::FramePacing pacing(kPeriod);
    // Four retraces make three frames of 16, 16 and 50 ms. The first time is 0 on purpose: it has
    // to count as a real retrace, otherwise only two frames would be reported.
    const int64_t times[] = {0, 16'000'000, 32'000'000, 82'000'000};
    for (int64_t t : times) {
        pacing.Retrace(t);
    }
    EXPECT_EQ(pacing.Line(),
              "frame pacing: 3 frames presented, 1 late (over 24.0 ms), median 16.0 ms, 99th "
              "percentile 50.0 ms");
}

// One step of a run: a module switch, an event state, or frames of the
// given lengths (in ms) ending at the retraces after the step.
struct Step {
    enum Kind { Module, Event, Frames } kind;
    std::string name;  // the module, or the event's kind
    // Stays 0 and unread for the other kinds of step. In the cases below, state 1 is still set-up,
    // 2 to 5 count as the round itself, and 6 ends the round.
    int32_t state = 0;
    std::vector<int64_t> framesMs;
};

Step Module(const char* name) {
    return {Step::Module, name, 0, {}};
}
Step Event(const char* kind, int32_t state) {
    return {Step::Event, kind, state, {}};
}
Step Frames(std::vector<int64_t> ms) {
    return {Step::Frames, "", 0, std::move(ms)};
}

// The expected figures of one section. The position in the list matters too, because the test
// compares by index: sections come in the order of their first frames, and one that is returned to
// keeps its first place.
struct SectionExpected {
    std::string name;
    uint64_t frames;
    uint64_t late;
};

struct SectionCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<SectionExpected> sections;
};

// Feeds a script of steps to a fresh pacing object and hands it back for its figures to be read.
// Only Frames steps move the clock, so a module switch or event takes no time and applies to the
// frames that end after it.
program::FramePacing Play(const std::vector<Step>& steps) {
    program::FramePacing pacing(kPeriod);
    int64_t now = 5'000'000'000;
    // Opens the first frame before any step runs, so that the first length in a script already
    // gives a frame. Without it that length would be lost and every expected count would be one
    // short.
    pacing.Retrace(now);
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Module:
                pacing.ModuleSwitch(step.name);
                break;
            case Step::Event:
                pacing.EventState(step.name, step.state);
                break;
            case Step::Frames:
                for (int64_t ms : step.framesMs) {
                    now += ms * 1'000'000;
                    pacing.Retrace(now);
                }
                break;
        }
    }
    return pacing;
}

// Each frame goes to the section in force at the retrace that ends it. Load screens are numbered
// and listed one by one, while returns to the front end add to a single entry. Rounds are numbered
// through the whole run, across in-game modules and kinds of event. A section without frames is
// not listed, which is why the scripts that begin with a module switch expect no start-up entry.
TEST(FramePacing, FramesCountInTheSectionTheMilestonesMark) {
    // In the trial, dance round 1 gets one frame in state 2, three in state 3 and one each in
    // states 4 and 5: six, with the 50 ms one late. Its set-up has two frames, one of them from
    // before the event was known, so the section takes the event's name afterwards; with no event
    // at all it stays "round 1 set-up and end". The front end has three frames on the first visit
    // and the 60 ms one on the second, hence four with one late.
    const SectionCase cases[] = {
        {"the trial: load screens, the front end twice, two rounds in two in-game modules",
         {Frames({16, 16}),
          Module("cInitLoadScreen"),
          Frames({16, 40}),
          Module("cFEModule"),
          Frames({16, 16, 16}),
          Module("cGameLoadScreen"),
          Frames({30, 16}),
          Module("cGame"),
          Frames({16}),
          Event("dance", 1),
          Frames({16}),
          Event("dance", 2),
          Frames({16}),
          Event("dance", 3),
          Frames({16, 50, 16}),
          Event("dance", 4),
          Frames({16}),
          Event("dance", 5),
          Frames({16}),
          Module("cGameLoadScreen"),
          Frames({16}),
          Module("cGame"),
          Event("karaoke", 1),
          Frames({16, 16}),
          Event("karaoke", 2),
          Event("karaoke", 3),
          Frames({16}),
          Event("karaoke", 4),
          Event("karaoke", 5),
          Frames({26}),
          Module("cFELoadScreen"),
          Frames({16}),
          Module("cFEModule"),
          Frames({60})},
         {{"start-up", 2, 0},
          {"load screen 1 (cInitLoadScreen)", 2, 1},
          {"front end", 4, 1},
          {"load screen 2 (cGameLoadScreen)", 2, 1},
          {"dance round 1 set-up and end", 2, 0},
          {"dance round 1", 6, 1},
          {"load screen 3 (cGameLoadScreen)", 1, 0},
          {"karaoke round 2 set-up and end", 2, 0},
          {"karaoke round 2", 2, 1},
          {"load screen 4 (cFELoadScreen)", 1, 0}}},
        // The editor's end screen starts a dance of what was recorded in
        // the same in-game module: the second event is a round of its own,
        // its waiting frames its own set-up.
        {"two events in one in-game module",
         {Module("cGame"), Event("edition", 1), Frames({16}), Event("edition", 2),
          Event("edition", 3), Frames({16, 16}), Event("edition", 5), Frames({16}),
          Event("dance", 1), Frames({30}), Event("dance", 2), Frames({16}), Event("dance", 4),
          Frames({16})},
         {{"edition round 1 set-up and end", 1, 0},
          {"edition round 1", 3, 0},
          {"dance round 2 set-up and end", 1, 1},
          {"dance round 2", 2, 0}}},
        {"an event that has left ends its round; the module's last frames are its end",
         {Module("cGame"), Event("dance", 1), Frames({16}), Event("dance", 2), Frames({16}),
          Event("dance", 6), Frames({40, 16})},
         {{"dance round 1 set-up and end", 3, 1}, {"dance round 1", 1, 0}}},
        {"a state going back is the next round, with no set-up frames between",
         {Module("cGame"), Event("dance", 1), Event("dance", 2), Event("dance", 3), Frames({16}),
          Event("dance", 2), Frames({16, 16})},
         {{"dance round 1", 1, 0}, {"dance round 2", 2, 0}}},
        {"another kind of event in the middle of a round is the next round",
         {Module("cGame"), Event("dance", 3), Frames({16}), Event("karaoke", 3), Frames({16})},
         {{"dance round 1", 1, 0}, {"karaoke round 2", 1, 0}}},
        {"an in-game module left before any event",
         {Module("cGame"), Frames({16, 16})},
         {{"round 1 set-up and end", 2, 0}}},
        {"event states outside the in-game module change nothing",
         {Module("cFEModule"), Event("dance", 3), Frames({16}), Module("cOverlayModule"),
          Frames({16}), Module("cFEModule"), Frames({16})},
         {{"front end", 2, 0}, {"module cOverlayModule", 1, 0}}},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const program::FramePacing pacing = Play(c.steps);
        const std::vector<program::FramePacing::SectionSummary> sections =
            pacing.SummariseSections();
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same i and would read past the end of the shorter one.
        ASSERT_EQ(sections.size(), c.sections.size());
        uint64_t frames = 0;
        uint64_t late = 0;
        for (size_t i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i].name, c.sections[i].name) << i;
            EXPECT_EQ(sections[i].summary.frames, c.sections[i].frames) << c.sections[i].name;
            EXPECT_EQ(sections[i].summary.late, c.sections[i].late) << c.sections[i].name;
            frames += sections[i].summary.frames;
            late += sections[i].summary.late;
        }
        // Every frame is in one section.
        EXPECT_EQ(pacing.Summarise().frames, frames);
        // The late count must add up in the same way, so a section has to judge lateness by the
        // same limit as the whole run.
        EXPECT_EQ(pacing.Summarise().late, late);
    }
}

// A section's line leaves out the limit, which only the closing line for the whole run gives. The
// run's figures are taken over all seven frames together, not from the sections' figures: sorted
// they are five of 16, then 20 and 48, so the median is the fourth, 16, and the 99th percentile
// the seventh, 48.
TEST(FramePacing, EachSectionHasItsOwnFiguresThenTheWholeRunsLine) {
    const program::FramePacing pacing =
        Play({Module("cFEModule"), Frames({16, 16, 16, 20}), Module("cGame"), Event("dance", 3),
              Frames({16, 16, 48})});
    const std::vector<std::string> expected = {
        "frame pacing: front end: 4 frames, 0 late, median 16.0 ms, 99th percentile 20.0 ms",
        "frame pacing: dance round 1: 3 frames, 1 late, median 16.0 ms, 99th percentile 48.0 ms",
        "frame pacing: 7 frames presented, 1 late (over 24.0 ms), median 16.0 ms, 99th "
        "percentile 48.0 ms",
    };
    EXPECT_EQ(pacing.Lines(), expected);
}

// The answers about the last frame can be read after each retrace, while the run is still going.
// Before any frame has ended the answer is "not late", even after the first retrace.
TEST(FramePacing, TheLastFrameSaysWhetherItWasLateAndWhere) {
    program::FramePacing pacing(kPeriod);
    EXPECT_FALSE(pacing.LastLate());
    pacing.ModuleSwitch("cGame");
    pacing.EventState("karaoke", 3);
    pacing.Retrace(0);
    EXPECT_FALSE(pacing.LastLate());  // no frame ended yet
    pacing.Retrace(30'000'000);
    EXPECT_TRUE(pacing.LastLate());
    EXPECT_EQ(pacing.LastIntervalNs(), 30'000'000);
    EXPECT_EQ(pacing.CurrentSection(), "karaoke round 1");
    pacing.EventState("karaoke", 6);
    // The interval counts from the previous retrace: 46 - 30 = 16 ms, on time. One late frame must
    // not leave the next marked late.
    pacing.Retrace(46'000'000);
    EXPECT_FALSE(pacing.LastLate());
    EXPECT_EQ(pacing.CurrentSection(), "karaoke round 1 set-up and end");
}

struct SplitCase {
    const char* name;
    int64_t wallMs;
    // Positional: command runs, raster waits, audio, present (printed as "host"), idle, then the
    // two parts of the idle's lateness. Cases that give five values expect those last two to print
    // as 0.0.
    program::FrameSplit split;  // in ms here, scaled below
    const char* line;
};

// The game's share is not measured but is what remains of the wall time. In the first case the
// stream is 10 - 4 = 6, and the game 40 - 6 - 4 - 2 - 3 - 1 = 24. Both differences stop at zero:
// runs of 3 with waits of 5 leave the stream 0, and parts of 20 + 4 + 8 in a frame of 26 leave the
// game 0. The late figures lie inside the idle and are not taken off again: 28 - 6 - 21 = 1.
TEST(FramePacing, ALateFramesLineSplitsItsWallTime) {
    const SplitCase cases[] = {
        {"the raster waits come out of the command runs; the game has the rest",
         40,
         {10, 4, 2, 3, 1},
         "120 dance round 1: 40.0 ms: game 24.0, gx stream 6.0, raster waits 4.0, audio 2.0, "
         "host 3.0, idle 1.0 (late 0.0 asleep, 0.0 awake)"},
        {"waits for the raster threads outside any command run leave the stream nothing",
         30,
         {3, 5, 0, 0, 0},
         "120 dance round 1: 30.0 ms: game 25.0, gx stream 0.0, raster waits 5.0, audio 0.0, "
         "host 0.0, idle 0.0 (late 0.0 asleep, 0.0 awake)"},
        {"parts counted twice never leave the game below nothing",
         26,
         {20, 0, 4, 8, 0},
         "120 dance round 1: 26.0 ms: game 0.0, gx stream 20.0, raster waits 0.0, audio 4.0, "
         "host 8.0, idle 0.0 (late 0.0 asleep, 0.0 awake)"},
        {"a light frame whose retrace wait came back late: the idle says how",
         28,
         {6, 0, 0, 0, 21, 9, 2},
         "120 dance round 1: 28.0 ms: game 1.0, gx stream 6.0, raster waits 0.0, audio 0.0, "
         "host 0.0, idle 21.0 (late 9.0 asleep, 2.0 awake)"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        program::FrameSplit ns = c.split;
        // The list holds pointers so that the scaling reaches the members of ns; a list of values
        // would scale only copies. A part left out here would stay a few nanoseconds and print as
        // 0.0.
        for (int64_t* part : {&ns.gxRuns, &ns.rasterWaits, &ns.audio, &ns.present, &ns.idle,
                              &ns.idleOverAsleep, &ns.idleOverAwake}) {
            *part *= 1'000'000;
        }
        EXPECT_EQ(program::LateFrameLine(120, "dance round 1", c.wallMs * 1'000'000, ns), c.line);
    }
}

}  // namespace
