// The profiles and the dressing room from the main menu on the demo disc,
// headless, as content/sessions/profiles.txt plays them: a profile of Kit is
// made and named "JAZZ", given a face, dressed (the top's second style and a
// colour picked in the first triangle), chosen as the player's, and the first
// profile, Kit, is deleted; then song 30 is danced as JAZZ, who wears the
// picked colour in the round and has her name by "P1" (its golden). Each
// step is saved at once, so the save holds exactly that, and a restart on the same flash storage
// keeps it (the title makes no new first profile while one exists). The name entry, the two
// profiles and the dressing room after the colour match their goldens, and
// so does the dressing room at 16:9 after the restart. In both dressing-room
// shots her top wears the colour of the swatch. After the restart a profile
// of Cody is made and his trousers dressed in their second style and a
// colour: they wear the swatch's colour too, and the save keeps both
// profiles. Done in the dressing room
// gives the remote a short rumble: channel 0's motor (the host's motor log)
// turns on at the press and stops soon after.
//
// A shot that differs stays in the build folder (profiles-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
// The last save (Kit deleted) is written by 38 s. Then B leaves the
// profiles for the main menu (38 s), which comes back on "Profiles", the
// entry left; four DOWN go round to "Songs", A opens the song list (40 s),
// DOWN and A choose song 30 (41.5 s) and the players' screen, on JAZZ,
// starts a dance at level 1 (43 s); its music starts at about 50 s. The
// round 15.5 s into the song: JAZZ dancing in the top she dressed, her name
// by "P1" under her gauge.
constexpr const char* kToARound =
    "38.0   0 state buttons=B\n38.05  0 state buttons=none\n"
    "38.9   0 state buttons=DOWN\n38.95  0 state buttons=none\n"
    "39.1   0 state buttons=DOWN\n39.15  0 state buttons=none\n"
    "39.3   0 state buttons=DOWN\n39.35  0 state buttons=none\n"
    "39.5   0 state buttons=DOWN\n39.55  0 state buttons=none\n"
    "40.0   0 state buttons=A\n40.1   0 state buttons=none\n"
    "41.0   0 state buttons=DOWN\n41.1   0 state buttons=none\n"
    "41.5   0 state buttons=A\n41.6   0 state buttons=none\n"
    "43.0   0 state buttons=A\n43.1   0 state buttons=none\n";
constexpr Shot kRoundShot = {"profiles-round", 3930};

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

// Then B leaves JAZZ's dressing room unchanged (14.2 s) for the profiles, on
// her first row; DOWN five times, RIGHT four times (Kit to Cody) and A make
// a profile of Cody in the free slot 0 and open its name entry (17.2 s); A
// types a letter and PLUS keeps it (saved); DOWN and A open his dressing
// room (20.9 s) on his top; RIGHT goes to his legs, DOWN and RIGHT choose
// their second style, the remote points into the first triangle and A
// colours them (26.2 s); the shot (27 s); B saves him on the way back.
constexpr const char* kToCodysDressingRoom =
    "14.2   0 state buttons=B\n14.25  0 state buttons=none\n"
    "16.0   0 state buttons=DOWN\n16.05  0 state buttons=none\n"
    "16.1   0 state buttons=DOWN\n16.15  0 state buttons=none\n"
    "16.2   0 state buttons=DOWN\n16.25  0 state buttons=none\n"
    "16.3   0 state buttons=DOWN\n16.35  0 state buttons=none\n"
    "16.4   0 state buttons=DOWN\n16.45  0 state buttons=none\n"
    "16.6   0 state buttons=RIGHT\n16.65  0 state buttons=none\n"
    "16.7   0 state buttons=RIGHT\n16.75  0 state buttons=none\n"
    "16.8   0 state buttons=RIGHT\n16.85  0 state buttons=none\n"
    "16.9   0 state buttons=RIGHT\n16.95  0 state buttons=none\n"
    "17.2   0 state buttons=A\n17.25  0 state buttons=none\n"
    "17.8   0 state buttons=A\n17.85  0 state buttons=none\n"
    "18.2   0 state buttons=PLUS\n18.25  0 state buttons=none\n"
    "20.6   0 state buttons=DOWN\n20.65  0 state buttons=none\n"
    "20.9   0 state buttons=A\n20.95  0 state buttons=none\n"
    "24.2   0 state buttons=RIGHT\n24.25  0 state buttons=none\n"
    "24.3   0 state buttons=DOWN\n24.35  0 state buttons=none\n"
    "24.4   0 state buttons=RIGHT\n24.45  0 state buttons=none\n"
    "25.9   0 state pos=0.0625,0.339 valid=2\n"
    "26.2   0 state buttons=A\n26.25  0 state buttons=none\n"
    "27.1   0 state valid=0\n"
    "27.3   0 state buttons=B\n27.35  0 state buttons=none\n";
