/*
 * Stands in for the karaoke services so that a test decides every value the lane reads. Tests
 * write plain fields on the scripted object, and its overrides hand them back on the next call.
 * The fixture registers that object for the length of a test, builds a manager with known
 * textures, and loads a chart and font around a test body. Lanes are then shown, drawn at a fixed
 * time and judged by the quads and texts captured in the shared graphics fake.
 */
#pragma once

// A scripted karaoke neighbourhood for the lane's tests: song clock, chart,
// microphone, scorer, frame counter, effect textures and move query.

#include <functional>
#include <map>
#include <vector>

#include "audio/game/cSongInfo.h"
#include "hud/FontFx.h"
#include "hud/HUDElement_Karaoke.h"
#include "hud/hud_karaoke_services.h"
#include "hud_fakes.h"
#include "support/chart_fixture.h"
#include "support/engine/engine_machine.h"
#include "support/font_fixture.h"

namespace hudtest {

class cScriptedKaraoke final : public iHudKaraoke {
public:
    float SongTime() override { return songTime; }
    Audio::cSongInfo* Chart() override { return chart; }
    float KaraokeTimeDisplayed() override { return displayed; }
    float MicrophoneRms() override { return rms; }
    float PitchMatchLevel() override { return match; }
    float ChunkScore(int vertex) override {
        const auto found = scores.find(vertex);
        // A missing entry gives -1, which differs from a stored 0: a phrase sung wholly wrong
        // scores 0, while a tube without a score keeps its singer's colour.
        return found != scores.end() ? found->second : -1.0f;
    }
    uint32_t FrameNumber() override { return frame; }
    int EffectTexture(int slot) override {
        const auto found = effects.find(slot);
        return found != effects.end() ? found->second : -1;
    }
    // Returns the first stored begin strictly after nowMs, so the list must be ascending for that
    // to be the nearest one. With 5000 and 9000 stored, a query at 5000 yields 9000; when nothing
    // is later, at is left untouched.
    bool NextSequenceBeginMs(int32_t, int32_t nowMs, int32_t& at) override {
        for (const int32_t begin : sequences) {
            if (begin > nowMs) {
                at = begin;
                return true;
            }
        }
        return false;
    }

    float songTime = 0.0f;
    Audio::cSongInfo* chart = nullptr;
    float displayed = 0.0f;
    float rms = 0.0f;
    float match = kNoVoice;
    std::map<int, float> scores;
    uint32_t frame = 0;
    std::map<int, int> effects;
    std::vector<int32_t> sequences;
};

// Texture ids the tests give the lane's pictures: 1000 + the slot.
constexpr int TextureOf(int slot) {
    return 1000 + slot;
}

class KaraokeTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        SetHudKaraoke(&karaoke);
    }
    void TearDown() override {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetHudKaraoke(nullptr);
        HudTest::TearDown();
    }

    // A manager whose every slot has a 32 × 16 picture.
    cHUDMan& MakeLaneMan(int players = 1) {
        MakeMan(players);
        for (int slot = 0; slot < cHUDMan::kNumTextures; ++slot) {
            man->mTextureIds[slot] = TextureOf(slot);
            // Sizes are keyed by texture id, not by slot: slot 34 is found under 1034.
            graphics.sizes[TextureOf(slot)] = {32, 16};
        }
        return *man;
    }

    // Runs `body` on the engine heap with the chart loaded (when given)
    // and the text font made, removing both afterwards.
    void WithChart(const support::ChartFixture* fixture, const std::function<void()>& body) {
        support::FontFixture font;
        font.AddRun(32, 126, 6, 10, 8);
        const std::vector<uint8_t> fontImage = font.Image();
        const std::vector<uint8_t> image =
            fixture != nullptr ? fixture->Image() : std::vector<uint8_t>();
        support::RunWithEngineHeap([&] {
            Audio::cSongInfo chart;
            if (fixture != nullptr) {
                // A failed assertion returns from this lambda only, so body is skipped but the
                // test function carries on after WithChart.
                ASSERT_TRUE(chart.LoadImage(image.data(), image.size()));
                karaoke.chart = &chart;
            }
            cHUDMan::mFontVandelText =
                new cFontFx("text", reinterpret_cast<const char*>(fontImage.data()),
                            static_cast<int>(fontImage.size()), 0);
            cHUDMan::mFontVandelText->calcFixedWidth();
            body();
            // The manager goes while the chart and engine heap still exist, so lane references
            // taken inside body must not be used after it.
            delete man;
            man = nullptr;
            karaoke.chart = nullptr;
        });
    }

    // The lane displayed on player 0's list at the current song time.
    cHUDElement_Karaoke& ShowLane(int32_t mode = 0, int32_t icons = 0) {
        // Needs a manager, so call MakeLaneMan first.
        man->DisplayElement(0, HUD_KARAOKE, tUniVar32(mode), tUniVar32(icons));
        return *static_cast<cHUDElement_Karaoke*>(List(0).GetElement(HUD_KARAOKE));
    }

    // One frame drawn with the smoothed clock held at `now`.
    void DrawAt(cHUDElement_Karaoke& lane, float now) {
        karaoke.songTime = now;
        // Smoothed, last and current song time all agree and the step is zero, leaving no elapsed
        // time to catch up.
        lane.mSmoothedTime = now;
        lane.mTimeStep = 0.0f;
        lane.mLastSongTime = now;
        graphics.quads.clear();
        graphics.texts.clear();
        lane.Render();
    }

    std::vector<tQuad> QuadsOf(int slot, int key = -1) const {
        std::vector<tQuad> out;
        for (const tQuad& quad : graphics.quads) {
            // A negative key accepts every sort key.
            if (quad.texture == TextureOf(slot) &&
                (key < 0 || quad.sortKey == static_cast<uint32_t>(key))) {
                out.push_back(quad);
            }
        }
        return out;
    }

    static float CentreX(const tQuad& quad) {
        return (quad.v[0].pos.x + quad.v[1].pos.x + quad.v[2].pos.x + quad.v[3].pos.x) / 4.0f;
    }
    static float CentreY(const tQuad& quad) {
        return (quad.v[0].pos.y + quad.v[1].pos.y + quad.v[2].pos.y + quad.v[3].pos.y) / 4.0f;
    }

    cScriptedKaraoke karaoke;
};

}  // namespace hudtest
