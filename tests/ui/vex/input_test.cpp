// The runtime's input: the packed words, the queue the host fills between
// updates, and what a tick makes of it (clip events, clips used as
// buttons, the button state machine over the buttons last drawn, drags).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "running_runtime.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexSavedInput.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

using namespace vextest;

constexpr int kPointer0 = 2;  // the first pointer's controller
constexpr int kRemote0 = 4;   // the first remote's button controller

TEST(VexInputWords, PackAndDecodeRoundTrip) {
    struct PointerCase {
        int32_t x, y, controller;
    };
    for (const PointerCase& c : {PointerCase{0, 0, 2}, PointerCase{-5, 100, 3},
                                 PointerCase{1023, 2047, 2}, PointerCase{-1024, 7, 3}}) {
        const uint32_t word = VexPackPointerInput(c.x, c.y, c.controller);
        EXPECT_EQ(word & 3u, 0u);
        const VexDecodedInput in = VexDecodeInput(word);
        EXPECT_TRUE(in.pointer);
        EXPECT_EQ(in.x, c.x) << c.x;
        EXPECT_EQ(in.y, c.y) << c.y;
        EXPECT_EQ(in.controller, c.controller);
        EXPECT_EQ(in.type, kVexInputPointerMove);
        EXPECT_EQ(in.state, kVexInputMove);
    }
    // Positions beyond the word's range are clamped, not wrapped.
    struct Clamp {
        int32_t x, y, wantX, wantY;
    };
    for (const Clamp& c : {Clamp{5000, 3000, 1023, 2047}, Clamp{-5000, -7, -1024, 0}}) {
        const VexDecodedInput in = VexDecodeInput(VexPackPointerInput(c.x, c.y, 2));
        EXPECT_EQ(in.x, c.wantX) << c.x;
        EXPECT_EQ(in.y, c.wantY) << c.y;
    }
    const uint32_t word = VexPackButtonInput(0x7FFF, 4, 7);
    EXPECT_EQ(word, 1u | (7u << 2) | (4u << 10) | (0x7FFFu << 17));
    const VexDecodedInput in = VexDecodeInput(word);
    EXPECT_FALSE(in.pointer);
    EXPECT_EQ(in.type, 0x7FFF);
    EXPECT_EQ(in.state, 4);
    EXPECT_EQ(in.controller, 7);
}

TEST(VexInputEntryPoints, AreIgnoredBeforeStartUp) {
    // No pool: nothing to queue into, nothing breaks.
    VexAddToInputQueue(65, 0, kRemote0);
    VexSetDPDPosition(1, 2, 0);
    VexAddToInputAnalogQueue({0.5f, 0.5f, 4, kVexInputStickLeft});
    VexFlushInputQueue();
    EXPECT_EQ(VexGetDPDEventControllerId(), 13);
}

class InputRuntime : public RunningRuntime {
protected:
    // Updates one frame period at a time.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            VexUpdate(33);
        }
    }
    void Pointer(int x, int y) { VexSetDPDPosition(x, y, 0); }
    void Press() { VexAddToInputQueue(0, kVexInputPress, kPointer0); }
    void Release() { VexAddToInputQueue(0, kVexInputRelease, kPointer0); }
};

TEST_F(InputRuntime, TheQueueCollapsesRepeatsDropsOverflowAndFlushes) {
    Load(MovieWith(1));
    VexUpdate(0);
    VexAddToInputQueue(65, 0, kRemote0);
    VexAddToInputQueue(65, 0, kRemote0);  // a repeat of the last word
    VexAddToInputQueue(65, 1, kRemote0);
    VexAddToInputQueue(65, 0, kRemote0);  // not the last word any more
    EXPECT_EQ(gpPool->InputCount(), 3u);
    for (int i = 0; i < 100; ++i) {
        VexSetDPDPosition(i, i, 0);
    }
    EXPECT_EQ(gpPool->InputCount(), VexGetInitParms().nInputQueueSize) << "capacity 64";
    VexFlushInputQueue();
    EXPECT_EQ(gpPool->InputCount(), 0u);

    VexAddToInputAnalogQueue({0.25f, -0.5f, 5, kVexInputStickRight});
    EXPECT_EQ(gpPool->Stick(kVexInputStickRight).x, 0.25f);
    EXPECT_EQ(gpPool->Stick(kVexInputStickRight).y, -0.5f);
    EXPECT_EQ(gpPool->Stick(kVexInputStickRight).controller, 5);
    const VexDecodedInput analog = VexDecodeInput(gpPool->InputAt(0));
    EXPECT_EQ(analog.type, kVexInputStickRight);
    EXPECT_EQ(analog.state, 0);
    EXPECT_EQ(analog.controller, 5);
    Tick();
    EXPECT_EQ(gpPool->InputCount(), 0u) << "a tick empties the queue";
}

