// The front end's 3D dancer over a recording character-model service: the
// two model slots, the animation choices by mode, the groove beats, the
// script callback, the trainer's scale and black quads, the orientation and
// the shape rectangle.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gamedata/characters/CharRecipe.h"
#include "support/engine/engine_machine.h"
#include "ui/frontend/cFECharacterAnim.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/fe_character_models.h"
#include "ui/host/cVexAnimation.h"

namespace {

using Control = cVex3DCharacterCustomControl;

// Profile slot n holds roster character n; -1 is the trainer. Model slots
// finish loading when the test says so.
class FakeModels final : public iFECharacterModels {
public:
    // Registers itself as the service on construction and clears it on destruction. Locals die in
    // reverse order, so each test declares models before the dancer; that keeps the service
    // registered until the dancer is gone.
    FakeModels() { SetFECharacterModels(this); }
    ~FakeModels() override { SetFECharacterModels(nullptr); }

    // Slot -1 becomes the trainer and any other number is cast straight to the roster enum. The
    // recipe comes from new and the fake keeps no pointer to it, so the fake never frees it.
    cCharRecipe* CreateRecipe(int32_t slot) override {
        auto* recipe = new cCharRecipe();
        recipe->SetCharacter(slot == -1 ? kCharacterTGirl : static_cast<eCharacter>(slot));
        // The single part is added only if SetMax succeeds; otherwise the recipe still carries its
        // character but no part.
        if (recipe->SetMax(1, 1)) {
            recipe->AddPart("part", 0, 1u, nullptr, CACFacialExpEnum{});
        }
        return recipe;
    }
    bool IsFreeModel() override { return free; }
    // Slots are numbered from 0 in the order of the calls and never reused, not even after a
    // purge. The tests rely on this to know a slot in advance: the third setup is slot 2 whatever
    // was purged before it.
    int32_t SetupModel(const cCharRecipe* recipe) override {
        const int32_t slot = next++;
        setups[slot] = recipe->GetCharacter();
        return slot;
    }
    void LoadNewModels() override { ++loads; }
    // operator[] inserts false for a slot it has not seen, so a model counts as not loaded until
    // the test sets its entry.
    bool IsModelLoaded(int32_t slot) override { return loaded[slot]; }
    // There is no real model behind any slot, so the control has to run its updates with a null
    // one.
    cAnimModel* GetModel(int32_t) override { return nullptr; }
    // Only the order of the purges is recorded; the slot's loaded entry stays as it was.
    void PurgeModel(int32_t slot) override { purged.push_back(slot); }
    void FlushChannelCache() override { ++flushes; }
    void UpdatePalette(int32_t slot, eBodyPart, const tHSL&, const tHSL&, const tHSL&) override {
        palettes.push_back(slot);
    }

    bool free = true;
    int32_t next = 0;
    int loads = 0;
    int flushes = 0;
    std::map<int32_t, eCharacter> setups;
    std::map<int32_t, bool> loaded;
    std::vector<int32_t> purged;
    std::vector<int32_t> palettes;
};

// Runs `body` with the engine heap the control's objects come from.
void WithHeap(const std::function<void()>& body) {
    // The run itself must report 0 as well, in addition to whatever the body checks.
    EXPECT_EQ(support::RunWithEngineHeap(body), 0);
}

// Walks through five requests, which the fake answers with model slots 0 to 4. The swap happens
// inside Update, and only when the requested slot reports loaded, so each step sets the flag and
// then updates again.
TEST(Dancer3D, ANewCharacterReplacesTheShownOneOnlyOnceLoaded) {
    WithHeap([] {
        FakeModels models;
        Control dancer(0, false);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterNone);
        dancer.Set3DCharacter(0);  // Kit, model slot 0
        dancer.Load();
        dancer.Update(16);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterNone) << "not loaded yet";
        models.loaded[0] = true;
        dancer.Update(16);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterKit);
        EXPECT_TRUE(dancer.IsCurrentCharacterLoaded());
        // The first character replaces nobody, so there is nothing to reset the controller for.
        EXPECT_EQ(dancer.GetControllerResets(), 0);

