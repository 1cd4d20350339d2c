// The HUD manager and its element lists: which list a show reaches, re-show
// against creation, the 15-element limit, swap-removal during the walks,
// enable flags, the low-battery element and the flash HUD calls.

#include <string>
#include <vector>

#include "hud/HUDElement.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_tuning.h"
#include "hud_fakes.h"
#include "render/RenderToggles.h"

namespace hudtest {
namespace {

// An element that logs its messages, updates and renders into a shared
// journal; the factory below names them A, B, C... in creation order.
struct tJournal {
    std::vector<std::string> lines;
};
// Globals because the factory is a plain function pointer that receives only an element id and has
// no way to reach a fixture. They outlast a test, so SetUp has to clear them.
tJournal gJournal;
int gCreated = 0;

class cLoggingElement : public cHUDElement {
public:
    cLoggingElement(tJournal& journal, std::string name)
        : mJournal(journal), mName(std::move(name)) {}
    void Update() override {
        mJournal.lines.push_back(mName + " update");
        cHUDElement::Update();
    }
    // Logs without calling the base, so a walk leaves its order in the journal and nothing is
    // drawn. Update and ProcessMsg do pass on to the base.
    void Render() override { mJournal.lines.push_back(mName + " render"); }
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override {
        mJournal.lines.push_back(mName + " msg " + std::to_string(message));
        cHUDElement::ProcessMsg(message, a, b);
    }

private:
    tJournal& mJournal;
    std::string mName;
};

// The id is ignored, so whatever a test shows becomes a logging element. The count picks the name:
// 0 gives "A", 2 gives "C".
cHUDElement* MakeLogging(eHUDElementID) {
    const char name[2] = {static_cast<char>('A' + gCreated++), 0};
    return new cLoggingElement(gJournal, name);
}

// Installs the logging factory for one test.
class HudWalks : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        gJournal.lines.clear();
        gCreated = 0;
        cHUDFXMan::ElementFactory = &MakeLogging;
    }
    // The base tears down while the factory is still installed. The factory and the HUD switch are
    // global and would otherwise carry over into the next test.
    void TearDown() override {
        HudTest::TearDown();
        cHUDFXMan::ElementFactory = nullptr;
        cRenderToggles::m_DisableHUD = 0;
    }
    // A, B, C on player 0's list.
    cHUDFXMan& ThreeElements() {
        MakeMan();
        cHUDFXMan& list = List(0);
        // HUD_GHOSTANIM is used because showing it again adds another element; with an id such as
        // HUD_CROWDMETER three shows would leave one. The creation messages are then wiped from
        // the journal.
        for (int i = 0; i < 3; ++i) {
            list.DisplayElement(HUD_GHOSTANIM, tUniVar32(0), tUniVar32(0));
        }
        gJournal.lines.clear();
        return list;
    }
};

// GetElement returns a single element and cannot tell one copy from two, so copies are counted
// over the whole list.
int CountId(const cHUDFXMan& list, eHUDElementID id) {
    int n = 0;
    for (int i = 0; i < list.NumElements(); ++i) {
        n += list.ElementAt(i)->mID == id ? 1 : 0;
    }
    return n;
}

using HudLists = HudTest;

