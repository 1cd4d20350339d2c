/*
 * Runs HUD code without a renderer, a movie player or a game. The fixture owns one fake for each
 * of these interfaces and a message bus, and installs pointers to them in global slots, so the
 * HUD's draws and movie calls end up in public vectors that tests read back. Data flows the other
 * way from the game fake, whose answers come mostly from plain fields set by the test. The manager
 * is made after the fakes are installed and deleted before they are taken away.
 */
#pragma once

// Recording stand-ins for the HUD's neighbours: a graphics seam that keeps
// every quad, text list and texture call, a movie that keeps every script
// call, and a scripted game. HudTest installs them and a two-player manager
// with every id enabled.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "hud/FontFx.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "render/DrawState.h"
#include "render/ImmediateTypes.h"
#include "support/engine/engine_machine.h"
#include "support/font_fixture.h"

namespace hudtest {

// One strip as it stood when drawn: the texture then bound to slot 0, the corners, and the sort
// key then in the draw state.
struct tQuad {
    int texture = -1;
    tVkVertex v[4];
    uint32_t sortKey = 0;
};

struct tTextList {
    int texture = -1;
    std::vector<tHudTextVertex> corners;
};

class cRecordingGraphics final : public iHudGraphics {
public:
    // Ids start at 100 and rise by one; a removed id is not handed out again.
    int AddTexture(const KilnShape::Shape*, const char* name) override {
        added.emplace_back(name);
        return nextId++;
    }
    void RemoveTexture(int id) override { removed.push_back(id); }
    // Looks before indexing because operator[] on a map would insert an entry. An id without a
    // size reads as 0.
    unsigned GetTextureWidth(int id) override { return sizes.count(id) ? sizes[id].first : 0; }
    unsigned GetTextureHeight(int id) override { return sizes.count(id) ? sizes[id].second : 0; }
    int GetTVDisplayFormat() override { return format; }
    // The open count rises here and falls in EndHudPass, so it returns to 0 when the passes are
    // balanced.
    void BeginHudPass(float width) override {
        passWidths.push_back(width);
        ++open;
    }
    void EndHudPass() override { --open; }
    sDrawState& DrawState() override { return state; }
    void SetPixelTest(eGMDepthTestMode, eGMAlphaTestMode, unsigned) override {}
    void SetTexture(int id, unsigned slot) override {
        if (slot == 0) {
            boundTexture = id;
        }
    }
    // A count other than 4 fails the test without stopping it, so the loop checks count as well
    // and does not read past a shorter strip.
    void RenderTriStrip(int count, const tVkVertex* vertices) override {
        EXPECT_EQ(count, 4);
        tQuad quad;
        quad.texture = boundTexture;
        for (int i = 0; i < 4 && i < count; ++i) {
            quad.v[i] = vertices[i];
        }
        quad.sortKey = DS_GET(state, 2, ALPHASORTKEY);
        quads.push_back(quad);
    }
    // The count is in quads, so 3 quads copy 12 corners. Copying lets the record outlive the
    // caller's buffer.
    void QueueTextQuads(int texture, const tHudTextVertex* corners, int count) override {
        texts.push_back({texture, std::vector<tHudTextVertex>(corners, corners + 4 * count)});
    }

    std::vector<std::string> added;
    std::vector<int> removed;
    std::map<int, std::pair<unsigned, unsigned>> sizes;
    int nextId = 100;
    int format = 0;
    std::vector<float> passWidths;
    int open = 0;
    sDrawState state;
    int boundTexture = -1;
    std::vector<tQuad> quads;
    std::vector<tTextList> texts;
};

struct tCall {
    std::string function;
    std::string path;
    std::vector<std::string> arguments;
};

class cRecordingMovie final : public iHudMovie {
public:
    void VexCallFunction(const char* function, const char* path, int count,
                         const char* const* arguments) override {
        // A std::string must not be built from a null pointer, so a null path is recorded as an
        // empty one and the two look alike.
        tCall call{function, path != nullptr ? path : "", {}};
        for (int i = 0; i < count; ++i) {
            call.arguments.emplace_back(arguments[i]);
        }
        calls.push_back(call);
    }
    std::vector<tCall> calls;
};

class cScriptedGame final : public iHudGame {
public:
    bool HasCurrentEvent() override { return hasEvent; }
    // The controllers vector answers this and ControllerIndex: with {2, 0} there are two humans,
    // human 1 has controller 0, and human 2 gets -1.
    int32_t HumanPlayerCount() override { return static_cast<int32_t>(controllers.size()); }
    int32_t ControllerIndex(int32_t human) override {
        return human >= 0 && human < HumanPlayerCount() ? controllers[human] : -1;
    }
    uint32_t GameType() override { return gameType; }
    int32_t PadButtonCount(int32_t) override { return 11; }
    bool PadButtonHeld(int32_t controller, int32_t button) override {
        return held.count({controller, button}) != 0;
    }
    bool GetHumanDancer(int32_t index, tHudDancer& out) override {
        return Pick(humans, index, out);
    }
    bool GetComputerDancer(int32_t index, tHudDancer& out) override {
        return Pick(computers, index, out);
    }
    bool IsBatteryLow(int32_t slot) override { return lowBattery.count(slot) != 0; }
    float GetMicVolume() override { return micVolume; }
    void SetMicVolume(float volume) override { micVolume = volume; }
    // Kept apart from micVolume so that a test can tell which setter ran; the field holds -1 until
    // the first call.
    void SetOptionsMicVolume(float volume) override { optionsVolume = volume; }
    bool IsSongPlaying() override { return playing; }
    float GetSongTime() override { return songTime; }
    float GetSongLength() override { return songLength; }
    int32_t GetNumBeats() override { return numBeats; }
    // A steady beat from time 0: at 500 ms a beat, beat 3 falls at 1500.
    float BeatNumberToMs(int32_t beat) override { return static_cast<float>(beat) * beatMs; }
    uint32_t LastSequenceBeatsMs() override { return sequenceMs; }
    cVKString GetLocalTime(int32_t seconds) override {
        cVKString text;
        text.printf("t%d", seconds);
        return text;
    }

