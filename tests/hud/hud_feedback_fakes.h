#pragma once

// Stand-ins for the feedback and gauge tests: a scripted dance seam with a
// move query per dancer, a recording of the cue sounds and the stage's
// two-dancer flag; localised texts that echo their key; a small item
// database with four-swing combos and a five-swing one; every HUD texture
// slot bound to a 128 × 32 picture; and the HUD font.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../dance/moves/moves_fixture.h"
#include "dance/moves/MoveQuery.h"
#include "gamedata/backend/GameDataServices.h"
#include "hud/MovingHud.h"
#include "hud/hud_dance_services.h"
#include "hud_fakes.h"
#include "support/engine/engine_machine.h"

namespace hudtest {

class cFeedbackDance final : public cHudNoDance {
public:
    bool HasMoves(int32_t dancer) override { return query[dancer & 1] != nullptr; }
    bool IsSongLooping() override { return looping; }
    MoveQuery* GetMoveQuery(int32_t dancer) override {
        return dancer == 0 || dancer == 1 ? query[dancer] : nullptr;
    }
    int32_t CurrentEventType() override { return eventType; }
    void PlayCueSound(int32_t dancer, int32_t sound) override { sounds.push_back({dancer, sound}); }
    bool StageHasTwoDancers() override { return twoDancers; }

    MoveQuery* query[2] = {nullptr, nullptr};
    bool looping = false;
    int32_t eventType = 0;
    bool twoDancers = false;
    std::vector<std::pair<int32_t, int32_t>> sounds;
};

// Each key's text is the key itself, widened; unknown keys (and "") have
// none.
class cEchoTexts final : public cQuietGameDataServices {
public:
    using cQuietGameDataServices::GetStringByName;
    const char16_t* GetStringByName(const char* key, bool) override {
        if (key == nullptr || key[0] == '\0') {
            return nullptr;
        }
        std::u16string& text = texts[key];
        text.assign(key, key + std::char_traits<char>::length(key));
        return text.c_str();
    }

    std::map<std::string, std::u16string> texts;
};

class HudFeedbackTest : public HudTest {
protected:
    static constexpr int kTextureBase = 1000;
    // Sequences 0-2: pop level 1 with four swings, danced by dancer 0 as
    // up, down, out, jump. Sequence 3: pop level 3 with five swings, danced
    // by dancer 0 as up, down, out, jump, spin.
    static constexpr int kFiveSwingCombo = 3;

    void SetUp() override {
        HudTest::SetUp();
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        for (int i = 0; i < 2; ++i) {
            mDb->AddGroovy(movestest::MakeGroovy(i, kDanceStylePop, 1, 4));
        }
        for (int i = 0; i < 3; ++i) {
            mDb->AddSequence(movestest::MakeSequence(i, kDanceStylePop, 1, 4));
        }
        mDb->AddSequence(movestest::MakeSequence(kFiveSwingCombo, kDanceStylePop, 3, 5));
        ItemDB::spInstance = mDb.get();
        SetSongBeats(&mBeats);
        SetHudDance(&dance);
        SetGameDataServices(&texts);
        game.numBeats = 480;
        game.beatMs = 500.0f;  // the last beat at 239.5 s
        for (int i = 0; i < 2; ++i) {
            cMovingHud::mDancerRects[i] = cMovingHud::tRect{};
            cMovingHud::mDancerCenters[i] = t2Vector(0.0f, 0.0f);
        }
    }
    void TearDown() override {
        SetGameDataServices(nullptr);
        SetHudDance(nullptr);
        SetSongBeats(nullptr);
        ItemDB::spInstance = nullptr;
        HudTest::TearDown();
    }
    // Runs `body` on the engine heap with a two-player manager whose texture
    // slots are all bound, and the HUD font (glyphs 32-126, 6 × 10).
    void Run(const std::function<void()>& body) {
        support::FontFixture fixture;
        fixture.AddRun(32, 126, 6, 10, 8);
        const std::vector<uint8_t> image = fixture.Image();
        support::RunWithEngineHeap([&] {
            cHUDMan::mFontVandelHud =
                new cFontFx("hud", reinterpret_cast<const char*>(image.data()),
                            static_cast<int>(image.size()), 0);
            cHUDMan::mFontVandelHud->calcFixedWidth();
            MakeMan();
            for (int slot = 0; slot < cHUDMan::kNumTextures; ++slot) {
                man->mTextureIds[slot] = kTextureBase + slot;
                graphics.sizes[kTextureBase + slot] = {128, 32};
            }
            body();
            delete man;
            man = nullptr;
            delete cHUDMan::mFontVandelHud;
            cHUDMan::mFontVandelHud = nullptr;
        });
    }
    // Places dancer `d` on screen: its box centred on `centre`.
    static void PlaceDancer(int d, t2Vector centre, float width, float height) {
        cMovingHud::mDancerCenters[d] = centre;
        cMovingHud::mDancerRects[d] =
            cMovingHud::tRect{centre.x - width * 0.5f, centre.y - height * 0.5f, width, height};
    }
    // The live element of `id` in a player's list, as its class.
    template <class T>
    T* Live(int player, eHUDElementID id) {
        return dynamic_cast<T*>(List(player).GetElement(id));
    }
    // The quads drawn with the texture of `slot`.
    std::vector<tQuad> QuadsOf(int slot) const {
        std::vector<tQuad> out;
        for (const tQuad& quad : graphics.quads) {
            if (quad.texture == kTextureBase + slot) {
                out.push_back(quad);
            }
        }
        return out;
    }
    // A textured quad's left edge and drawn width (its far edge lies one
    // unit inside the full size).
    static float Left(const tQuad& quad) { return quad.v[0].pos.x; }
    static float Width(const tQuad& quad) { return quad.v[1].pos.x - quad.v[0].pos.x + 1.0f; }
    template <class T>
    void Post(const T& msg) {
        bus.WriteMsg(msg);
    }
    // Count of readable messages of a type.
    template <class T>
    int Readable() const {
        int n = 0;
        for (const T* m = bus.ReadFrameMsg<T>(); m != nullptr; m = bus.NextReadFrameMsg(m)) {
            ++n;
        }
        return n;
    }

    std::unique_ptr<ItemDB> mDb;
    cConstantTempoBeats mBeats{120.0f};  // 500 ms beats
    cFeedbackDance dance;
    cEchoTexts texts;
};

}  // namespace hudtest