        // Two more choices before either loads: Kit stays on screen.
        dancer.Set3DCharacter(1);  // Juno, model slot 1
        dancer.Load();
        // Juno was never shown, so her slot 1 is purged as soon as the newer request takes over,
        // without waiting for Petra to load. Petra then gets slot 2, not the freed number.
        dancer.Set3DCharacter(2);  // Petra takes Juno's place
        dancer.Load();
        EXPECT_EQ(models.purged, std::vector<int32_t>{1}) << "Juno's open request went";
        dancer.Update(16);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterKit);
        // The question is about the character asked for, not the one on screen: Kit is shown and
        // loaded, yet the answer is false while slot 2 is pending.
        EXPECT_FALSE(dancer.IsCurrentCharacterLoaded());
        models.loaded[2] = true;
        dancer.Update(16);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterPetra);
        // The old model is released only at the swap. Purging slot 0 earlier would leave nothing
        // to draw while Petra loads, so 0 comes after 1 in the list.
        EXPECT_EQ(models.purged, (std::vector<int32_t>{1, 0})) << "Kit's model went";
        EXPECT_EQ(dancer.GetControllerResets(), 1);

        // The same roster character again keeps the controller.
        dancer.Set3DCharacter(2);
        dancer.Load();
        models.loaded[3] = true;
        dancer.Update(16);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterPetra);
        EXPECT_EQ(dancer.GetControllerResets(), 1);
        // Another one resets it.
        dancer.Set3DCharacter(-1);
        dancer.Load();
        models.loaded[4] = true;
        dancer.Update(16);
        EXPECT_TRUE(dancer.IsTrainerShown());
        EXPECT_EQ(dancer.GetControllerResets(), 2);
    });
}

// With no free slot Load only leaves the request open, and Update tries it again each time. The
// load count must stay 0 until a slot is free and then reach exactly 1 with no second call to
// Load.
TEST(Dancer3D, WithoutAFreeModelSlotTheLoadWaits) {
    WithHeap([] {
        FakeModels models;
        Control dancer(0, false);
        models.free = false;
        dancer.Set3DCharacter(3);
        dancer.Load();
        EXPECT_EQ(models.loads, 0);
        dancer.Update(16);
        EXPECT_EQ(models.loads, 0);
        models.free = true;
        dancer.Update(16);
        EXPECT_EQ(models.loads, 1);
        // The refused attempts must not have called SetupModel, or the waiting character would not
        // be in slot 0. at() throws if the slot was never set up, where operator[] would quietly
        // add an entry.
        EXPECT_EQ(models.setups.at(0), kCharacterOren);
        models.loaded[0] = true;
        dancer.Update(16);
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterOren);
        // The fake drops the colours it is given, so this checks only that the call reaches the
        // model slot of the shown character.
        dancer.UpdateBodyPartColors(static_cast<eBodyPart>(0), t3Vector(0.1f, 0.2f, 0.3f),
                                    t3Vector(0.4f, 0.5f, 0.6f));
        EXPECT_EQ(models.palettes, std::vector<int32_t>{0});
        // Unloading takes effect at once, without an Update: the dancer shows nobody and the slot
        // is purged within the call.
        dancer.Unload(dancer.GetCurrentSlot());
        EXPECT_EQ(dancer.GetShownCharacter(), kCharacterNone);
        EXPECT_EQ(models.purged, std::vector<int32_t>{0});
    });
}

// The draws a test wants, in order. The values outlive a test, so each test sets the entries it
// depends on and puts gRandomAt back to 0 before every case.
uint32_t gRandom[4] = {};
int gRandomAt = 0;
uint32_t ScriptedRandom() {
    // The mask wraps the index at four, so a fifth draw reads entry 0 again instead of running
    // past the array.
    return gRandom[gRandomAt++ & 3];
}