constexpr Shot kCodyShot = {"profiles-cody-wide", 1620};
// His save is written by 30 s.
constexpr int kRestartFrames = 1800;

// A part dressed against the swatch. The swatch shows the colour picked; on
// the dancer the picked colour shifts the hue of the part's own palette, so
// the part's pixels share the swatch's hue while the light changes their
// brightness. A pixel matches when its hue is within kHueTolerance degrees
// of the swatch's and its chroma (largest minus smallest channel) is at
// least kLeastChroma, which leaves out the greys of the shading. The part's
// fill covers well over kLeastMatching of the pixels of the box the dancer
// stands in; the part's own colour (Kit's top 40C0E0, what she wore before
// the pick, 26 degrees away) matches far fewer, under kMostMatchingElse.
// Cody's trousers' own blue is the hue of the panel round him, so for him
// only the swatch's hue is counted (no other colour of that screen lies
// near his teal).
constexpr double kHueTolerance = 8.0;
constexpr int kLeastChroma = 40;
constexpr int kLeastMatching = 400;
constexpr int kMostMatchingElse = 300;
// The dancer in the round stands smaller than in the dressing room.
constexpr int kLeastMatchingInRound = 100;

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
// The round: the dancer on her pad, from her head to her knees (no swatch),
// and her name's light letters by "P1" (x0, y0, x1, y1).
constexpr ShotLayout kLayoutRound = {285, 70, 365, 200, -1, -1};
constexpr int kRoundNameBox[4] = {100, 360, 160, 382};
constexpr int kLeastNamePixels = 40;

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

void ExpectPartWearsTheSwatch(const host::video::Picture& picture, const ShotLayout& layout,
                              const char* shot, const Rgb* partsOwnColour) {
    ASSERT_EQ(picture.width, 640) << shot;
    ASSERT_EQ(picture.height, 448) << shot;
    const Rgb swatch = PixelAt(picture, layout.swatchX, layout.swatchY);
    const double hue = Hue(swatch);
    const std::string seen = std::string(shot) + ": swatch " + std::to_string(swatch.r) + " " +
                             std::to_string(swatch.g) + " " + std::to_string(swatch.b) + ", hue " +
                             std::to_string(hue);
    ASSERT_GE(hue, 0.0) << seen;
    EXPECT_GE(PixelsOfHue(picture, layout, hue), kLeastMatching) << seen;
    if (partsOwnColour != nullptr) {
        EXPECT_LT(PixelsOfHue(picture, layout, Hue(*partsOwnColour)), kMostMatchingElse) << seen;
    }
}

constexpr Rgb kKitsTop = {0x40, 0xC0, 0xE0};

// The lines of the save dump that the session's steps leave: slot 0 (Kit)
// deleted, JAZZ in slot 1 as the player, with the second face, the top's
// second texture and the colour picked for the top.
const std::vector<std::string> kJazzSaved = {
    "player slots: 1 -1 0 0\n",
    "slot 1: profile\n  name \"JAZZ\" character 0 (Kit) order 1 avatar 1\n",
    "  textures: 0 1 0 0\n",
    "  part 1 colours: primary 0.211 0.228 0.561 ",
};
// After the restart: Cody in slot 0 with his trousers' second texture
// (variation 1, not the texture item's number) and their colour.
const std::vector<std::string> kCodySaved = {
    "slot 0: profile\n  name \"A\" character 4 (Cody) ",
    "  textures: 0 0 1 0\n",
    "  part 2 colours: primary 0.105 0.081 0.814 ",
    "profiles: 2 of 20 slots\n",
};

