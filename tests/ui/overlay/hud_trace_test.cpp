// The head-up display's calls through the overlay's root movie, without the
// game: "vex run" of "mainoverlay" (assembled from its source) with the
// HUD's call list gives a trace of every call, its answer, the movie's own
// trace of what it was asked and the drawing that follows, compared line by
// line with a committed golden trace (ENCORE_UPDATE_GOLDEN=1 rewrites it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/command_capture.h"
#include "support/golden_text.h"
#include "vex_commands.h"
#include "vex_run.h"

namespace {

namespace fs = std::filesystem;

// The calls of the committed list, comments and blank lines left out.
std::vector<std::string> CallList() {
    std::ifstream in(fs::path(OVERLAY_TESTS_DIR) / "hud_calls.txt");
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            calls.push_back(line);
        }
    }
    return calls;
}

class HudTrace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = fs::temp_directory_path() / ("encore-hud-trace-" + std::to_string(::getpid()));
        fs::create_directories(sDir);
        const fs::path content(ENCORE_CONTENT_DIR);
        sAssembled = vextool::AssembleFile(
            (content / "data/fe/flash/qox/mainoverlay.vexs").string(),
            (sDir / "mainoverlay.big").string(), {(content / "ui/lib").string()}, &sWhy);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(sDir, ignored);
    }

    // "vex run" of the movie over `frames` frames with `calls`; the log.
    static std::string Run(const std::vector<std::string>& calls, int frames) {
        std::vector<std::string> arguments{(sDir / "mainoverlay.big").string(), "--frames",
                                           std::to_string(frames)};
        for (const std::string& call : calls) {
            arguments.push_back("--call");
            arguments.push_back(call);
        }
        const support::CommandResult run =
            support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
                return vextool::RunVexRun(arguments, out, err);
            });
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    }

    static inline fs::path sDir;
    static inline bool sAssembled = false;
    static inline std::string sWhy;
};

// Every call line of a log: "call NAME -> FOUND "ANSWER"".
std::vector<std::string> CallLines(const std::string& log) {
    std::vector<std::string> calls;
    for (const std::string& line : support::TextLines(log)) {
        if (line.rfind("call ", 0) == 0) {
            calls.push_back(line);
        }
    }
    return calls;
}

TEST_F(HudTrace, CallListMatchesTheGoldenTrace) {
    ASSERT_TRUE(sAssembled) << sWhy;
    const std::vector<std::string> calls = CallList();
    ASSERT_FALSE(calls.empty());
    const std::string log = Run(calls, 9);

    // Each call found its function: the movie answers everything the HUD
    // asks, and its set-up answers "true" at once.
    const std::vector<std::string> answered = CallLines(log);
    ASSERT_EQ(answered.size(), calls.size()) << log;
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_NE(answered[i].find(" -> 1 "), std::string::npos) << calls[i];
    }
    EXPECT_EQ(answered[0], "call initHUD -> 1 \"true\"");
    EXPECT_EQ(answered[1], "call isLoaded -> 1 \"true\"");

    support::ExpectGoldenText(fs::path(OVERLAY_GOLDEN_DIR) / "mainoverlay_hud_trace.txt", log);
}

// Every element clip the HUD can address, both players' numbered ones
// included, takes "display" and "hide" and traces its own name.
TEST_F(HudTrace, EveryElementClipAnswersDisplayAndHide) {
    ASSERT_TRUE(sAssembled) << sWhy;
    const char* const clips[] = {
        "SafeZone",         "LowBattery0",       "LowBattery1",       "EndCountDown",
        "RezivIdude0",      "CutSceneText",      "IntroCSLogo",       "PracticeHelpBar0",
        "PracticeHelpBar1", "CrowdMeter",        "AuditionOverlay0",  "WiiButton0",
        "mcAvatar0",        "mcAvatar1",         "Karaoke",           "CurrentMoveIcon0",
        "CurrentMoveIcon1", "UpcomingMoveIcon0", "UpcomingMoveIcon1", "SpecialMoveIcon0",
        "SpecialMoveIcon1",
    };
    std::vector<std::string> calls;
    for (const char* clip : clips) {
        for (const char* function : {"display", "hide"}) {
            calls.push_back(std::string("ROZEVE.elements.") + clip + "." + function + "()@1");
        }
    }
    const std::string log = Run(calls, 2);
    const std::vector<std::string> lines = support::TextLines(log);
    for (const char* clip : clips) {
        for (const char* function : {"display", "hide"}) {
            const std::string traced = std::string("VexTrace: ") + clip + "." + function + "()";
            EXPECT_NE(std::find(lines.begin(), lines.end(), traced), lines.end()) << traced;
        }
    }
    for (const std::string& line : CallLines(log)) {
        EXPECT_NE(line.find(" -> 1 "), std::string::npos) << line;
    }
    // A clip the movie does not have finds nothing, so the checks above
    // could fail.
    const std::vector<std::string> missing =
        CallLines(Run({"ROZEVE.elements.NoSuchElement.display()@1"}, 2));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], "call display -> 0 \"\"");
}