TEST_F(InputRuntime, InputBeforeAnyMovieIsDropped) {
    VexAddToInputQueue(65, 0, kRemote0);
    VexUpdate(33);
    EXPECT_EQ(gpPool->InputCount(), 0u);
}

// A root movie with one clip (character 2: shape 1, 10 × 10) at (100, 100)
// whose clip actions log the input events they get.
vexmovie::Movie ClipMovie() {
    vexmovie::Movie movie = MovieWith(1, 1);
    movie.characters.resize(3);
    vexmovie::Character& sprite = movie.characters[2];
    sprite.kind = kVexCharacterSprite;
    sprite.frames.resize(1);
    sprite.frames[0].controls = {Place(1, 1)};
    vexmovie::Control place = Place(1, 2, "clip");
    place.place.flags |= kVexPlaceHasClipActions;
    place.place.matrix.tx = 100.0f;
    place.place.matrix.ty = 100.0f;
    const std::pair<uint32_t, const char*> events[] = {
        {0x10, "mouseDown"}, {0x20, "mouseUp"},   {0x400, "press"},
        {0x800, "release"},  {0x1000, "outside"}, {0x2000, "rollOver"},
        {0x4000, "rollOut"}, {0x40, "keyDown"},   {0x80, "keyUp"},
    };
    for (const auto& [bit, text] : events) {
        place.place.clipActions.push_back({bit, 0, Log(text)});
    }
    place.place.clipActions.push_back({0x20000, 65, Log("keyPress")});
    movie.characters[0].frames[0].controls = {place};
    return movie;
}

TEST_F(InputRuntime, KeysReachClipActionsAndOnlyTheirOwnKeyPress) {
    Load(ClipMovie());
    VexUpdate(0);
    gLog.clear();
    VexAddToInputQueue(65, kVexInputPress, kRemote0);
    Tick(2);  // queued by one tick, run by the next
    // Key presses go to the front of the queue.
    EXPECT_EQ(gLog, (std::vector<std::string>{"log keyPress", "log keyDown"}));
    gLog.clear();
    VexAddToInputQueue(66, kVexInputPress, kRemote0);
    VexAddToInputQueue(66, kVexInputRelease, kRemote0);
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log keyDown", "log keyUp"}));
}

TEST_F(InputRuntime, APointerPressesAndReleasesTheClipUnderIt) {
    Load(ClipMovie());
    VexUpdate(0);
    VexCIH* clip = Child(Level(0), 1);
    ASSERT_NE(clip, nullptr);
    gLog.clear();

    // Moving onto the clip rolls over it; pressing there presses it.
    Pointer(105, 105);
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log rollOver"}));
    EXPECT_EQ(clip->controllers[0], kPointer0) << "the roll-over controller";
    gLog.clear();
    Press();
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log mouseDown", "log press"}));
    gLog.clear();
    // Released away from it: release outside, then the roll-out.
    Pointer(300, 300);
    Release();
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log rollOut", "log mouseUp", "log outside"}));
    gLog.clear();

    // Press and release on it: a release.
    Pointer(101, 101);
    Press();
    Release();
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log rollOver", "log mouseDown", "log press",
                                              "log mouseUp", "log release"}));
    gLog.clear();
    // Mouse events reach every clip with such actions, hit or not.
    Pointer(0, 0);
    Press();
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log rollOut", "log mouseDown"}));
}

TEST_F(InputRuntime, AMaskedClipTakesNoInput) {
    Load(ClipMovie());
    VexUpdate(0);
    VexCIH* clip = Child(Level(0), 1);
    ASSERT_NE(clip, nullptr);
    gpPool->SetInputMask(clip);
    EXPECT_FALSE(gpPool->isInputMasked(clip));
    EXPECT_TRUE(gpPool->isInputMasked(Level(0)));
    gLog.clear();
    VexAddToInputQueue(66, kVexInputPress, kRemote0);
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log keyDown"}));

    // A mask elsewhere shuts the clip out.
    auto* other = new VexCIH(kVexKindSpriteInstance);
    other->AddRef();
    gpPool->SetInputMask(other);
    EXPECT_TRUE(gpPool->isInputMasked(clip));
    gLog.clear();
    VexAddToInputQueue(67, kVexInputPress, kRemote0);
    Tick(2);
    EXPECT_TRUE(gLog.empty());
    gpPool->SetInputMask(nullptr);
    other->Release();
}