    bool hasEvent = true;
    std::vector<int32_t> controllers;
    uint32_t gameType = 0;
    std::set<std::pair<int32_t, int32_t>> held;
    std::vector<tHudDancer> humans;
    std::vector<tHudDancer> computers;
    std::set<int32_t> lowBattery;
    float micVolume = 0.5f;
    float optionsVolume = -1.0f;
    bool playing = true;
    float songTime = 0.0f;
    float songLength = 0.0f;
    int32_t numBeats = 0;
    float beatMs = 500.0f;
    uint32_t sequenceMs = 0;

private:
    // Serves both dancer lists. With an index outside the list it returns false and leaves out
    // untouched.
    static bool Pick(const std::vector<tHudDancer>& list, int32_t index, tHudDancer& out) {
        if (index < 0 || index >= static_cast<int32_t>(list.size())) {
            return false;
        }
        out = list[static_cast<size_t>(index)];
        return true;
    }
};

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHudGraphics(&graphics);
        SetHudMovie(&movie);
        SetHudGame(&game);
        cMsgBus::ms_instance = &bus;
        bus.Init();
    }
    // The manager goes first, while the bus and the fakes are still installed. The globals are
    // then cleared because they would otherwise point into a destroyed fixture once the test ends.
    void TearDown() override {
        delete man;
        man = nullptr;
        cMsgBus::ms_instance = nullptr;
        SetHudGraphics(nullptr);
        SetHudMovie(nullptr);
        SetHudGame(nullptr);
    }
    // A manager for `players` with every id enabled on every list.
    cHUDMan& MakeMan(int players = 2) {
        // The fixture owns the manager through this one pointer, so call MakeMan again only after
        // the previous manager is deleted.
        man = new cHUDMan(players);
        man->EnableAllElements(-1);
        return *man;
    }
    cHUDFXMan& List(int player) { return *man->mPlayerHUD[player]; }
    // Runs `body` on the engine heap with a text font (glyphs 32-126, 6 × 10,
    // advancing 8); the manager made inside goes with it.
    void WithTextFont(const std::function<void()>& body) {
        support::FontFixture fixture;
        fixture.AddRun(32, 126, 6, 10, 8);
        const std::vector<uint8_t> image = fixture.Image();
        support::RunWithEngineHeap([&] {
            cHUDMan::mFontVandelText =
                new cFontFx("text", reinterpret_cast<const char*>(image.data()),
                            static_cast<int>(image.size()), 0);
            cHUDMan::mFontVandelText->calcFixedWidth();
            body();
            // Deleted inside the lambda because the manager was made while the engine heap was in
            // use. The null then makes the delete in TearDown do nothing. A fatal assertion in
            // body returns from body alone, so this cleanup still runs.
            delete man;
            man = nullptr;
        });
    }
    // The calls of one function, in order.
    std::vector<tCall> CallsOf(const std::string& function) const {
        std::vector<tCall> out;
        for (const tCall& call : movie.calls) {
            if (call.function == function) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Posts messages and makes them readable, as one bus update does.
    template <class T>
    void Deliver(const std::vector<T>& messages) {
        for (const T& msg : messages) {
            bus.WriteMsg(msg);
        }
        // One update for the whole batch, so the messages become readable together.
        bus.Update();
    }

    cRecordingGraphics graphics;
    cRecordingMovie movie;
    cScriptedGame game;
    cMsgBus bus;
    cHUDMan* man = nullptr;
};

}  // namespace hudtest
