#include "hud_scenes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "audio/game/cSongInfo.h"
#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "core/system/system_thread.h"
#include "host/disc.h"
#include "host/machine.h"
#include "hud/FontFx.h"
#include "hud/HUDElement.h"
#include "hud/HUDMan.h"
#include "hud/HudParticleSystem.h"
#include "hud/hud_karaoke_draw.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_services.h"
#include "hud_dance_scenes.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/vi.h"
#include "song_source.h"
#include "song_writer.h"

namespace hudscene {

namespace {

// The game as a scene scripts it: one human ("Ana", remote 0) against a CPU
// dancer ("Rio"), no song, the remote's 1 button held. The co-op karaoke
// scenes change the game type and the human count.
class cSceneGame final : public cHudIdleGame {
public:
    cSceneGame() { mVolume = 0.6f; }
    bool HasCurrentEvent() override { return true; }
    uint32_t GameType() override { return gameType; }
    int32_t HumanPlayerCount() override { return humans; }
    int32_t ControllerIndex(int32_t human) override { return human == 0 ? 0 : -1; }
    int32_t PadButtonCount(int32_t) override { return 11; }
    bool PadButtonHeld(int32_t controller, int32_t button) override {
        return controller == 0 && button == 3;
    }
    bool GetHumanDancer(int32_t index, tHudDancer& out) override {
        out = tHudDancer{nullptr, 3, u"Ana"};
        return index == 0;
    }
    bool GetComputerDancer(int32_t index, tHudDancer& out) override {
        out = tHudDancer{nullptr, 7, u"Rio"};
        return index == 0;
    }