// ChooseAnimation is called without a control, so each row gives its complete input: who dances,
// the mode, the animation now playing and the swing move. The last two columns are the expected
// answer.
TEST(Dancer3D, TheModeChoosesTheAnimation) {
    struct Case {
        bool trainer;
        int32_t mode;
        int32_t current;
        int swing;
        int32_t animation;
        bool restart;
    };
    // 310 is also the fifth argument of the call below, the value that comes back when the mode
    // picks nothing: {false, 1, 125} gives 310, not 125. The random modes add the draw of 2 to a
    // base, so mode 7 gives 120 + 2 = 122. The trainer's mode 6 adds the swing move to 176 and
    // stops at 181: move 4 gives 180, while 5 and 7 both give 181.
    const Case cases[] = {
        // Player characters: idle restarts only when it is current.
        {false, 0, 310, 7, 125, false},
        {false, 0, 125, 7, 125, true},
        {false, 7, 310, 7, 122, false},  // random 2
        {false, 8, 310, 7, 124, false},
        {false, 9, 126, 7, 126, true},
        {false, 10, 310, 7, 129, false},
        // Modes 1-6 and unknown modes keep the current animation.
        {false, 1, 125, 7, 310, false},
        {false, 4, 125, 7, 310, false},
        {false, 6, 125, 2, 310, false},
        {false, 11, 125, 7, 310, false},
        // The trainer, every frame without restart.
        {true, 0, 145, 7, 145, false},
        {true, 1, 145, 7, 145, false},
        {true, 4, 145, 7, 175, false},
        {true, 5, 145, 7, 182, false},
        {true, 6, 145, 0, 176, false},
        {true, 6, 145, 2, 178, false},
        {true, 6, 145, 4, 180, false},
        {true, 6, 145, 5, 181, false},
        {true, 6, 145, 7, 181, false},
        {true, 2, 145, 7, 310, false},  // the groove plays on the beat
        {true, 9, 145, 7, 145, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.trainer ? "trainer" : "player") << " mode "
                                          << c.mode << " swing " << c.swing);
        // Every case starts again at the first draw, so one that uses a random number cannot shift
        // the draws of the next.
        gRandom[0] = 2;
        gRandomAt = 0;
        const Control::tAnimationChoice choice = Control::ChooseAnimation(
            c.trainer, c.mode, c.current, SwingMove(c.swing), 310, &ScriptedRandom);
        EXPECT_EQ(choice.animation, c.animation);
        EXPECT_EQ(choice.restart, c.restart);
    }
}

// The flag tells Update to start the mode's animation, and Update clears it once that is done.
// SetAnimationType raises it even for an unchanged mode; the trainer's calls leave it alone
// because her animation is chosen anew every frame.
TEST(Dancer3D, ModeCallsAndTheChangedFlag) {
    WithHeap([] {
        FakeModels models;
        Control dancer(0, false);
        EXPECT_TRUE(dancer.IsModeChanged()) << "a new dancer plays its mode once";
        dancer.Set3DCharacter(0);
        dancer.Load();
        models.loaded[0] = true;
        // The flag needs a shown character to be used up, so the model is marked loaded before
        // this update.
        dancer.Update(16);
        EXPECT_FALSE(dancer.IsModeChanged()) << "played; the next frames leave it alone";
        dancer.SetAnimationType(kFE3DIdle);
        EXPECT_TRUE(dancer.IsModeChanged()) << "the same mode again replays it";
        dancer.Update(16);
        EXPECT_FALSE(dancer.IsModeChanged());

        // The trainer calls change the mode without the flag.
        dancer.TriggerChargeAnimation();
        EXPECT_EQ(dancer.GetAnimationMode(), kFE3DCharge);
        dancer.TriggerSpinAnimation();
        EXPECT_EQ(dancer.GetAnimationMode(), kFE3DSpin);
        dancer.SetSwingMoveAnimationType(SwingMove(2));
        EXPECT_EQ(dancer.GetAnimationMode(), kFE3DSwingMove);
        EXPECT_EQ(dancer.GetSwingMove().GetId(), 2);
        dancer.SetMoveAnimationType(GroovyMove(3));
        EXPECT_EQ(dancer.GetAnimationMode(), kFE3DGrooveMove);
        dancer.TriggerIdleAnimation();
        EXPECT_EQ(dancer.GetAnimationMode(), kFE3DIdle);
        // Five trainer calls have changed the mode since the last update, and none of them may
        // have raised the flag.
        EXPECT_FALSE(dancer.IsModeChanged());

        // The trainer's colour follows the id: dancer 1's for 0 only.
        const struct {
            int32_t id;
            float red, green;
        } colours[] = {{0, 0.374606f, 1.0f},
                       {1, 1.0f, 0.378514f},
                       {-1, 1.0f, 0.378514f},
                       {7, 1.0f, 0.378514f}};
        for (const auto& c : colours) {
            dancer.SetTrainerId(c.id);
            EXPECT_FLOAT_EQ(dancer.GetTrainerColour().r, c.red) << c.id;
            EXPECT_FLOAT_EQ(dancer.GetTrainerColour().g, c.green) << c.id;
        }
    });
}