// The texts a log's drawing allocates, in order: what the player can read.
std::vector<std::string> DrawnTexts(const std::string& log) {
    std::vector<std::string> texts;
    for (const std::string& line : support::TextLines(log)) {
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.rfind("AllocateString ", 0) == 0 && open != close) {
            texts.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    return texts;
}

// No element shows the arguments it was called with: over the whole call
// list the only texts drawn are the count-down's times, the cut scene's
// line and the name on the intro's logo (the tutorial's line is localised
// by the game's natives, absent here). A time the game writes without
// minutes is shown with them.
TEST_F(HudTrace, OnlyTimesTheCutSceneLineAndTheLogoAreDrawnAsText) {
    ASSERT_TRUE(sAssembled) << sWhy;
    EXPECT_EQ(DrawnTexts(Run(CallList(), 9)),
              (std::vector<std::string>{"0:05", "0:00", "Hello, stage", "Encore"}));
    const struct {
        const char* written;
        const char* shown;
    } times[] = {{":24", "0:24"}, {":00", "0:00"}, {"1:05", "1:05"}, {"12:30", "12:30"}};
    for (const auto& time : times) {
        const std::vector<std::string> calls{
            "ROZEVE.elements.EndCountDown.display()@1",
            std::string("ROZEVE.elements.EndCountDown.update(") + time.written + ",0)@1"};
        EXPECT_EQ(DrawnTexts(Run(calls, 2)), std::vector<std::string>{time.shown}) << time.written;
    }
}

// The picture a move icon shows for each move-type name the dance HUD and
// the practice send, and the picture of each of the tutorial's icon codes:
// the movie's own look-ups, asked through a call at level 0 whose answer is
// the picture book's label. Names and codes the movie does not know get the
// plain dot, never a picture of another move.
TEST_F(HudTrace, MoveNamesAndTutorialCodesPickTheirPictures) {
    ASSERT_TRUE(sAssembled) << sWhy;
    struct Case {
        const char* call;
        const char* label;
    };
    const Case cases[] = {
        {"gblMovePicture(Groovy27)", "groovy"},
        {"gblMovePicture(Groovy0)", "groovy"},
        {"gblMovePicture(GroovyEditor)", "groovyedit"},
        {"gblMovePicture(Displace0)", "left"},
        {"gblMovePicture(Displace1b)", "right"},
        {"gblMovePicture(Displace2)", "forward"},
        {"gblMovePicture(Displace3b)", "back"},
        {"gblMovePicture(Displace5)", "other"},
        {"gblMovePicture(DisplaceEditor)", "displaceedit"},
        {"gblMovePicture(Seq1)", "seq1"},
        {"gblMovePicture(Seq2)", "seq2"},
        {"gblMovePicture(Seq3)", "seq3"},
        {"gblMovePicture(Seq7)", "other"},
        {"gblMovePicture(Flourish)", "flourish"},
        {"gblMovePicture(BuildUp)", "buildup"},
        {"gblMovePicture(Sabotage)", "other"},
        {"gblMovePicture()", "other"},
        {"gblTutorPicture(0)", "none"},
        {"gblTutorPicture(1)", "roller"},
        {"gblTutorPicture(2)", "crisscross"},
        {"gblTutorPicture(3)", "swing"},
        {"gblTutorPicture(4)", "point"},
        {"gblTutorPicture(9)", "spin"},
        {"gblTutorPicture(10)", "buildup"},
        {"gblTutorPicture(17)", "spotlight"},
        {"gblTutorPicture(5)", "other"},
    };
    std::vector<std::string> calls;
    for (const Case& c : cases) {
        calls.push_back(std::string(c.call) + "@1");
    }
    const std::vector<std::string> answered = CallLines(Run(calls, 2));
    ASSERT_EQ(answered.size(), std::size(cases));
    for (size_t i = 0; i < answered.size(); ++i) {
        const std::string function(cases[i].call, std::strchr(cases[i].call, '('));
        EXPECT_EQ(answered[i], "call " + function + " -> 1 \"" + cases[i].label + "\"")
            << cases[i].call;
    }
}

}  // namespace