    uint32_t gameType = 0;
    int32_t humans = 1;
};

// The scene's game, which RenderHudScene installs.
cSceneGame& SceneGame() {
    return static_cast<cSceneGame&>(HudGame());
}

const tARGB kWhite(1.0f, 1.0f, 1.0f, 1.0f);

float PassWidth() {
    return HudGraphics().GetTVDisplayFormat() == 1 ? 854.0f : 640.0f;
}

// Every quad form over the disc's pictures.
void DrawQuads(cHUDMan& hud) {
    iHudGraphics& graphics = HudGraphics();
    graphics.BeginHudPass(PassWidth());
    const int disc = hud.TextureId(20);   // "Player1_top"
    const int frame = hud.TextureId(13);  // "frame"
    const int fill = hud.TextureId(14);   // "full", a vertical gradient
    const int icon = hud.TextureId(16);   // "MicVolumeIcon"
    const int flat = hud.TextureId(3);    // "Combo3"
    cHUDElement::RenderTexture(disc, t2Vector(40, 40), kWhite, t2Vector(2, 2), 0u);
    cHUDElement::RenderTexture(fill, t2Vector(140, 40), kWhite, t2Vector(1, 1), 0u);
    cHUDElement::RenderTexture(fill, t2Vector(180, 40), kWhite, t2Vector(1, 1), 2u);
    cHUDElement::RenderTexture(frame, t2Vector(260, 72), tARGB(0.8f, 1, 0.6f, 0.2f),
                               t2Vector(1.5f, 1), 4u + 16u);
    const t3Vector turned(0.0f, 0.0f, 0.5f);
    cHUDElement::RenderTexture(frame, t2Vector(340, 72), kWhite, t2Vector(1, 1), turned, 4u + 16u);
    const t3Vector still(0.0f, 0.0f, 0.0f);
    cHUDElement::RenderTexture(fill, t2Vector(440, 140), kWhite, t2Vector(1, 1), still,
                               t2Vector(1.0f, 0.5f), 32u);
    cHUDElement::RenderTexture(fill, t2Vector(500, 140), kWhite, t2Vector(1, 1), still,
                               t2Vector(1.0f, 0.5f), 2u + 32u);
    const t2Vector whole[2] = {t2Vector(0, 0), t2Vector(1, 1)};
    const t2Vector left[2] = {t2Vector(40, 200), t2Vector(200, 260)};
    cHUDElement::RenderTexture(flat, left, whole, tARGB(0.5f, 1, 1, 1), 0u);
    const t2Vector right[2] = {t2Vector(240, 200), t2Vector(400, 260)};
    const tARGB corners[4] = {tARGB(1, 1, 0.2f, 0.2f), tARGB(1, 0.2f, 1, 0.2f),
                              tARGB(1, 0.2f, 0.2f, 1), tARGB(1, 1, 1, 1)};
    cHUDElement::RenderTexture(icon, right, whole, corners, 1u);
    const t2Vector band[2] = {t2Vector(440, 220), t2Vector(600, 320)};
    cHUDElement::RenderTexture(fill, band, 8.0f, whole, kWhite, false);
    graphics.EndHudPass();
}

// Both fonts: shadow, outline, alignment, digit cells, UTF-16.
void DrawText(cHUDMan&) {
    iHudGraphics& graphics = HudGraphics();
    graphics.BeginHudPass(PassWidth());
    if (cFontFx* hudFont = cHUDMan::mFontVandelHud) {
        hudFont->m_ShadowOffset = t2Vector(2.0f, 2.0f);
        hudFont->m_ShadowColour = tARGB(0.8f, 0.0f, 0.0f, 0.0f);
        hudFont->m_Colour = tARGB(1.0f, 1.0f, 0.85f, 0.2f);
        cFontFx::tStyle shadowed;
        shadowed.mFlags = cFontFx::kShadow;
        hudFont->drawString2D(t2Vector(40, 40), "-0123456789%", shadowed, 0.0f);
        hudFont->m_Scale = t2Vector(2.0f, 2.0f);
        hudFont->mOutlineColour = tARGB(1.0f, 0.8f, 0.1f, 0.1f);
        hudFont->mOutlineWidth = 2.0f;
        cFontFx::tStyle clock;
        clock.mFlags = cFontFx::kFixedDigits | cFontFx::kOutline;
        clock.mHAlign = 1;
        clock.mVAlign = 5;
        hudFont->drawString2D(t2Vector(320, 180), "12:34", clock, 0.0f);
        hudFont->m_Scale = hudFont->m_BaseScale;
    }
    if (cFontFx* textFont = cHUDMan::mFontVandelText) {
        textFont->m_Colour = tARGB(0.7f, 1.0f, 1.0f, 1.0f);
        textFont->mOutlineColour = tARGB(1.0f, 0.6f, 0.0f, 0.6f);
        textFont->mOutlineWidth = 1.0f;
        cFontFx::tStyle faded;
        faded.mFlags = cFontFx::kOutline | cFontFx::kFadeWithFill;
        faded.mHAlign = 2;
        textFont->drawString2D(t2Vector(600, 280), "Sing and dance", faded, 0.0f);
        textFont->m_Colour = kWhite;
        textFont->mCharSize = 2;
        cFontFx::tStyle plain;
        plain.mVAlign = 4;
        textFont->drawString2D(t2Vector(40, 340),
                               reinterpret_cast<const char*>(u"Caf\u00e9 \u20ac 7"), plain, 1.0f);
        textFont->mCharSize = 1;
    }
    graphics.EndHudPass();
}

// The dance layout, then the karaoke layout with the players' icons.
void DrawNames(cHUDMan& hud) {
    hud.DisplayElement(-1, HUD_PLAYERNAMES, tUniVar32(0), tUniVar32(0));
    hud.Render();
    hud.DisplayElement(-1, HUD_PLAYERNAMES, tUniVar32(1), tUniVar32(0));
    hud.Render();
}

// The meter after one update with the volume being raised.
void DrawMicVolume(cHUDMan& hud) {
    hud.DisplayElement(0, HUD_MICVOLUME, tUniVar32(0), tUniVar32(0));
    hud.Update();
    hud.Render();
}

// The karaoke round as the lane sees it: the demo song's chart at a fixed
// song time inside a tube, a singer a little sharp, the sung chunks scored
// good, average and bad in turn. The flourish effects are not bound, so no
// glow or sparks show.
class cSceneKaraoke final : public iHudKaraoke {
public:
    float SongTime() override { return mSongTime; }
    Audio::cSongInfo* Chart() override { return mChart.IsLoaded() ? &mChart : nullptr; }
    float KaraokeTimeDisplayed() override { return 0.0f; }
    float MicrophoneRms() override { return 0.12f; }
    float PitchMatchLevel() override { return 0.8f; }
    float ChunkScore(int vertex) override {
        const Audio::SongVertex* at = mChart.GetVertexByIndex(vertex);
        if (at == nullptr || at->mTime * 0.001f >= mSongTime) {
            return -1.0f;
        }
        constexpr float kScores[3] = {0.95f, 0.6f, 0.2f};
        return kScores[vertex % 3];
    }
    uint32_t FrameNumber() override { return ++mFrame; }
    int EffectTexture(int slot) override {
        const auto bound = mEffects.find(slot);
        return bound != mEffects.end() ? bound->second : -1;
    }
    bool NextSequenceBeginMs(int32_t, int32_t, int32_t&) override { return false; }

