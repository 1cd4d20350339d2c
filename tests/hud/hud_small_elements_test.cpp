// The microphone volume meter, the player names and the end count-down.

#include <string>
#include <vector>

#include "hud/FontFx.h"
#include "hud/HUDElement_EndCountDown.h"
#include "hud/HUDElement_MicVolume.h"
#include "hud/HUDElement_PlayerNames.h"
#include "hud_fakes.h"
#include "support/engine/engine_machine.h"
#include "support/font_fixture.h"

namespace hudtest {
namespace {

using HudMicVolume = HudTest;

cHUDElement_MicVolume& ShowMicVolume(cHUDMan& hud) {
    hud.DisplayElement(0, HUD_MICVOLUME, tUniVar32(0), tUniVar32(0));
    return *static_cast<cHUDElement_MicVolume*>(hud.mPlayerHUD[0]->GetElement(HUD_MICVOLUME));
}

TEST_F(HudMicVolume, ButtonsMoveTheVolumeWithinRange) {
    struct tCase {
        float start;
        std::vector<int> buttons;
        float expected;
    };
    const tCase cases[] = {
        {0.5f, {2}, 0.5f - 0.0167f}, {0.5f, {3}, 0.5f + 0.0167f},
        {0.5f, {2, 3}, 0.5f},  // both: unchanged, yet the meter shows
        {0.01f, {2}, 0.0f},    // never below 0
        {0.99f, {3}, 1.0f},    // never above 1
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.start);
        MakeMan();
        game.controllers = {1};
        game.micVolume = c.start;
        game.held.clear();
        for (const int button : c.buttons) {
            game.held.insert({1, button});
        }
        cHUDElement_MicVolume& meter = ShowMicVolume(*man);
        EXPECT_EQ(meter.mVisibility, 0.0f);
        man->Update();
        EXPECT_FLOAT_EQ(game.micVolume, c.expected);
        EXPECT_FLOAT_EQ(game.optionsVolume, c.expected);
        EXPECT_EQ(meter.mVisibility, 1.0f);
        delete man;
        man = nullptr;
    }
}

TEST_F(HudMicVolume, MeterFadesAndItsFillFollowsTheVolume) {
    MakeMan();
    game.controllers = {0};
    game.held = {{0, 2}};
    for (const auto& [slot, size] :
         {std::pair{13, 40}, std::pair{14, 41}, std::pair{15, 42}, std::pair{16, 43}}) {
        man->mTextureIds[slot] = size;
        graphics.sizes[size] = {32, 64};
    }
    game.micVolume = 0.0f;
    cHUDElement_MicVolume& meter = ShowMicVolume(*man);
    man->Update();
    game.held.clear();
    man->Update();
    EXPECT_FLOAT_EQ(meter.mVisibility, 1.0f - 0.0167f);
    man->Render();
    // Empty, full, frame, icon; sort keys 300, 290, 280, 270.
    ASSERT_EQ(graphics.quads.size(), 4u);
    const int textures[4] = {42, 41, 40, 43};
    const uint32_t keys[4] = {300, 290, 280, 270};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(graphics.quads[i].texture, textures[i]);
        EXPECT_EQ(graphics.quads[i].sortKey, keys[i]);
        EXPECT_EQ(graphics.quads[i].v[0].colour[3], HUDColourChannel(1.0f - 0.0167f));
    }
    // At volume 0 the fill shows the bottom 19 % of its texture.
    const tQuad& fill = graphics.quads[1];
    EXPECT_FLOAT_EQ(fill.v[0].uv[1], 1.0f - 0.19f);
    EXPECT_FLOAT_EQ(fill.v[2].uv[1], 1.0f);
    // Centred on (214, 250) with its bottom edge there.
    EXPECT_NEAR(fill.v[2].pos.y, 250.0f, 1e-3f);
    EXPECT_NEAR(fill.v[0].pos.x + fill.v[1].pos.x, 2 * 214.0f, 1e-3f);
    // Sixty quiet updates later it is gone.
    for (int i = 0; i < 60; ++i) {
        man->Update();
    }
    graphics.quads.clear();
    man->Render();
    EXPECT_TRUE(graphics.quads.empty());
}

// Player names draw with the text font, which links on a machine.
using HudPlayerNames = HudTest;