TEST_F(HudLists, NegativePlayerReachesEveryListInOrder) {
    struct tCase {
        int players;
        int expectedLists;
    };
    for (const tCase c : {tCase{2, 2}, tCase{1, 1}}) {
        SCOPED_TRACE(c.players);
        cHUDMan& hud = MakeMan(c.players);
        hud.DisplayElement(-1, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
        EXPECT_EQ(CallsOf("display").size(), static_cast<size_t>(c.expectedLists));
        // A call with -1 leaves the last list it reached as the current one: index 1 with two
        // players, index 0 with one.
        EXPECT_EQ(cHUDMan::m_pCurrHUD, hud.mPlayerHUD[c.expectedLists - 1]);
        EXPECT_EQ(List(0).NumElements(), 1);
        if (c.players == 2) {
            EXPECT_EQ(List(1).NumElements(), 1);
        } else {
            EXPECT_EQ(hud.mPlayerHUD[1], nullptr);
        }
        // Remove, disable and enable with -1 touch the same lists.
        hud.RemoveElement(-1, HUD_SAFEZONE);
        EXPECT_EQ(List(0).GetElement(HUD_SAFEZONE), nullptr);
        // Disabling empties the list at once and clears the enable flag. Enabling sets the flag
        // again but brings nothing back.
        hud.DisableAllElements(-1);
        EXPECT_EQ(List(0).NumElements(), 0);
        EXPECT_FALSE(List(0).IsEnabled(HUD_SAFEZONE));
        hud.EnableAllElements(-1);
        EXPECT_TRUE(List(0).IsEnabled(HUD_SAFEZONE));
        EXPECT_EQ(List(0).NumElements(), 0);
        delete man;
        man = nullptr;
        movie.calls.clear();
    }
}

TEST_F(HudLists, ReShowSendsRedisplayButId9MakesAnother) {
    MakeMan();
    cHUDFXMan& list = List(0);
    list.DisplayElement(HUD_CROWDMETER, tUniVar32(0), tUniVar32(0));
    list.DisplayElement(HUD_CROWDMETER, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(CountId(list, HUD_CROWDMETER), 1);
    // The crowd meter answers only message 0 itself: one "display".
    EXPECT_EQ(CallsOf("display").size(), 1u);

    list.DisplayElement(HUD_GHOSTANIM, tUniVar32(0), tUniVar32(0));
    list.DisplayElement(HUD_GHOSTANIM, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(CountId(list, HUD_GHOSTANIM), 2);
}

TEST_F(HudLists, SixteenthElementIsRefusedUntilOneIsRemoved) {
    MakeMan();
    cHUDFXMan& list = List(0);
    for (int i = 0; i < 16; ++i) {
        list.DisplayElement(HUD_GHOSTANIM, tUniVar32(0), tUniVar32(0));
    }
    EXPECT_EQ(list.NumElements(), cHUDFXMan::kMaxElements);
    list.ElementAt(3)->Finish();
    list.Update();
    // 15 less the finished one. The sixteenth show was dropped for good: had it been queued, it
    // would now fill the free place and the count would be 15.
    EXPECT_EQ(list.NumElements(), 14);
    list.DisplayElement(HUD_GHOSTANIM, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(list.NumElements(), 15);
}

TEST_F(HudWalks, UpdateAndRenderSwapTheLastElementIntoAFinishedSlot) {
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "Render" : "Update");
        gCreated = 0;
        cHUDFXMan& list = ThreeElements();
        cHUDElement* a = list.ElementAt(0);
        cHUDElement* b = list.ElementAt(1);
        cHUDElement* c = list.ElementAt(2);
        a->Finish();
        if (render) {
            list.Render();
        } else {
            list.Update();
        }
        const std::string verb = render ? " render" : " update";
        // The list starts as A, B, C. A gets message 4 and no update or render; C, the last, moves
        // into slot 0 and that slot is visited again, then B follows. Stepping on after the swap
        // would make C miss a pass.
        EXPECT_EQ(gJournal.lines, (std::vector<std::string>{"A msg 4", "C" + verb, "B" + verb}));
        EXPECT_EQ(list.NumElements(), 2);
        EXPECT_EQ(list.ElementAt(0), c);
        EXPECT_EQ(list.ElementAt(1), b);
        delete man;
        man = nullptr;
    }
}

TEST_F(HudWalks, RenderWithTheHudSwitchedOffNeitherDrawsNorRemoves) {
    cHUDFXMan& list = ThreeElements();
    list.ElementAt(0)->Finish();
    cRenderToggles::m_DisableHUD = 1;
    // Finished elements have to wait too: A stays in the list without a message, and no drawing
    // pass is opened. The next Render with the HUD on removes it.
    list.Render();
    EXPECT_TRUE(gJournal.lines.empty());
    EXPECT_EQ(list.NumElements(), 3);
    EXPECT_TRUE(graphics.passWidths.empty());
    cRenderToggles::m_DisableHUD = 0;
    list.Render();
    EXPECT_EQ(list.NumElements(), 2);
    EXPECT_EQ(graphics.passWidths, (std::vector<float>{640.0f}));
    EXPECT_EQ(graphics.open, 0);
}

TEST_F(HudWalks, RemovedElementIsNotFoundAndAShowCreatesAFreshOne) {
    MakeMan();
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
    cHUDElement* first = List(0).GetElement(HUD_SAFEZONE);
    ASSERT_NE(first, nullptr);
    man->RemoveElement(0, HUD_SAFEZONE);
    EXPECT_EQ(List(0).GetElement(HUD_SAFEZONE), nullptr);
    // Not told anything yet; still in the list until the next pass.
    EXPECT_EQ(gJournal.lines, (std::vector<std::string>{"A msg 0"}));
    EXPECT_EQ(List(0).NumElements(), 1);
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
    // The marked element and the fresh one share the id for now. GetElement skips the marked one,
    // which is why the show creates B instead of sending A message 1.
    EXPECT_EQ(List(0).NumElements(), 2);
    EXPECT_EQ(gJournal.lines.back(), "B msg 0");
    man->Update();
    // The pass drops A, and the swap moves B into slot 0.
    EXPECT_EQ(List(0).NumElements(), 1);
    EXPECT_EQ(List(0).GetElement(HUD_SAFEZONE), List(0).ElementAt(0));
}

TEST_F(HudWalks, ShowingALiveIdSendsItMessage1WithTheNewArguments) {
    MakeMan();
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(5), tUniVar32(0));
    // A creation would have logged a "B"; the second show reaches the same element as message 1.
    EXPECT_EQ(gJournal.lines, (std::vector<std::string>{"A msg 0", "A msg 1"}));
    EXPECT_EQ(List(0).NumElements(), 1);
}

TEST_F(HudWalks, DisableRemovesEverythingAndEnableCreatesNothing) {
    MakeMan();
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
    man->DisplayElement(0, HUD_MICVOLUME, tUniVar32(0), tUniVar32(0));
    // Unlike RemoveElement, this takes effect without waiting for a pass: message 4 goes out at
    // once, in list order.
    man->DisableAllElements(0);
    EXPECT_EQ(List(0).NumElements(), 0);
    EXPECT_EQ(gJournal.lines,
              (std::vector<std::string>{"A msg 0", "B msg 0", "A msg 4", "B msg 4"}));
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(List(0).NumElements(), 0);
    man->EnableAllElements(0);
    EXPECT_EQ(List(0).NumElements(), 0);
    man->DisplayElement(0, HUD_SAFEZONE, tUniVar32(0), tUniVar32(0));
    // The third letter shows that the refused show never reached the factory; otherwise this
    // element would be D.
    EXPECT_EQ(gJournal.lines.back(), "C msg 0");
}

TEST_F(HudLists, IdsOutsideTheTableAreIgnored) {
    MakeMan();
    for (const int id : {29, -1, 1000}) {
        // The player index -1 sends each bad id to both lists, and CreateNew, asked directly,
        // answers with -1.
        man->DisplayElement(-1, static_cast<eHUDElementID>(id), tUniVar32(0), tUniVar32(0));
        man->RemoveElement(-1, static_cast<eHUDElementID>(id));
        EXPECT_EQ(List(0).CreateNew(static_cast<eHUDElementID>(id), tUniVar32(0), tUniVar32(0)),
                  -1);
    }
    EXPECT_EQ(List(0).NumElements(), 0);
    EXPECT_EQ(List(1).NumElements(), 0);
}

TEST_F(HudLists, LowBatteryStaysOneElementReShownEveryUpdate) {
    MakeMan();
    game.lowBattery = {1};
    for (int i = 0; i < 3; ++i) {
        man->Update();
    }
    // The slot number picks both the list and the clip: slot 1 goes to list 1 and LowBattery1, and
    // list 0 stays empty.
    EXPECT_EQ(List(0).NumElements(), 0);
    ASSERT_EQ(List(1).NumElements(), 1);
    EXPECT_EQ(List(1).ElementAt(0)->mID, HUD_LOWBATTERY);
    // One "display" (message 0) on slot 1's clip; the re-shows are message 1.
    const std::vector<tCall> shows = CallsOf("display");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].path, "ROZEVE.elements.LowBattery1");
    // Recovered: the element finishes itself and is hidden at the next pass.
    game.lowBattery.clear();
    man->Update();
    man->Update();
    EXPECT_EQ(List(1).NumElements(), 0);
    const std::vector<tCall> hides = CallsOf("hide");
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0].path, "ROZEVE.elements.LowBattery1");
}

