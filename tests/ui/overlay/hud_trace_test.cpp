// The head-up display's calls through the overlay's root movie, without the
// game: "vex run" of "mainoverlay" (assembled from its source) with the
// HUD's call list gives a trace of every call, its answer, the movie's own
// trace of what it was asked and the drawing that follows, compared line by
// line with a committed golden trace (ENCORE_UPDATE_GOLDEN=1 rewrites it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

}  // namespace