// The rule is a remainder of 0: 4 % 4 restarts, 5 % 4 = 1 does not. The count must be above 0
// first: 0 cannot divide, and 3 % -1 is 0, which would restart if only the remainder were looked
// at.
TEST(Dancer3D, GrooveRestartsOnBeatsThatAreMultiplesOfItsLength) {
    struct Case {
        int32_t beat, count;
        bool restart;
    };
    const Case cases[] = {{0, 4, true},  {4, 4, true},  {5, 4, false}, {6, 2, true},
                          {7, 2, false}, {3, 0, false}, {3, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Control::GrooveRestartsOn(c.beat, c.count), c.restart)
            << c.beat << " of " << c.count;
    }
}

// Global because the callback below is a lambda without captures, which has no other place to
// write to.
std::vector<std::string> gCallbacks;

// The code comes from the animation that ended, while the pending value only says that a callback
// is owed. The code is sent as one character, '0' plus the code cut to 8 bits, and sending it
// clears the pending value.
TEST(Dancer3D, APendingCallbackFiresOnceWithItsCode) {
    struct Case {
        int32_t animation;
        int32_t code;
    };
    // Neighbours on both sides of the groups are included: 99 and 113 give 1 but 98 gives itself,
    // and 130 gives 10 but 131 gives itself.
    const Case codes[] = {{124, 8}, {99, 1},   {113, 1},  {120, 7},   {123, 7}, {125, 0},
                          {126, 9}, {127, 10}, {130, 10}, {131, 131}, {98, 98}};
    for (const Case& c : codes) {
        EXPECT_EQ(Control::AnimationCallbackCode(c.animation), c.code) << c.animation;
    }
    WithHeap([] {
        FakeModels models;
        Control dancer(0, false);
        gCallbacks.clear();
        // The callback is a static member shared by all dancers, so it is set back to null at the
        // end; otherwise later tests would go on writing to gCallbacks.
        Control::sAnimationCallback = [](const char* code) { gCallbacks.emplace_back(code); };
        dancer.EndAnimationType(127);
        EXPECT_TRUE(gCallbacks.empty()) << "none pending";
        dancer.SetAnimationCallback(kFE3DSelection);
        // Animation 128 has code 10, and '0' + 10 is 58, the colon. The end of 124 right after
        // adds nothing, because the first one used up the pending callback.
        dancer.EndAnimationType(128);
        dancer.EndAnimationType(124);
        EXPECT_EQ(gCallbacks, std::vector<std::string>{":"});
        dancer.SetAnimationCallback(kFE3DIdle);
        dancer.EndAnimationType(124);
        dancer.SetAnimationCallback(kFE3DIdle);
        // 48 + 300 = 348, and 348 - 256 = 92, which is 0x5C.
        dancer.EndAnimationType(300);  // '0' + 300 in 8 bits
        EXPECT_EQ(gCallbacks, (std::vector<std::string>{":", "8", std::string(1, char(0x5C))}));
        EXPECT_EQ(dancer.GetPendingCallback(), kFE3DNone);
        Control::sAnimationCallback = nullptr;
    });
}