// A root movie with a 10 × 10 button (character 3) at (50, 50) whose
// condition actions log their transitions; shapes 1 (up) and 2 (over and
// down) show the state.
vexmovie::Movie ButtonMovie() {
    vexmovie::Movie movie = MovieWithButton();
    vexmovie::Character& button = movie.characters[3];
    const std::pair<uint32_t, const char*> conditions[] = {
        {0x01, "over"},    {0x02, "idle"},   {0x04, "down"},    {0x08, "up"},
        {0x10, "outDown"}, {0x20, "backIn"}, {0x40, "outIdle"},
    };
    for (const auto& [bit, text] : conditions) {
        button.conditions.push_back({bit, Log(text)});
    }
    button.conditions.push_back({uint32_t(70) << 9, Log("key70")});
    vexmovie::Control place = Place(1, 3, "b");
    place.place.matrix.tx = 50.0f;
    place.place.matrix.ty = 50.0f;
    movie.characters[0].frames[0].controls = {place};
    return movie;
}

TEST_F(InputRuntime, ButtonsFollowThePointerThroughTheirStates) {
    Load(ButtonMovie());
    VexUpdate(0);
    VexCIH* button = Child(Level(0), 1);
    ASSERT_NE(button, nullptr);
    // Not drawn yet: not hit.
    Pointer(55, 55);
    Tick();
    EXPECT_TRUE(gLog.empty());
    VexRender();
    EXPECT_EQ(gpPool->RenderedButtonCount(), 1u);
    gLog.clear();

    struct Step {
        int x, y;
        int state;  // -1: a move only
        std::vector<std::string> log;
    };
    const Step steps[] = {
        {55, 55, -1, {"log over"}},
        {55, 55, kVexInputPress, {"log down"}},
        {80, 80, -1, {"log outDown"}},
        {56, 56, -1, {"log backIn"}},
        {56, 56, kVexInputRelease, {"log up"}},
        {90, 90, -1, {"log idle"}},
        // A press that starts off every button presses nothing, even when
        // the pointer then moves onto one.
        {90, 90, kVexInputPress, {}},
        {55, 55, -1, {}},
        {55, 55, kVexInputRelease, {"log over"}},
        // Pressed, left and released outside.
        {55, 55, kVexInputPress, {"log down"}},
        {85, 85, -1, {"log outDown"}},
        // The release ends the press outside; the pointer is off the
        // button, so it also leaves the hover.
        {85, 85, kVexInputRelease, {"log outIdle", "log idle"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        gLog.clear();
        Pointer(s.x, s.y);
        if (s.state >= 0) {
            VexAddToInputQueue(0, s.state, kPointer0);
        }
        Tick();  // button reactions run in the same tick
        EXPECT_EQ(gLog, s.log) << "step " << i;
    }
    gLog.clear();
    VexAddToInputQueue(70, kVexInputPress, kRemote0);
    Tick(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"log key70"})) << "a key-press condition";
}