    // The chart of the disc's first demo song; the song time sits 0.1 s
    // into its third tube starting after 8 s.
    bool Load(const char* path) {
        uint32_t size = 0;
        void* image = cVKFileSystem::Load(path, &size, 0, false);
        if (image == nullptr) {
            return false;
        }
        const bool loaded = mChart.LoadImage(static_cast<const uint8_t*>(image), size);
        operator delete[](image);
        int tubes = 0;
        for (int i = 0; loaded && i < mChart.GetVertexCount(); ++i) {
            const Audio::SongVertex* vertex = mChart.GetVertexByIndex(i);
            if (vertex->mKind == Audio::SongVertex::kTubeStart && vertex->mTime > 8000.0f &&
                ++tubes == 3) {
                mSongTime = vertex->mTime * 0.001f + 0.1f;
                break;
            }
        }
        return loaded;
    }

    Audio::cSongInfo mChart;
    float mSongTime = 0.0f;
    uint32_t mFrame = 0;
    // Effect slot -> texture; only the glow scene binds any.
    std::map<int, int> mEffects;
};

constexpr const char* kKaraokeChart = "data/audio/Music/007/karaoke.bts";
constexpr uint32_t kKaraokeType = 2;
constexpr uint32_t kKaraokeCoopType = 2 | 4;
constexpr float kCoopSongTime = 3.5f;
constexpr int kGlowFrames = 27;

// The lane over the demo chart: tubes ahead, one being sung in its score
// colour, lyrics with hyphens, the pitch marker and the page markers.
void DrawKaraoke(cHUDMan& hud) {
    cSceneKaraoke karaoke;
    if (!karaoke.Load(kKaraokeChart)) {
        std::fprintf(stderr, "hudscene: %s could not be read; the lane shows no chart\n",
                     kKaraokeChart);
    }
    SetHudKaraoke(&karaoke);
    hud.DisplayElement(0, HUD_KARAOKE, tUniVar32(0), tUniVar32(0));
    hud.Render();
    SetHudKaraoke(nullptr);
}

// A co-op chart in songgen's form: the singers take turns every four
// notes, and the pages turn every eight beats (4 s at 120 beats a minute),
// here in the gap between the first singer's line and the second's.
songgen::SongSource CoopSong() {
    songgen::SongSource song;
    song.tempo = 120.0;
    song.beats = 24;
    struct tNote {
        double beat;
        double length;
        int note;
        const char* syllable;
    };
    constexpr tNote kNotes[] = {{2.0, 1.0, 60, "sing"},  {3.0, 1.0, 62, "a"},
                                {4.0, 1.0, 64, "-long"}, {5.5, 2.0, 62, "now"},
                                {9.0, 1.0, 64, "your"},  {10.0, 1.0, 65, "turn"},
                                {11.0, 1.5, 67, "to"},   {12.5, 2.0, 64, "shine"}};
    for (const tNote& note : kNotes) {
        songgen::MelodyNote melody;
        melody.startBeat = note.beat;
        melody.lengthBeats = note.length;
        melody.note = note.note;
        melody.syllable = note.syllable[0] == '-' ? note.syllable + 1 : note.syllable;
        melody.joinsPrevious = note.syllable[0] == '-';
        song.melody.push_back(melody);
    }
    return song;
}

// Co-operative karaoke: two humans, the first singing the end of its line
// while the second's line comes in; the tubes ahead in each singer's
// colour, each page tinted for its singer, the page marker's two halves in
// the colours of the singers on either side of it, and the singer icons on
// (the mediator's second argument for two players).
void DrawKaraokeCoop(cHUDMan& hud) {
    cSceneKaraoke karaoke;
    const songgen::Bytes chart = songgen::WriteChart(CoopSong());
    karaoke.mChart.LoadImage(chart.data(), chart.size());
    karaoke.mSongTime = kCoopSongTime;
    cSceneGame& game = SceneGame();
    game.gameType = kKaraokeCoopType;
    game.humans = 2;
    SetHudKaraoke(&karaoke);
    hud.DisplayElement(0, HUD_KARAOKE, tUniVar32(0), tUniVar32(1));
    hud.Render();
    SetHudKaraoke(nullptr);
    game.gameType = 0;
    game.humans = 1;
}

// The stand-in pictures of the effect slots the lane draws with, white so
// that the lane's colours show as they are: the flames in soft vertical
// bands, the haze a plain vertical ramp, the spark a soft disc.
enum class eStandIn { kFlames, kHaze, kSpark };

int AddEffectStandIn(const char* name, eStandIn kind) {
    constexpr int kSize = 32;
    auto* texels =
        static_cast<uint8_t*>(operator new[](static_cast<size_t>(kSize * kSize * 4), 0, 32));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float ramp = static_cast<float>(y) / static_cast<float>(kSize - 1);
            float alpha = ramp;
            if (kind == eStandIn::kFlames) {
                alpha = ramp * (0.5f + 0.5f * static_cast<float>((x * 5) % 16) / 15.0f);
            } else if (kind == eStandIn::kSpark) {
                const float dx = static_cast<float>(x) - 15.5f;
                const float dy = static_cast<float>(y) - 15.5f;
                alpha = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 256.0f);
            }
            // RGBA8 tiles of 4 x 4 texels: the AR half, then the GB half.
            const int tile = (y / 4) * (kSize / 4) + x / 4;
            const int at = tile * 64 + ((y % 4) * 4 + x % 4) * 2;
            texels[at] = static_cast<uint8_t>(255.0f * alpha);
            texels[at + 1] = 255;
            texels[at + 32] = 255;
            texels[at + 33] = 255;
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels), name, kSize, kSize, 0,
                                      GM_TEXFMT_RGBA8, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, true,
                                      true, -1);
}