// Two draws are scripted per case. In category 0 the first decides whether a variation plays and
// the second picks it: 0, then 3, gives 120 + 3 = 123. In category 16 the first draw picks the
// cheer, 127 + 2 = 129.
TEST(Dancer3D, FrontEndIdleRuleFollowUps) {
    struct Case {
        int32_t ending, category;
        uint32_t first, second;
        int32_t animation, mode;
    };
    const Case cases[] = {
        {125, 0, 0, 3, 123, 7},    // one time in four: an idle variation
        {125, 0, 1, 0, 125, 0},    // otherwise back to the idle loop
        {121, 0, 0, 0, 125, 0},    // only after the idle loop
        {126, 16, 2, 0, 129, 10},  // a selection idle ends in a cheer
        {128, 16, 0, 0, 126, 9},   // anything else selects back to its idle
    };
    for (const Case& c : cases) {
        gRandom[0] = c.first;
        gRandom[1] = c.second;
        gRandomAt = 0;
        const cFECharacterAnim::tFollowUp follow =
            cFECharacterAnim::FrontEndIntoIdle(c.ending, c.category, &ScriptedRandom);
        EXPECT_EQ(follow.animation, c.animation) << c.ending;
        EXPECT_EQ(follow.mode, c.mode) << c.ending;
    }
}

// Both lookups answer 0 for values outside the roster, here kCharacterNone and kCharacterCount,
// instead of reading past it. Only the trainer's scale depends on the wide flag; the height is the
// same for everyone in the table.
TEST(Dancer3D, ScaleHeightAndTheTrainersBlackQuads) {
    struct Case {
        eCharacter character;
        bool wide;
        float scale, height;
    };
    const Case cases[] = {
        {kCharacterTGirl, false, 1.1000493f, 155.0f}, {kCharacterTGirl, true, 0.8500198f, 155.0f},
        {kCharacterKit, true, 1.0f, 155.0f},          {kCharacterMarisa, false, 1.0f, 155.0f},
        {kCharacterNone, false, 0.0f, 0.0f},          {kCharacterCount, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Control::CharacterScale(c.character, c.wide), c.scale) << c.character;
        EXPECT_FLOAT_EQ(Control::CharacterHeight(c.character), c.height) << c.character;
    }
    // Each corner is an x and a y. The wide frame is 854 units around the 640 of the normal one,
    // so it sticks out by (854 - 640) / 2 = 107 on each side: from -107 to 747.
    float corners[4][2];
    Control::FullScreenQuadCorners(true, corners);
    EXPECT_FLOAT_EQ(corners[0][0], -107.0f);
    EXPECT_FLOAT_EQ(corners[1][0], 747.0f);
    EXPECT_FLOAT_EQ(corners[3][1], 480.0f);
    Control::FullScreenQuadCorners(false, corners);
    EXPECT_FLOAT_EQ(corners[0][0], 0.0f);
    EXPECT_FLOAT_EQ(corners[3][0], 640.0f);
}