void ExpectProfileSaved(const std::string& dump, const char* when,
                        const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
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
    const fs::path toARound = mWork / "profiles.txt";
    std::ofstream(toARound) << gameflow_test::ReadText(PROFILES_SESSION) << kToARound;
    std::vector<Shot> shots(std::begin(kShots), std::end(kShots));
    shots.push_back(kRoundShot);
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = played,
                                         .input = toARound.string(),
                                         .frames = kRoundShot.frame + 1,
                                         .shots = gameflow_test::ShotFrames(shots),
                                         .drawBeforeShots = kDrawnBeforeShots,
                                         .more = {"--motor-log", motorLog.string()}}),
              0)
        << gameflow_test::RunErrors(played);
    EXPECT_EQ(gameflow_test::RunErrors(played), "");
    double picked = -1.0;
    for (const Shot& shot : shots) {
        host::video::Picture picture;
        gameflow_test::ExpectShotMatchesGolden(played, shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"}, &picture);
        if (std::string(shot.name) == "profiles-dressing") {
            ExpectPartWearsTheSwatch(picture, kLayout43, shot.name, &kKitsTop);
            picked = Hue(PixelAt(picture, kLayout43.swatchX, kLayout43.swatchY));
        } else if (std::string(shot.name) == kRoundShot.name) {
            // In the round she wears the colour picked, not her top's own;
            // the golden holds her name.
            ASSERT_EQ(picture.width, 640);
            ASSERT_EQ(picture.height, 448);
            const int wearing = PixelsOfHue(picture, kLayoutRound, picked);
            const int own = PixelsOfHue(picture, kLayoutRound, Hue(kKitsTop));
            int letters = 0;
            for (int y = kRoundNameBox[1]; y < kRoundNameBox[3]; ++y) {
                for (int x = kRoundNameBox[0]; x < kRoundNameBox[2]; ++x) {
                    const Rgb c = PixelAt(picture, x, y);
                    letters += std::min({c.r, c.g, c.b}) > 180 ? 1 : 0;
                }
            }
            std::printf(
                "the round: %d pixels of the picked hue, %d of the top's own, %d of the name\n",
                wearing, own, letters);
            EXPECT_GE(letters, kLeastNamePixels) << "no name by P1";
            EXPECT_GE(wearing, kLeastMatchingInRound) << "hue " << picked << ", own " << own;
            EXPECT_LT(own, wearing / 2) << "hue " << picked << ", wearing " << wearing;
        }
    }
    const std::string saved = gameflow_test::SaveDump(played / "nand" / "prof.pro");
    ExpectProfileSaved(saved, "after the session", kJazzSaved);
    ExpectProfileSaved(saved, "after the session", {"slot 0: free\n", "profiles: 1 of 20 slots\n"});
    ExpectShortRumbleAtDone(motorLog);

    // A restart on the same storage at 16:9: the title loads the save and
    // keeps it, and JAZZ's dressing room shows her in the colour she chose.
    // A profile of Cody made then is dressed in his trousers' second style
    // and a colour, which he wears, and saved.
    const fs::path restarted = mWork / "restarted";
    fs::create_directories(restarted);
    fs::copy(played / "nand", restarted / "nand", fs::copy_options::recursive);
    const fs::path session = mWork / "boot.txt";
    std::ofstream(session) << kBootToMenuSession << kToDressingRoom << kToCodysDressingRoom;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = restarted,
                                         .input = session.string(),
                                         .frames = kRestartFrames,
                                         .shots = {kWideShot.frame, kCodyShot.frame},
                                         .drawBeforeShots = kDrawnBeforeShots,
                                         .more = {"--aspect", "16:9"}}),
              0)
        << gameflow_test::RunErrors(restarted);
    EXPECT_EQ(gameflow_test::RunErrors(restarted), "");
    host::video::Picture wide;
    gameflow_test::ExpectShotMatchesGolden(restarted, kWideShot,
                                           {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"}, &wide);
    ExpectPartWearsTheSwatch(wide, kLayoutWide, kWideShot.name, &kKitsTop);
    host::video::Picture cody;
    gameflow_test::ExpectShotMatchesGolden(restarted, kCodyShot,
                                           {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"}, &cody);
    ExpectPartWearsTheSwatch(cody, kLayoutWide, kCodyShot.name, nullptr);
    const std::string restartSaved = gameflow_test::SaveDump(restarted / "nand" / "prof.pro");
    ExpectProfileSaved(restartSaved, "after a restart", kJazzSaved);
    ExpectProfileSaved(restartSaved, "after a restart", kCodySaved);
}

// B on the empty name of a profile just made takes the profile back: after
// the main menu (the first profile made and saved at about 8 s), DOWN six
// times and A open the profiles (9 s), DOWN five times and A make a new
// profile of Kit and open its name entry (10.8 s), and B leaves the empty
// name (11.8 s). The profiles show Kit alone again, on the New row
// (13 s), and the storage holds the save as the boot wrote it, byte for
// byte: the first profile, which the title made of Kit, with her name.
constexpr const char* kEmptyNameLeft =
    "8.3 0 state buttons=DOWN\n8.35 0 state buttons=none\n"
    "8.4 0 state buttons=DOWN\n8.45 0 state buttons=none\n"
    "8.5 0 state buttons=DOWN\n8.55 0 state buttons=none\n"
    "8.6 0 state buttons=DOWN\n8.65 0 state buttons=none\n"
    "8.7 0 state buttons=DOWN\n8.75 0 state buttons=none\n"
    "8.8 0 state buttons=DOWN\n8.85 0 state buttons=none\n"
    "9.0 0 state buttons=A\n9.05 0 state buttons=none\n"
    "10.0 0 state buttons=DOWN\n10.05 0 state buttons=none\n"
    "10.1 0 state buttons=DOWN\n10.15 0 state buttons=none\n"
    "10.2 0 state buttons=DOWN\n10.25 0 state buttons=none\n"
    "10.3 0 state buttons=DOWN\n10.35 0 state buttons=none\n"
    "10.4 0 state buttons=DOWN\n10.45 0 state buttons=none\n"
    "10.8 0 state buttons=A\n10.85 0 state buttons=none\n"
    "11.8 0 state buttons=B\n11.85 0 state buttons=none\n";
constexpr Shot kEmptyNameShot = {"profiles-empty-name-left", 780};
constexpr int kEmptyNameFrames = 900;

TEST_F(ProfilesRun, BOnTheEmptyNameOfANewProfileKeepsNoProfile) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path booted = mWork / "booted";
    const fs::path session = mWork / "boot.txt";
    std::ofstream(session) << kBootToMenuSession;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = booted,
                                         .input = session.string(),
                                         .frames = gameflow_test::kBootToMenuFrames,
                                         .drawBeforeShots = 0}),
              0)
        << gameflow_test::RunErrors(booted);

    const fs::path left = mWork / "left";
    const fs::path leftSession = mWork / "left.txt";
    std::ofstream(leftSession) << kBootToMenuSession << kEmptyNameLeft;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = left,
                                         .input = leftSession.string(),
                                         .frames = kEmptyNameFrames,
                                         .shots = {kEmptyNameShot.frame},
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(left);
    EXPECT_EQ(gameflow_test::RunErrors(left), "");
    const std::string before = gameflow_test::ReadText(booted / "nand" / "prof.pro");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(gameflow_test::ReadText(left / "nand" / "prof.pro") == before)
        << "the profiles' file changed:\n"
        << gameflow_test::SaveDump(left / "nand" / "prof.pro");
    ExpectProfileSaved(gameflow_test::SaveDump(left / "nand" / "prof.pro"), "after B",
                       {"slot 0: profile\n  name \"Kit\" character 0 (Kit) ", "slot 1: free\n",
                        "profiles: 1 of 20 slots\n"});
    gameflow_test::ExpectShotMatchesGolden(left, kEmptyNameShot,
                                           {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"});
}

// The menus come back where the player left them: after the main menu,
// DOWN seven times and A open the options (9.2 s) and B comes back on
// "Options" (shot at 11.7 s); DOWN twice and A open the editor's set-up
// (12.4 s), DOWN and RIGHT twice choose level 3 and B comes back on the
// editor's entry (shot at 15.8 s); A opens the set-up again on level 3
// (shot at 17.5 s); B, UP three times and A open the profiles (19.7 s) and B
// comes back on "Profiles" (shot at 23.2 s).
constexpr const char* kMenusLeft =
    "8.3 0 state buttons=DOWN\n8.35 0 state buttons=none\n"
    "8.4 0 state buttons=DOWN\n8.45 0 state buttons=none\n"
    "8.5 0 state buttons=DOWN\n8.55 0 state buttons=none\n"
    "8.6 0 state buttons=DOWN\n8.65 0 state buttons=none\n"
    "8.7 0 state buttons=DOWN\n8.75 0 state buttons=none\n"
    "8.8 0 state buttons=DOWN\n8.85 0 state buttons=none\n"
    "8.9 0 state buttons=DOWN\n8.95 0 state buttons=none\n"
    "9.2 0 state buttons=A\n9.25 0 state buttons=none\n"
    "10.5 0 state buttons=B\n10.55 0 state buttons=none\n"
    "12.0 0 state buttons=DOWN\n12.05 0 state buttons=none\n"
    "12.1 0 state buttons=DOWN\n12.15 0 state buttons=none\n"
    "12.4 0 state buttons=A\n12.45 0 state buttons=none\n"
    "13.6 0 state buttons=DOWN\n13.65 0 state buttons=none\n"
    "13.9 0 state buttons=RIGHT\n13.95 0 state buttons=none\n"
    "14.2 0 state buttons=RIGHT\n14.25 0 state buttons=none\n"
    "14.6 0 state buttons=B\n14.65 0 state buttons=none\n"
    "16.0 0 state buttons=A\n16.05 0 state buttons=none\n"
    "18.0 0 state buttons=B\n18.05 0 state buttons=none\n"
    "19.2 0 state buttons=UP\n19.25 0 state buttons=none\n"
    "19.3 0 state buttons=UP\n19.35 0 state buttons=none\n"
    "19.4 0 state buttons=UP\n19.45 0 state buttons=none\n"
    "19.7 0 state buttons=A\n19.75 0 state buttons=none\n"
    "21.0 0 state buttons=B\n21.05 0 state buttons=none\n";
constexpr Shot kMenuShots[] = {{"menu-back-on-options", 700},
                               {"menu-back-on-editor", 948},
                               {"editor-setup-level-kept", 1050},
                               {"menu-back-on-profiles", 1390}};
constexpr int kMenusFrames = 1400;

TEST_F(ProfilesRun, MenusComeBackOnTheEntryAndTheLevelLeft) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path played = mWork / "menus";
    const fs::path session = mWork / "menus.txt";
    std::ofstream(session) << kBootToMenuSession << kMenusLeft;
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = played,
                                         .input = session.string(),
                                         .frames = kMenusFrames,
                                         .shots = gameflow_test::ShotFrames(kMenuShots),
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0)
        << gameflow_test::RunErrors(played);
    EXPECT_EQ(gameflow_test::RunErrors(played), "");
    for (const Shot& shot : kMenuShots) {
        gameflow_test::ExpectShotMatchesGolden(played, shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "profiles-drawn"});
    }
}

}  // namespace