// The frames before a scene's last one: the HUD runs over the real
// textures, and what it draws goes nowhere.
class cUndrawnGraphics final : public iHudGraphics {
public:
    explicit cUndrawnGraphics(iHudGraphics& real) : mReal(real) {}
    int AddTexture(const KilnShape::Shape* shape, const char* name) override {
        return mReal.AddTexture(shape, name);
    }
    void RemoveTexture(int id) override { mReal.RemoveTexture(id); }
    unsigned GetTextureWidth(int id) override { return mReal.GetTextureWidth(id); }
    unsigned GetTextureHeight(int id) override { return mReal.GetTextureHeight(id); }
    int GetTVDisplayFormat() override { return mReal.GetTVDisplayFormat(); }
    void BeginHudPass(float) override {}
    void EndHudPass() override {}
    sDrawState& DrawState() override { return mState; }
    void SetPixelTest(eGMDepthTestMode, eGMAlphaTestMode, unsigned) override {}
    void SetTexture(int, unsigned) override {}
    void RenderTriStrip(int, const tVkVertex*) override {}
    void QueueTextQuads(int, const tHudTextVertex*, int) override {}

private:
    iHudGraphics& mReal;
    sDrawState mState = sDrawState::s_defaultDrawState;
};

// The lane of the demo chart while the first singer's flourish is at its
// top level: 27 frames after the lane first saw that level, the glow over
// the whole lane is 0.45 s into its colour ramp (past white towards the
// top colours, with its bump) and the sparks stream from the pitch marker.
// The scene loads no effect set, so it binds white stand-ins to the flames,
// haze and top-level spark slots.
void DrawKaraokeGlow(cHUDMan& hud) {
    cSceneKaraoke karaoke;
    if (!karaoke.Load(kKaraokeChart)) {
        std::fprintf(stderr, "hudscene: %s could not be read; the lane shows no chart\n",
                     kKaraokeChart);
    }
    karaoke.mEffects[hudkaraoke::kGlowFlames] = AddEffectStandIn("mfx1", eStandIn::kFlames);
    karaoke.mEffects[hudkaraoke::kGlowHaze] = AddEffectStandIn("mfx2", eStandIn::kHaze);
    karaoke.mEffects[cHudParticleSystem::kTopLevelSlot] =
        AddEffectStandIn("kpsu", eStandIn::kSpark);
    cSceneGame& game = SceneGame();
    game.gameType = kKaraokeType;
    SetHudKaraoke(&karaoke);
    cMsgBus bus;
    cMsgBus* const previousBus = cMsgBus::ms_instance;
    cMsgBus::ms_instance = &bus;
    bus.Init();
    // The status stays in the read window for every frame of the scene.
    FlourishStatusMsg top;
    top.mDancer = 0;
    top.mStarLevelIsTwoOrMore = 1;
    top.mStarLevel = 2;
    bus.WriteMsg(top);
    bus.Update();
    iHudGraphics& graphics = HudGraphics();
    cUndrawnGraphics undrawn(graphics);
    hud.DisplayElement(0, HUD_KARAOKE, tUniVar32(0), tUniVar32(0));
    SetHudGraphics(&undrawn);
    for (int frame = 0; frame < kGlowFrames; ++frame) {
        hud.Render();
        hud.Update();
        karaoke.mSongTime += 1.0f / 60.0f;
    }
    SetHudGraphics(&graphics);
    hud.Render();
    // The next frame of the scene starts the glow over again.
    hud.RemoveElement(0, HUD_KARAOKE);
    hud.Update();
    cMsgBus::ms_instance = previousBus;
    SetHudKaraoke(nullptr);
    game.gameType = 0;
}

