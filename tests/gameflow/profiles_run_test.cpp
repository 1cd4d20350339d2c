// The profiles and the dressing room from the main menu on the demo disc,
// headless, as content/sessions/profiles.txt plays them: a profile of Kit is
// made and named "JAZZ", given a face, dressed (the top's second style and a
// colour picked in the first triangle), chosen as the player's, and the first
// profile, Kit, is deleted. Each step is saved at once, so the save holds
// exactly that, and a restart on the same flash storage keeps it (the title
// makes no new first profile while one exists). The name entry, the two
// profiles and the dressing room after the colour match their goldens, and
// so does the dressing room at 16:9 after the restart. In both dressing-room
// shots her top wears the colour of the swatch. Done in the dressing room
// gives the remote a short rumble: channel 0's motor (the host's motor log)
// turns on at the press and stops soon after.
//
// A shot that differs stays in the build folder (profiles-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

using gameflow_test::kBootToMenuSession;

// After the restart: DOWN six times and A open the profiles (9 s) on JAZZ,
// DOWN three times and A open her dressing room (10.8 s), shown at 14 s.
constexpr const char* kToDressingRoom =
    "8.3    0 state buttons=DOWN\n8.35   0 state buttons=none\n"
    "8.4    0 state buttons=DOWN\n8.45   0 state buttons=none\n"
    "8.5    0 state buttons=DOWN\n8.55   0 state buttons=none\n"
    "8.6    0 state buttons=DOWN\n8.65   0 state buttons=none\n"
    "8.7    0 state buttons=DOWN\n8.75   0 state buttons=none\n"
    "8.8    0 state buttons=DOWN\n8.85   0 state buttons=none\n"
    "9.0    0 state buttons=A\n9.05   0 state buttons=none\n"
    "10.0   0 state buttons=DOWN\n10.05  0 state buttons=none\n"
    "10.1   0 state buttons=DOWN\n10.15  0 state buttons=none\n"
    "10.2   0 state buttons=DOWN\n10.25  0 state buttons=none\n"
    "10.8   0 state buttons=A\n10.85  0 state buttons=none\n";
constexpr Shot kWideShot = {"profiles-dressing-wide", 840};

// Her top against the swatch. The swatch shows the colour picked; on her the
// picked colour shifts the hue of the top's own palette, so the top's
// pixels share the swatch's hue while the light changes their brightness.
// A pixel matches when its hue is within kHueTolerance degrees of the
// swatch's and its chroma (largest minus smallest channel) is at least
// kLeastChroma, which leaves out the greys of the shading. Her top's fill
// covers well over kLeastMatching of the pixels of the box she stands in;
// the top's own colour (40C0E0, what she wore before the pick) is 26
// degrees away and matches far fewer, under kMostMatchingElse.
constexpr double kHueTolerance = 8.0;
constexpr int kLeastChroma = 40;
constexpr int kLeastMatching = 400;
constexpr int kMostMatchingElse = 300;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct ShotLayout {
    int dancerLeft;
    int dancerTop;
    int dancerRight;
    int dancerBottom;
    int swatchX;
    int swatchY;
};
// The 4:3 and the 16:9 dressing rooms in the 640 x 448 picture.
constexpr ShotLayout kLayout43 = {110, 150, 210, 280, 450, 357};
constexpr ShotLayout kLayoutWide = {160, 150, 250, 330, 425, 357};

Rgb PixelAt(const host::video::Picture& picture, int x, int y) {
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// The hue in degrees (0-360); negative for a grey.
double Hue(const Rgb& c) {
    const int hi = std::max({c.r, c.g, c.b});
    const int lo = std::min({c.r, c.g, c.b});
    if (hi == lo) {
        return -1.0;
    }
    const double span = hi - lo;
    double h = 0.0;
    if (hi == c.r) {
        h = 60.0 * ((c.g - c.b) / span);
    } else if (hi == c.g) {
        h = 60.0 * (2.0 + (c.b - c.r) / span);
    } else {
        h = 60.0 * (4.0 + (c.r - c.g) / span);
    }
    return std::fmod(h + 360.0, 360.0);
}

// The pixels of the dancer's box whose hue is within the tolerance of `hue`.
int PixelsOfHue(const host::video::Picture& picture, const ShotLayout& layout, double hue) {
    int count = 0;
    for (int y = layout.dancerTop; y < layout.dancerBottom; ++y) {
        for (int x = layout.dancerLeft; x < layout.dancerRight; ++x) {
            const Rgb c = PixelAt(picture, x, y);
            if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < kLeastChroma) {
                continue;
            }
            const double off = std::fabs(std::remainder(Hue(c) - hue, 360.0));
            count += off <= kHueTolerance ? 1 : 0;
        }
    }
    return count;
}

void ExpectTopWearsTheSwatch(const host::video::Picture& picture, const ShotLayout& layout,
                             const char* shot) {
    ASSERT_EQ(picture.width, 640) << shot;
    ASSERT_EQ(picture.height, 448) << shot;
    const Rgb swatch = PixelAt(picture, layout.swatchX, layout.swatchY);
    const double hue = Hue(swatch);
    const std::string seen = std::string(shot) + ": swatch " + std::to_string(swatch.r) + " " +
                             std::to_string(swatch.g) + " " + std::to_string(swatch.b) + ", hue " +
                             std::to_string(hue);
    ASSERT_GE(hue, 0.0) << seen;
    EXPECT_GE(PixelsOfHue(picture, layout, hue), kLeastMatching) << seen;
    const double topsOwnHue = Hue({0x40, 0xC0, 0xE0});
    EXPECT_LT(PixelsOfHue(picture, layout, topsOwnHue), kMostMatchingElse) << seen;
}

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
        host::video::Picture picture;
        gameflow_test::ExpectShotMatchesGolden(played, shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"}, &picture);
        if (std::string(shot.name) == "profiles-dressing") {
            ExpectTopWearsTheSwatch(picture, kLayout43, shot.name);
        }
    }
    ExpectProfileSaved(gameflow_test::SaveDump(played / "nand" / "prof.pro"), "after the session");
    ExpectShortRumbleAtDone(motorLog);

    // A restart on the same storage at 16:9: the title loads the save and
    // keeps it, and JAZZ's dressing room shows her in the colour she chose.
    const fs::path restarted = mWork / "restarted";
    fs::create_directories(restarted);
    fs::copy(played / "nand", restarted / "nand", fs::copy_options::recursive);
    const fs::path session = mWork / "boot.txt";
    std::ofstream(session) << kBootToMenuSession << kToDressingRoom;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = restarted,
                                         .input = session.string(),
                                         .frames = kWideShot.frame + 1,
                                         .shots = {kWideShot.frame},
                                         .drawBeforeShots = kDrawnBeforeShots,
                                         .more = {"--aspect", "16:9"}}),
              0)
        << gameflow_test::RunErrors(restarted);
    EXPECT_EQ(gameflow_test::RunErrors(restarted), "");
    host::video::Picture wide;
    gameflow_test::ExpectShotMatchesGolden(restarted, kWideShot,
                                           {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"}, &wide);
    ExpectTopWearsTheSwatch(wide, kLayoutWide, kWideShot.name);
    ExpectProfileSaved(gameflow_test::SaveDump(restarted / "nand" / "prof.pro"), "after a restart");
}

}  // namespace