TEST_F(InputRuntime, ButtonHandlersRunWithTheirConditionsInTheSameTick) {
    Load(ButtonMovie());
    VexUpdate(0);
    // b.onPress = function () { log("onPress") } and the same for the
    // other pointer handlers.
    std::string script;
    for (const char* handler :
         {"onPress", "onRelease", "onRollOut", "onRollOver", "onReleaseOutside"}) {
        script += std::string("Push \"b\"\nGetVariable\nPush \"") + handler +
                  "\"\nDefineFunction \"\" () e_" + handler + "\n" +
                  Log(handler).substr(0, Log(handler).size() - 3) + "e_" + handler +
                  ":\nSetMember\n";
    }
    support::VexScript set(script + "End");
    ASSERT_TRUE(set.ok) << set.error;
    VexRunStreamEntry(set.Begin(), Level(0));
    VexRender();
    const struct {
        int x, y;
        int state;
        std::vector<std::string> log;
    } steps[] = {
        {55, 55, -1, {"log onRollOver", "log over"}},
        {55, 55, kVexInputPress, {"log onPress", "log down"}},
        {80, 80, -1, {"log onRollOut", "log outDown"}},
        {56, 56, -1, {"log onRollOver", "log backIn"}},
        {56, 56, kVexInputRelease, {"log onRelease", "log up"}},
        {56, 56, kVexInputPress, {"log onPress", "log down"}},
        {80, 80, -1, {"log onRollOut", "log outDown"}},
        {80,
         80,
         kVexInputRelease,
         {"log onReleaseOutside", "log outIdle", "log onRollOut", "log idle"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        gLog.clear();
        Pointer(steps[i].x, steps[i].y);
        if (steps[i].state >= 0) {
            VexAddToInputQueue(0, steps[i].state, kPointer0);
        }
        Tick();
        EXPECT_EQ(gLog, steps[i].log) << "step " << i;
    }
    // With an input mask elsewhere the button is neither hovered nor
    // pressed.
    auto* elsewhere = new VexCIH(kVexKindSpriteInstance);
    elsewhere->AddRef();
    gpPool->SetInputMask(elsewhere);
    gLog.clear();
    Pointer(55, 55);
    VexAddToInputQueue(0, kVexInputPress, kPointer0);
    Tick();
    VexAddToInputQueue(0, kVexInputRelease, kPointer0);
    Tick();
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(gpPool->Pointer(0).hovered, nullptr);
    gpPool->SetInputMask(nullptr);
    elsewhere->Release();
}

TEST_F(InputRuntime, TheMinimalMovieButtonTracesOnPressAndRelease) {
    Load(support::MinimalMovie());
    VexUpdate(0);
    VexRender();
    printLog.clear();
    Pointer(50, 20);
    Tick();
    VexAddToInputQueue(0, kVexInputPress, kPointer0);
    VexAddToInputQueue(0, kVexInputRelease, kPointer0);
    Tick();
    EXPECT_EQ(printLog, "VexTrace: pressed\n");
}

TEST_F(InputRuntime, RemovedButtonsLeaveTheRenderedList) {
    Load(ButtonMovie());
    VexUpdate(0);
    VexRender();
    VexRender();
    EXPECT_EQ(gpPool->RenderedButtonCount(), 1u) << "each render starts the list again";
    Pointer(55, 55);
    Tick();
    VexCIH* button = Child(Level(0), 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(gpPool->Pointer(0).hovered, button);
    Level(0)->GetDisplayList()->removeObject(1);
    EXPECT_EQ(gpPool->RenderedButtonCount(), 0u);
    EXPECT_EQ(gpPool->Pointer(0).hovered, nullptr);
    EXPECT_EQ(gpPool->_getButton(55, 55), nullptr);
}

TEST_F(InputRuntime, ADraggedClipFollowsThePointerWithinItsLimits) {
    Load(ClipMovie());
    VexUpdate(0);
    VexCIH* clip = Child(Level(0), 1);
    ASSERT_NE(clip, nullptr);
    VexPointerState& pointer = gpPool->Pointer(0);
    clip->AddRef();
    pointer.dragged = clip;
    pointer.dragOffsetX = 5.0f;
    pointer.dragOffsetY = 5.0f;
    pointer.dragRight = 150.0f;
    pointer.dragBottom = 20.0f;
    Pointer(120, 10);
    Tick();  // the position is taken in this tick, the drag applies in the next
    Tick();
    EXPECT_EQ(clip->matrix.tx, 115.0f);
    EXPECT_EQ(clip->matrix.ty, 5.0f);
    Pointer(400, 200);
    Tick(2);
    EXPECT_EQ(clip->matrix.tx, 150.0f) << "the right limit";
    EXPECT_EQ(clip->matrix.ty, 20.0f) << "the bottom limit";
    Pointer(-50, 0);
    Tick(2);
    EXPECT_EQ(clip->matrix.tx, -55.0f) << "no left limit";
    EXPECT_EQ(clip->matrix.ty, -5.0f) << "no top limit";
}

// What the host received of a recording.
std::vector<uint8_t> gRecorded;
std::vector<std::string> gGrabs;

void InstallRecorder() {
    gVexFuncs.DebugAddSavedInput = [](VexSavedInputRecord* record, int byteCount) {
        gRecorded.insert(gRecorded.end(), record->bytes, record->bytes + byteCount);
    };
    gVexFuncs.DebugSetScreenGrabPending = [](const char* name) { gGrabs.emplace_back(name); };
}

TEST_F(InputRuntime, ARecordedSessionReplaysToTheSameLog) {
    gRecorded.clear();
    gGrabs.clear();
    InstallRecorder();
    VexSetSavedInputsEnabled(true);
    Load(ClipMovie());
    VexUpdate(0);
    gLog.clear();
    Pointer(105, 105);
    Tick(2);
    Press();
    VexUpdate(99);  // recording runs one tick per update
    Release();
    VexAddToInputQueue(66, kVexInputPress, kRemote0);
    Tick(3);
    VexSetSavedInputsEnabled(false);
    const std::vector<std::string> recordedLog = gLog;
    const std::vector<std::string> recordedGrabs = gGrabs;
    const std::vector<uint8_t> recording = gRecorded;
    EXPECT_EQ(recordedLog, (std::vector<std::string>{"log rollOver", "log mouseDown", "log press",
                                                     "log mouseUp", "log release", "log keyDown"}));
    EXPECT_EQ(recordedGrabs, (std::vector<std::string>{"000033", "000066", "000099", "000132",
                                                       "000165", "000198"}));
    // The first record: the movie placed at tick 0.
    const std::vector<uint8_t> movieRecord = {0, 0, 0, 0, 6, 'm', 0};
    ASSERT_GE(recording.size(), movieRecord.size());
    EXPECT_TRUE(std::equal(movieRecord.begin(), movieRecord.end(), recording.begin()));

    // A fresh runtime replays it.
    TearDown();
    SetUp();
    InstallRecorder();
    gGrabs.clear();
    Load(ClipMovie());
    VexStartSavedInputReplay(recording.data(), recording.size());
    VexAddToInputQueue(65, kVexInputPress, kRemote0);
    EXPECT_EQ(gpPool->InputCount(), 0u) << "the host's input waits out the replay";
    int updates = 0;
    while (VexSavedInputReplaying() && updates < 1000) {
        VexUpdate(0);
        ++updates;
    }
    EXPECT_FALSE(VexSavedInputReplaying());
    EXPECT_EQ(gLog, recordedLog);
    EXPECT_EQ(gGrabs, recordedGrabs);
}

TEST_F(InputRuntime, AReplayWaitsForTheMoviesItsRecordingPlaced) {
    Load(ClipMovie());
    VexUpdate(0);
    // Tick 0: movie "m" (loaded already); tick 3: movie "late" placed;
    // tick 4: a key press.
    const uint32_t key = VexPackButtonInput(66, kVexInputPress, kRemote0);
    const std::vector<uint8_t> recording = {
        0,
        0,
        0,
        0,
        6,
        'm',
        0,  //
        0,
        0,
        0,
        3,
        6,
        'l',
        'a',
        't',
        'e',
        0,  //
        0,
        0,
        0,
        4,
        uint8_t(key >> 24),
        uint8_t(key >> 16),
        uint8_t(key >> 8),
        uint8_t(key),
    };
    VexStartSavedInputReplay(recording.data(), recording.size());
    gLog.clear();
    for (int i = 0; i < 20; ++i) {
        VexUpdate(0);
    }
    EXPECT_EQ(VexSavedInputCheckpoint("m"), kVexCheckpointLoadedAndReached);
    EXPECT_EQ(VexSavedInputCheckpoint("late"), kVexCheckpointSeen);
    EXPECT_TRUE(VexSavedInputReplaying());
    EXPECT_EQ(gpPool->InputCount(), 0u) << "the key press waits behind the movie";
    EXPECT_TRUE(gLog.empty());

    // The movie arrives: the replay goes on and the key reaches the clip.
    images.push_back(support::WriteMovie(MovieWith(1)));
    VexLoadAnimation("late", "_level1");
    VexUpdate(0);
    VexSharedPtr<VexFile> file = VexRuntimeLoader()->findFile("late");
    ASSERT_TRUE(file);
    VexRuntimeLoader()->CompleteLoad(file.Get(), View(images.back().vex),
                                     View(images.back().constants), nullptr);
    file.Reset();
    for (int i = 0; i < 20 && VexSavedInputReplaying(); ++i) {
        VexUpdate(0);
    }
    EXPECT_FALSE(VexSavedInputReplaying());
    EXPECT_EQ(VexSavedInputCheckpoint("late"), 0) << "the checkpoints go with the replay";
    Tick(2);  // the queued key is handled by the next whole frames
    EXPECT_EQ(gLog, (std::vector<std::string>{"log keyDown"}));
    EXPECT_EQ(Level(1)->getVtblIndex(), kVexKindMovieRootInstance);
}

TEST_F(InputRuntime, AStreamCutShortEndsItsReplay) {
    Load(ClipMovie());
    VexUpdate(0);
    const uint8_t cut[] = {0, 0, 0, 0, 1, 0};  // an input record missing two bytes
    VexStartSavedInputReplay(cut, sizeof(cut));
    VexUpdate(0);
    EXPECT_FALSE(VexSavedInputReplaying());
    EXPECT_NE(printLog.find("saved input: an input record cut short"), std::string::npos)
        << printLog;
    EXPECT_EQ(gpPool->InputCount(), 0u);
}

}  // namespace