constexpr Scene kScenes[] = {
    {"quads", "every textured-quad form over the HUD's pictures", 0, &DrawQuads},
    {"text", "both HUD fonts: shadow, outline, alignment, digit cells", 0, &DrawText},
    {"names", "player names, dance and karaoke layouts, 4:3", 0, &DrawNames},
    {"names-16x9", "player names, dance and karaoke layouts, 16:9", 1, &DrawNames},
    {"micvolume", "the microphone volume meter while it is raised", 0, &DrawMicVolume},
    {"karaoke", "the karaoke lane over the demo song's chart, 4:3", 0, &DrawKaraoke},
    {"karaoke-16x9", "the karaoke lane over the demo song's chart, 16:9", 1, &DrawKaraoke},
    {"lane-coop", "co-op karaoke: both singers' tubes, page tints and markers", 0,
     &DrawKaraokeCoop},
    {"lane-glow", "the karaoke lane's flourish glow at the top level", 0, &DrawKaraokeGlow},
    {"feedback-words", "every drawn feedback word kind at a small and a large dancer", 0,
     &DrawFeedbackWords},
    {"chargers", "the single charge bar and both dancers' sectioned gauges", 0, &DrawChargers},
    {"flourish-panel", "both flourish panels, one growing and one shrinking", 0,
     &DrawFlourishPanel},
    {"combo", "a five-swing combo guide halfway through", 0, &DrawCombo},
    {"editor-meters", "both editor progress meters and a flash", 0, &DrawEditorMeters},
    {"metronome", "swing, wave, one-way and shaking beat balls with trails and pulses", 0,
     &DrawMetronome},
    {"groovy-name", "both players' groovy names, 4:3", 0, &DrawGroovyName},
    {"groovy-name-16x9", "both players' groovy names, 16:9", 1, &DrawGroovyName},
    {"bubble", "both players' karaoke combo bubbles with their pies", 0, &DrawBubble},
    {"sabotage-icon", "a coming sabotage's icons beside the giver's picture", 0, &DrawSabotageIcon},
};

}  // namespace

std::span<const Scene> Scenes() {
    return kScenes;
}

host::video::Picture RenderHudScene(const Scene& scene, const std::string& discRoot) {
    host::video::Picture picture;
    host::disc::SetRoot(discRoot);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&scene, &picture] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        man->SetTVDisplayFormat(scene.tvFormat);
        man->SetScreenClearColour(tRGB{0.1f, 0.15f, 0.25f});
        cSceneGame game;
        SetHudGame(&game);
        auto* hud = new cHUDMan(2);
        hud->LoadAssets();
        hud->EnableAllElements(-1);
        cHUDMan::m_pCurrHUD = hud->mPlayerHUD[0];
        for (int frame = 0; frame < 2; ++frame) {
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            scene.draw(*hud);
            man->DrawFrame();
        }
        picture = renderscene::ReadShownPicture(*man);
        delete hud;
        SetHudGame(nullptr);
        cVKFileSystem::CloseFileSystem();
        return 0;
    });
    host::disc::ResetHostSettings();
    return picture;
}

}  // namespace hudscene
