// The 150 HUD textures from the disc's hud.big: registration order, the
// slots they land in, and a container missing from the archive.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_packers.h"
#include "hud_fakes.h"
#include "support/engine/engine_machine.h"

namespace hudtest {
namespace {

namespace fs = std::filesystem;

// Pads to two digits, so 7 gives "07" and 16 gives "16". It holds for 0 to 99 only; from 100 on,
// the first character would no longer be a digit.
std::string Two(int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// (slot, name) in registration order, written out from the HUD's slot list.
std::vector<std::pair<int, std::string>> ExpectedRegistrations() {
    // Position in this list is the registration order, and the number in each pair is the slot;
    // the two drift apart. Player1 is entry 20 but goes to slot 22, while slots 20 and 21 are
    // filled later by the "_top" icons. Together the entries cover slots 0 to 149 once each.
    std::vector<std::pair<int, std::string>> out;
    auto add = [&out](int slot, const std::string& name) { out.emplace_back(slot, name); };
    for (int i = 0; i < 10; ++i) {
        add(i, "Combo" + std::to_string(i));
    }
    add(10, "ComboComma"), add(11, "ComboDot"), add(12, "ComboStar");
    add(13, "frame"), add(14, "full"), add(15, "empty");
    add(16, "MicVolumeIcon");
    add(17, "PitchIndicator"), add(18, "ProgressBar"), add(19, "WhiteBar");
    add(22, "Player1"), add(23, "Player2"), add(24, "PlayerBoth");
    for (int i = 0; i < 8; ++i) {
        // The names count down as the slots go up: slot 25 takes PlayerPie07 and slot 32 takes
        // PlayerPie00.
        add(25 + i, "PlayerPie" + Two(7 - i));
    }
    add(33, "LyricsBackground"), add(34, "Circle"), add(35, "Border");
    add(37, "momentum_onfire"), add(38, "momentum_luminaro"), add(36, "border_sabotage");
    add(39, "border_momentum"), add(20, "Player1_top"), add(21, "Player2_top");
    add(40, "star_1"), add(41, "star_2");
    add(42, "KaraokeBubble_Combo1"), add(43, "KaraokeBubble_Combo3");
    for (int n = 1; n <= 16; ++n) {
        // Numbering starts at 1 here, so Pie01 lands in slot 44 and Pie16 in slot 59.
        add(43 + n, "KaraokeBubble_Pie" + Two(n));
    }
    // Names are not unique: meter_empty is registered here for slot 60 and again below for slot
    // 70. Only the slot tells the two apart.
    add(60, "meter_empty"), add(61, "meter_progress"), add(62, "meter_full");
    const char* charge03[] = {"meter_star",      "meter_segment",     "meter_segment_p2",
                              "meter_progress",  "meter_progress_p2", "meter_locked",
                              "meter_locked_p2", "meter_empty",       "meter_empty_p2",
                              "meter_rim",       "meter_rim_p2"};
    for (int i = 0; i < 11; ++i) {
        add(63 + i, charge03[i]);
    }
    const char* flourish[] = {"gauge_rim",     "gauge_full",  "gauge_luminaro", "gauge_onfire",
                              "gauge_chillin", "bg_luminaro", "bg_onfire",      "bg_chillin"};
    for (int i = 0; i < 8; ++i) {
        add(74 + i, flourish[i]);
    }
    const char* sabotage[] = {"marisa",        "SugarRush",  "CameraShake", "StopMusic",
                              "ItchingPowder", "PhotoFlash", "Glue",        "InkSpill",
                              "BlankPage",     "Mute",       "PitchShift",  "ACapella",
                              "Echo",          "Flash"};
    for (int i = 0; i < 14; ++i) {
        add(82 + i, std::string("sabotage_") + sabotage[i]);
    }
    add(96, "star_now");
    add(101, "metronome_ball_normal"), add(100, "metronome_ball_bad");
    add(99, "metronome_ball_minus"), add(98, "metronome_ball_plus");
    add(102, "metronome_ball_average"), add(97, "metronome_ball_good");
    const char* base[] = {"metronome_base",       "metronome_base_p2",
                          "metronome_base_pulse", "metronome_base_pulse_p2",
                          "metronome_base_ring",  "metronome_base_ring_p2",
                          "metronome_base_demi"};
    for (int i = 0; i < 7; ++i) {
        add(103 + i, base[i]);
    }
    const char* icons[] = {"bad", "good", "dot", "spin", "jump", "clap", "up", "down", "away"};
    for (int i = 0; i < 9; ++i) {
        add(110 + i, std::string("combo_icon_") + icons[i]);
    }
    for (int i = 1; i <= 5; ++i) {
        add(118 + i, "combo_icon_star_" + std::to_string(i));
    }
    // Seventeen names, as this set includes 00, filling slots 124 to 140. The 00 image is
    // registered a second time for slot 145.
    for (int n = 0; n <= 16; ++n) {
        add(124 + n, "combo_pie_" + Two(n));
    }
    add(141, "combo_circle_bad"), add(142, "combo_circle_good");
    add(143, "combo_circle_normal"), add(144, "combo_circle_normal_p2");
    add(145, "combo_pie_00");
    add(146, "meter_bad"), add(147, "meter_good"), add(148, "progress_bad");
    add(149, "progress_good");
    return out;
}

class HudTextures : public HudTest {
protected:
    void TearDown() override {
        HudTest::TearDown();
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    // The archive mkdisc writes from the content folder, without `leaveOut`.
    std::vector<uint8_t> PackedArchive(const std::string& leaveOut = "") {
        // The process ID keeps test programs running side by side out of each other's folder.
        // Tests within one process share the name, so the teardown has to remove it: copying onto
        // files that already exist would throw.
        mFolder = fs::temp_directory_path() / ("hud_textures_" + std::to_string(::getpid()));
        const fs::path folder = mFolder / "hud.big";
        fs::create_directories(mFolder);
        fs::copy(fs::path(ENCORE_CONTENT_DIR) / "data/textures/hud.big", folder);
        if (!leaveOut.empty()) {
            // Removes the file from the temporary copy, never from the content folder itself.
            fs::remove(folder / leaveOut);
        }
        std::string why;
        EXPECT_TRUE(mkdisc::PackArchiveFolder(folder, mFolder / "out.big", &why)) << why;
        std::ifstream in(mFolder / "out.big", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    fs::path mFolder;
};

TEST_F(HudTextures, EveryNameRegisteredInOrderIntoItsSlot) {
    const std::vector<uint8_t> archive = PackedArchive();
    // The manager lives inside the lambda, so its destructor has run by the time the released
    // textures are counted below.
    support::RunWithEngineHeap([&] {
        cHUDMan hud(2);
        hud.LoadTexturesFromImage(archive.data(), static_cast<uint32_t>(archive.size()));
        const auto expected = ExpectedRegistrations();
        // Stops before the loop if the counts differ, since the loop indexes both lists by the
        // same number.
        ASSERT_EQ(graphics.added.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(graphics.added[i], expected[i].second) << i;
            // The fake graphics numbers textures from 100 in the order they are added. Player1 is
            // entry 20, so slot 22 must hold 120; this ties the slot to the order as well as to
            // the name.
            EXPECT_EQ(hud.TextureId(expected[i].first), 100 + static_cast<int>(i)) << i;
        }
    });
    EXPECT_EQ(graphics.removed.size(), 150u);
}

TEST_F(HudTextures, MissingContainerLeavesItsSlotsEmptyAndReleasesCleanly) {
    const std::vector<uint8_t> archive = PackedArchive("MicVolume.gsh.txt");
    support::RunWithEngineHeap([&] {
        cHUDMan hud(2);
        hud.LoadTexturesFromImage(archive.data(), static_cast<uint32_t>(archive.size()));
        // The left-out container holds frame, full and empty, so 150 - 3 = 147 textures are still
        // added.
        EXPECT_EQ(graphics.added.size(), 147u);
        for (const int slot : {13, 14, 15}) {
            EXPECT_EQ(hud.TextureId(slot), cHUDMan::kNoTexture);
        }
        // The next slot, MicVolumeIcon, must still load: one missing container does not end the
        // loading.
        EXPECT_NE(hud.TextureId(16), cHUDMan::kNoTexture);
    });
    // Every slot is released, the three empty ones as -1.
    ASSERT_EQ(graphics.removed.size(), 150u);
    EXPECT_EQ(std::count(graphics.removed.begin(), graphics.removed.end(), -1), 3);
    // The destructor also clears the global pointer to the manager.
    EXPECT_EQ(cHUDMan::HUDMan, nullptr);
}

TEST_F(HudTextures, DamagedArchiveLoadsNothing) {
    // Sixty-four equal bytes do not form an archive, so no texture may be registered and the slots
    // keep their empty value.
    const std::vector<uint8_t> junk(64, 0xAB);
    support::RunWithEngineHeap([&] {
        cHUDMan hud(2);
        hud.LoadTexturesFromImage(junk.data(), static_cast<uint32_t>(junk.size()));
        EXPECT_TRUE(graphics.added.empty());
        EXPECT_EQ(hud.TextureId(0), cHUDMan::kNoTexture);
    });
}

}  // namespace
}  // namespace hudtest