TEST_F(HudPlayerNames, HumanThenCpuNameAlignedByRow) {
    game.controllers = {0};
    game.humans = {tHudDancer{nullptr, 1, u"Ana"}};
    game.computers = {tHudDancer{nullptr, 2, u"Bob"}};
    WithTextFont([&] {
        MakeMan();
        man->DisplayElement(-1, HUD_PLAYERNAMES, tUniVar32(0), tUniVar32(0));
        man->Render();
        ASSERT_EQ(graphics.texts.size(), 2u);
        // Dance layout: (104, 397) on row 1 reading right, (535, 397) on row
        // 2 ending there; outlined, so five quads a character.
        const tTextList& first = graphics.texts[0];
        const tTextList& second = graphics.texts[1];
        EXPECT_EQ(first.corners.size(), 3u * 5u * 4u);
        const tHudTextVertex& firstFill = first.corners[16];
        EXPECT_FLOAT_EQ(firstFill.x, 104.0f);
        const tHudTextVertex& lastFill = second.corners[second.corners.size() - 4 + 1];
        EXPECT_FLOAT_EQ(lastFill.x, 535.0f);
        // 0.9 of the base scale, outline 0.642966.
        EXPECT_NEAR(first.corners[2].x - first.corners[0].x, 6.0f * 0.9f, 1e-4f);
        EXPECT_NEAR(firstFill.x - first.corners[0].x, 0.642966f, 1e-4f);
        EXPECT_TRUE(graphics.quads.empty());
    });
}

TEST_F(HudPlayerNames, KaraokeLayoutAddsTheIconsAndNoMemberDrawsNoName) {
    game.controllers = {0, 1};
    game.humans = {tHudDancer{nullptr, 1, u"Ana"}};  // the second human is missing
    graphics.format = 1;
    WithTextFont([&] {
        MakeMan();
        man->mTextureIds[20] = 50;
        man->mTextureIds[21] = 51;
        graphics.sizes[50] = {32, 32};
        graphics.sizes[51] = {32, 32};
        man->DisplayElement(-1, HUD_PLAYERNAMES, tUniVar32(1), tUniVar32(0));
        man->Render();
        ASSERT_EQ(graphics.quads.size(), 2u);
        EXPECT_EQ(graphics.quads[0].texture, 50);
        EXPECT_EQ(graphics.quads[1].texture, 51);
        // Row 1's icon ends at (107, 63), right of nothing: its right edge.
        EXPECT_NEAR(graphics.quads[0].v[1].pos.x, 107.0f - 1.0f, 1e-3f);
        EXPECT_NEAR(graphics.quads[1].v[0].pos.x, 749.0f, 1e-3f);
        ASSERT_EQ(graphics.texts.size(), 1u);
        EXPECT_FLOAT_EQ(graphics.texts[0].corners[16].x, 108.0f);
    });
}

class HudCountDown : public HudTest {
protected:
    void Start(float songTime) {
        game.numBeats = 241;  // the last beat at 120 s
        game.songTime = songTime;
        delete man;
        MakeMan();
        man->DisplayElement(-1, HUD_ENDCOUNTDOWN, tUniVar32(0), tUniVar32(0));
    }
    void Step(float songTime, bool beat) {
        game.songTime = songTime;
        if (beat) {
            Deliver(std::vector<sBeatMsg>{sBeatMsg{}});
        } else {
            bus.Update();
        }
        movie.calls.clear();
        man->Update();
    }
    std::vector<std::string> Updates() const {
        std::vector<std::string> out;
        for (const tCall& call : CallsOf("update")) {
            out.push_back(call.arguments[0] + "/" + call.arguments[1]);
        }
        return out;
    }
};

TEST_F(HudCountDown, CountChangesAndBeatPulses) {
    Start(29.5f);
    Step(30.0f, false);  // 90 s left
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t90/0"}));
    Step(30.5f, true);  // still 90, a beat outside the window
    EXPECT_TRUE(Updates().empty());
    Step(30.9f, false);
    EXPECT_TRUE(Updates().empty());
    Step(31.2f, false);
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t89/0"}));
    Step(111.0f, true);  // 9 s left: every beat pulses
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t9/1"}));
    Step(111.2f, true);
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t9/1"}));
    Step(111.4f, false);
    EXPECT_TRUE(Updates().empty());
    Step(120.0f, false);  // the last beat: one final pulse
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t0/1"}));
    Step(121.0f, false);
    EXPECT_TRUE(Updates().empty());
}

TEST_F(HudCountDown, KaraokeCountsToTheLengthAndPulsesAtTheLastBeat) {
    game.gameType = 2;
    game.songLength = 125.0f;
    Start(0.0f);
    Step(119.5f, false);  // counted to the song's length: 5.5 s left
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t6/0"}));
    Step(119.9f, false);
    EXPECT_TRUE(Updates().empty());
    Step(120.0f, false);  // the last beat, before the count's end
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t5/1"}));
    Step(121.0f, false);  // past the last beat every change pulses
    EXPECT_EQ(Updates(), (std::vector<std::string>{"t4/1"}));
}

TEST_F(HudCountDown, OnlyTheFirstListCountsAndHideIsSent) {
    Start(0.0f);
    EXPECT_EQ(CallsOf("display").size(), 2u);
    Step(100.0f, false);
    EXPECT_EQ(Updates().size(), 1u);
    man->Reset();
    EXPECT_EQ(CallsOf("hide").size(), 2u);
    game.playing = false;
    Start(0.0f);
    Step(100.0f, false);
    EXPECT_TRUE(Updates().empty());
}

}  // namespace
}  // namespace hudtest