TEST_F(HudLists, FlashHudIsOneCallWithoutArguments) {
    MakeMan();
    man->ShowFlashHUD();
    man->HideFlashHUD();
    ASSERT_EQ(movie.calls.size(), 2u);
    EXPECT_EQ(movie.calls[0].function, "ROZEVE.displayHUD");
    EXPECT_EQ(movie.calls[1].function, "ROZEVE.hideHUD");
    for (const tCall& call : movie.calls) {
        EXPECT_TRUE(call.path.empty());
        EXPECT_TRUE(call.arguments.empty());
    }
}

TEST_F(HudLists, PlacementRowFollowsTheListAndTheColumnTheFormat) {
    MakeMan();
    struct tCase {
        int list;
        int format;
        float x, y;
    };
    // kMicVolumePlacement: rows 1 and 2 of the two-player HUD.
    for (const tCase c : {tCase{0, 0, 214, 250}, tCase{0, 1, 220, 250}, tCase{1, 0, 530, 415},
                          tCase{1, 1, 744, 415}}) {
        graphics.format = c.format;
        // Placement takes its row from the static current list, so the test points it at a list by
        // hand.
        cHUDMan::m_pCurrHUD = man->mPlayerHUD[c.list];
        const t2Vector at = cHUDMan::Placement(kMicVolumePlacement);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
    delete man;
    man = new cHUDMan(1);
    // The old list went with the old manager, so the current one must be set again before
    // Placement reads it. A one-player HUD uses row 0.
    cHUDMan::m_pCurrHUD = man->mPlayerHUD[0];
    graphics.format = 1;
    EXPECT_EQ(cHUDMan::PlacementRow(), 0);
    EXPECT_EQ(cHUDMan::Placement(kMicVolumePlacement).x, 624.0f);
}

}  // namespace
}  // namespace hudtest