// The angles are in radians, and the separate last argument is added to the z angle of the vector.
TEST(Dancer3D, OrientationTurnsAboutZAfterXAndY) {
    const tQuaternion none = Control::Orientation(t4Vector(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(none.w, 1.0f);
    EXPECT_FLOAT_EQ(none.z, 0.0f);
    const float half = std::sqrt(0.5f);
    // 0.25 and the rest of a quarter turn add up to pi / 2. A quaternion holds half the angle, so
    // z and w are both sin(pi / 4), the square root of 0.5.
    const tQuaternion turned =
        Control::Orientation(t4Vector(0.0f, 0.0f, 0.25f, 0.0f), 1.5707964f - 0.25f);
    EXPECT_NEAR(turned.z, half, 1e-6f);
    EXPECT_NEAR(turned.w, half, 1e-6f);
    // X then Y: q(X, a) * q(Y, b) has z = sin(a/2) sin(b/2).
    const tQuaternion xy = Control::Orientation(t4Vector(1.0f, 0.5f, 0.0f, 0.0f), 0.0f);
    // The sign of z shows the order of the product: Y before X would give the same size with a
    // minus, while x would not change.
    EXPECT_NEAR(xy.z, std::sin(0.5f) * std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(xy.x, std::sin(0.5f) * std::cos(0.25f), 1e-6f);
}

// The rectangle is the box around the first strip's points, placed by the clip's matrix and then
// scaled from the 480-line frame to the screen. A true answer comes with a written rectangle, a
// false one with an untouched rectangle.
TEST(Dancer3D, ShapeRectangleFromTheFirstStrip) {
    WithHeap([] {
        tVexGeoShape geometry;
        tVexGeoElement element;
        element.kind = 1;
        // The points span 100 to 300 across and 60 to 360 down, so the unscaled box is 200 by 300
        // at (100, 60).
        element.strips.push_back(
            {{100.0f, 60.0f}, {300.0f, 60.0f}, {100.0f, 360.0f}, {300.0f, 360.0f}});
        geometry.elements.push_back(element);
        cVexShape shape;
        shape.Initialize(kVexShapeGeometry, geometry, false);
        struct Case {
            bool wide;
            float width, height;
            tRect rect;
        };
        // On a wide screen the window is where the host draws the shape:
        // the 854-unit frame squeezed into the screen's width.
        const Case cases[] = {
            {false, 640.0f, 480.0f, {100.0f, 60.0f, 200.0f, 300.0f}},
            {false, 640.0f, 528.0f, {100.0f, 66.0f, 200.0f, 330.0f}},
            {true, 854.0f, 480.0f, {207.0f, 60.0f, 200.0f, 300.0f}},
            {true,
             640.0f,
             480.0f,
             {207.0f * 640.0f / 854.0f, 60.0f, 200.0f * 640.0f / 854.0f, 300.0f}},
        };
        const t4Matrix identity(t4mat::Identity);
        // A height of 528 is 1.1 times 480, so y goes from 60 to 66 and the height from 300 to
        // 330. On a wide screen x first moves right by 107, to 207; at a width of 640 both x and
        // width then shrink by 640 / 854.
        for (const Case& c : cases) {
            tRect rect{};
            ASSERT_TRUE(
                Control::GetShapeRectCoord(&shape, identity, c.wide, c.width, c.height, rect));
            EXPECT_FLOAT_EQ(rect.x, c.rect.x);
            EXPECT_FLOAT_EQ(rect.y, c.rect.y);
            EXPECT_FLOAT_EQ(rect.w, c.rect.w);
            EXPECT_FLOAT_EQ(rect.h, c.rect.h);
        }
        // A clip the game moves (the overlay's trainer panel) takes her
        // window with it: the strip is placed by the clip's matrix, here
        // half size at (-75, 210), on a wide screen of 854 by 480.
        t4Matrix moved(t4mat::Identity);
        // The matrix keeps its scale on the diagonal and its translation in row 3.
        moved.m[0][0] = 0.5f;
        moved.m[1][1] = 0.5f;
        moved.m[3][0] = -75.0f;
        moved.m[3][1] = 210.0f;
        tRect placed{};
        ASSERT_TRUE(Control::GetShapeRectCoord(&shape, moved, true, 854.0f, 480.0f, placed));
        // The matrix comes before the wide margin: 100 * 0.5 = 50, then -75, then +107 gives 82.
        // Adding 107 first would halve the margin too.
        EXPECT_FLOAT_EQ(placed.x, 50.0f - 75.0f + 107.0f);
        EXPECT_FLOAT_EQ(placed.y, 30.0f + 210.0f);
        EXPECT_FLOAT_EQ(placed.w, 100.0f);
        EXPECT_FLOAT_EQ(placed.h, 150.0f);
        // A shape whose first unit is not a solid fill leaves the rectangle.
        tVexGeoShape bitmap;
        tVexGeoElement textured;
        textured.kind = 0x41;
        bitmap.elements.push_back(textured);
        cVexShape other;
        other.Initialize(kVexShapeGeometry, bitmap, false);
        // Four different values, so that any write by the two failing calls can be told from the
        // start state.
        tRect untouched{1.0f, 2.0f, 3.0f, 4.0f};
        EXPECT_FALSE(
            Control::GetShapeRectCoord(&other, identity, false, 640.0f, 480.0f, untouched));
        EXPECT_FALSE(
            Control::GetShapeRectCoord(nullptr, identity, false, 640.0f, 480.0f, untouched));
        EXPECT_FLOAT_EQ(untouched.w, 3.0f);
    });
}

}  // namespace
