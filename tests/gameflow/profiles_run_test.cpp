// The profiles and the dressing room from the main menu on the demo disc,
// headless, as content/sessions/profiles.txt plays them: a profile of Kit is
// made and named "JAZZ", given a face, dressed (the top's second style and a
// colour picked in the first triangle), chosen as the player's, and the first
// profile, Kit, is deleted. Each step is saved at once, so the save holds
// exactly that, and a restart on the same flash storage keeps it (the title
// makes no new first profile while one exists). The name entry, the two
// profiles and the dressing room after the colour match their goldens. Done
// in the dressing room gives the remote a short rumble: channel 0's motor
// (the host's motor log) turns on at the press and stops soon after.
//
// A shot that differs stays in the build folder (profiles-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"
#include "save_dump.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Shot;

constexpr int kDrawnBeforeShots = 120;
// The name entry with "JAZZ" (14.8 s), the two profiles (20.6 s), the
// dressing room after the colour (26.8 s).
constexpr Shot kShots[] = {
    {"profiles-name", 888}, {"profiles-two", 1236}, {"profiles-dressing", 1608}};
// The last save (Kit deleted) is written by 38 s.
constexpr int kFrames = 2340;

// The session presses A on the dressing room's Done at 27.6 s. The motor
// turns within half a second of it (the press is read at the next sample
// and the screen acts at its next frame) and, a short rumble, stops after
// a few frames but within a second.
constexpr int64_t kDonePressMs = 27'600;
constexpr int64_t kMotorOnByMs = kDonePressMs + 500;
constexpr int64_t kShortestRumbleMs = 50;
constexpr int64_t kLongestRumbleMs = 1'000;

struct MotorChange {
    int64_t ms = 0;
    int channel = 0;
    bool on = false;
};

// The lines of a --motor-log file ("MS RETRACE CHANNEL on|off"); a line of
// another form fails the test.
std::vector<MotorChange> ReadMotorLog(const fs::path& path) {
    std::vector<MotorChange> changes;
    std::istringstream lines(gameflow_test::ReadText(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MotorChange change;
        uint32_t retrace = 0;
        std::string state;
        std::string rest;
        if (!(fields >> change.ms >> retrace >> change.channel >> state) || fields >> rest ||
            (state != "on" && state != "off")) {
            ADD_FAILURE() << "malformed motor log line: " << line;
            continue;
        }
        change.on = state == "on";
        changes.push_back(change);
    }
    return changes;
}

void ExpectShortRumbleAtDone(const fs::path& log) {
    const std::vector<MotorChange> changes = ReadMotorLog(log);
    std::string shown;
    for (const MotorChange& change : changes) {
        shown += std::to_string(change.ms) + " ms: channel " + std::to_string(change.channel) +
                 (change.on ? " on\n" : " off\n");
    }
    // Nothing else in the session rumbles: one change on, one off.
    ASSERT_EQ(changes.size(), 2u) << shown;
    EXPECT_EQ(changes[0].channel, 0) << shown;
    EXPECT_TRUE(changes[0].on) << shown;
    EXPECT_GE(changes[0].ms, kDonePressMs) << shown;
    EXPECT_LT(changes[0].ms, kMotorOnByMs) << shown;
    EXPECT_EQ(changes[1].channel, 0) << shown;
    EXPECT_FALSE(changes[1].on) << shown;
    EXPECT_GE(changes[1].ms - changes[0].ms, kShortestRumbleMs) << shown;
    EXPECT_LE(changes[1].ms - changes[0].ms, kLongestRumbleMs) << shown;
}

using gameflow_test::kBootToMenuFrames;
using gameflow_test::kBootToMenuSession;

// The lines of the save dump that the session's steps leave: slot 0 (Kit)
// deleted, JAZZ in slot 1 as the player, with the second face, the top's
// second texture and the colour picked for the top.
constexpr const char* kExpectedLines[] = {
    "player slots: 1 -1 0 0\n",
    "slot 0: free\n",
    "slot 1: profile\n  name \"JAZZ\" character 0 (Kit) order 1 avatar 1\n",
    "  textures: 0 1 0 0\n",
    "  part 1 colours: primary 0.211 0.228 0.561 ",
    "profiles: 1 of 20 slots\n",
};

void ExpectProfileSaved(const std::string& dump, const char* when) {
    for (const char* line : kExpectedLines) {
        EXPECT_NE(dump.find(line), std::string::npos) << when << ": " << line << "\n" << dump;
    }
}

class ProfilesRun : public ::testing::Test {
protected:
    void SetUp() override { mWork = gameflow_test::FreshWorkFolder("encore-profiles-run"); }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(mWork);
        }
    }

    fs::path mWork;
};

TEST_F(ProfilesRun, ProfileMadeDressedChosenAndOtherDeletedIsSavedAndKept) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path played = mWork / "profiles";
    const fs::path motorLog = mWork / "motor.txt";
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = played,
                                         .input = PROFILES_SESSION,
                                         .frames = kFrames,
                                         .shots = gameflow_test::ShotFrames(kShots),
                                         .drawBeforeShots = kDrawnBeforeShots,
                                         .more = {"--motor-log", motorLog.string()}}),
              0)
        << gameflow_test::RunErrors(played);
    EXPECT_EQ(gameflow_test::RunErrors(played), "");
    for (const Shot& shot : kShots) {
        gameflow_test::ExpectShotMatchesGolden(played, shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"});
    }
    ExpectProfileSaved(gameflow_test::SaveDump(played / "nand" / "prof.pro"), "after the session");
    ExpectShortRumbleAtDone(motorLog);

    // A restart on the same storage: the title loads the save and keeps it.
    const fs::path restarted = mWork / "restarted";
    fs::create_directories(restarted);
    fs::copy(played / "nand", restarted / "nand", fs::copy_options::recursive);
    const fs::path session = mWork / "boot.txt";
    std::ofstream(session) << kBootToMenuSession;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = restarted,
                                         .input = session.string(),
                                         .frames = kBootToMenuFrames,
                                         .drawBeforeShots = 0}),
              0)
        << gameflow_test::RunErrors(restarted);
    EXPECT_EQ(gameflow_test::RunErrors(restarted), "");
    ExpectProfileSaved(gameflow_test::SaveDump(restarted / "nand" / "prof.pro"), "after a restart");
}

}  // namespace
