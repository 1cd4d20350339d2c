// The Util, Input, Load and Flow natives as the movies call them.

#include <gtest/gtest.h>

#include <cstring>

#include "dance/pad/PadCache.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "host/settings.h"
#include "natives_fixture.h"
#include "rvl/os.h"
#include "shell/cUnplug.h"
#include "support/machine.h"
#include "ui/natives/cUtilCmdTranslator.h"

namespace {

using nativestest::DemoRemotes;
using nativestest::NativesRuntime;
using nativestest::QueuedEvent;
using nativestest::RecordingLinks;
using nativestest::TvFormat;
using N = NativesRuntime;

// Null does not count as undefined. Call returns null for a missing object or method, so a
// misspelled native fails the test here instead of passing as one without a result.
bool IsUndefined(VexValue* value) {
    return value != nullptr && value->isUndefined();
}

// Expected text has at most one decimal, and a zero decimal is dropped: 2.96 rounds to 3.0 and
// prints as 3. Languages 2 and 5 use a comma, 0 and 3 a point. The sign outlives rounding, so
// -0.04 gives -0 while 0.04 gives 0.
TEST(UtilNatives, VandelScoreFormatsByLanguage) {
    struct Case {
        float score;
        int language;
        const char* text;
    };
    const Case cases[] = {
        {12.34f, 0, "12.3"}, {12.34f, 2, "12,3"}, {12.34f, 3, "12.3"}, {12.0f, 0, "12"},
        {-3.5f, 0, "-3.5"},  {0.04f, 0, "0"},     {-0.04f, 0, "-0"},   {2.96f, 0, "3"},
        {9.96f, 1, "10"},    {0.5f, 5, "0,5"},
    };
    for (const Case& c : cases) {
        char text[32];
        FormatVandelScore(c.score, c.language, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.score << " in language " << c.language;
    }
}

TEST(UtilNatives, FormatVandelScoreNativeReadsAFloatOrAnInteger) {
    NativesRuntime natives;
    EXPECT_EQ(N::Text(natives.Call("Util", "FormatVandelScore", {N::F(12.34f)})), "12.3");
    EXPECT_EQ(N::Text(natives.Call("Util", "FormatVandelScore", {N::I(7)})), "7");
    // A false assertion has to come back to the script as undefined, without stopping the call.
    EXPECT_TRUE(IsUndefined(natives.Call("Util", "Assert", {N::B(false)})));
}

// Members are built in the order links, remotes, integration, natives, so the host is installed
// before the script objects are registered. The body wires the pointers once all of them exist.
// Destruction runs the other way, so the natives go while everything they were pointed at is still
// there.
class InputNativesTest : public testing::Test {
protected:
    InputNativesTest() {
        links.integration = &integration;
        links.inputs[0] = &remotes.input(0);
        links.inputs[1] = &remotes.input(1);
    }

    RecordingLinks links;
    DemoRemotes remotes;
    cVexInputIntegration integration;
    NativesRuntime natives;
};

TEST_F(InputNativesTest, ScreenSizeFollowsTheTelevision) {
    struct Case {
        uint32_t format;
        bool wide;
        int32_t width;
        int32_t xOffset;
    };
    // The wide picture keeps the 640 layout centred: (640 - 854) / 2 = -107, so its left edge lies
    // 107 units left of the layout's origin.
    for (const Case c : {Case{0, false, 640, 0}, Case{1, true, 854, -107}}) {
        TvFormat format(c.format);
        VexValue* size = natives.Call("Input", "GetScreenSize");
        EXPECT_EQ(N::Bool(size, "wideScreen"), c.wide);
        EXPECT_EQ(N::Int(size, "width"), c.width);
        EXPECT_EQ(N::Int(size, "xOffset"), c.xOffset);
    }
}

TEST_F(InputNativesTest, PointerQueriesNeedAReportingRemoteWithItsPointer) {
    ASSERT_TRUE(remotes.ok());
    // Remote 1 alone gets a pointer; remote 0 keeps the -1 it was built with and serves as the
    // invalid case below.
    remotes.Set(1, DemoRemotes::kPointerValid, 1.0f);
    remotes.Set(1, DemoRemotes::kRoll, 0.5f);
    remotes.Set(1, DemoRemotes::kDistance, 1.25f);
    // The pads must take in the raw values before the integration reads the inputs; the other way
    // round it would see the remotes at rest.
    remotes.Update();
    integration.Update();

    VexValue* roll = natives.Call("Input", "GetWiiRoll", {N::I(1)});
    EXPECT_EQ(N::Int(roll, "isValid"), 1);
    // The raw roll is in radians and the native answers in degrees, so 0.5 becomes about 28.65.
    // The distance below passes through unscaled.
    EXPECT_FLOAT_EQ(N::Float(roll, "value"), 57.29578f * 0.5f);
    VexValue* distance = natives.Call("Input", "GetWiiDistance", {N::I(1)});
    EXPECT_EQ(N::Int(distance, "isValid"), 1);
    EXPECT_FLOAT_EQ(N::Float(distance, "tVDistance"), 1.25f);

    // Remote 0 has no pointer; controllers 2 and 7 are outside the tables.
    for (int32_t controller : {0, 2, 7, -1}) {
        SCOPED_TRACE(controller);
        // An invalid answer is still an object, with isValid 0 and the reading left out, so a
        // script has to test isValid first. Here -1 is just another invalid number, unlike in
        // SetControllerEnable.
        for (const char* query : {"GetWiiRoll", "GetWiiDistance", "GetWiiDPDPosition"}) {
            VexValue* result = natives.Call("Input", query, {N::I(controller)});
            EXPECT_EQ(N::Int(result, "isValid"), 0) << query;
            EXPECT_FALSE(N::Has(result, "x"));
            EXPECT_FALSE(N::Has(result, "value"));
        }
    }
}

TEST_F(InputNativesTest, ControllerNumbersOutsideTheTablesChangeNothing) {
    EXPECT_TRUE(IsUndefined(natives.Call("Input", "IsPressedAB", {N::I(7)})));
    natives.Call("Input", "SetControllerEnable", {N::I(7), N::B(false)});
    natives.Call("Input", "SetControllerEnable", {N::I(2), N::B(false)});
    // Neither 7 nor 2 may reach a neighbouring entry, so both remotes have to be still enabled.
    EXPECT_TRUE(integration.IsEnabled(0, 0));
    EXPECT_TRUE(integration.IsEnabled(0, 1));
    natives.Call("Input", "SetEnableWiiCursor", {N::I(7), N::B(false), N::B(false)});
    EXPECT_TRUE(links.queue.empty());

    // For this native -1 means both remotes: one call turns off 0 and 1. A valid number then turns
    // its own remote back on.
    natives.Call("Input", "SetControllerEnable", {N::I(-1), N::B(false)});
    EXPECT_FALSE(integration.IsEnabled(0, 0));
    EXPECT_FALSE(integration.IsEnabled(0, 1));
    natives.Call("Input", "SetControllerEnable", {N::I(1), N::B(true)});
    EXPECT_TRUE(integration.IsEnabled(0, 1));
}

TEST_F(InputNativesTest, TurningUIInputOffReleasesThatRemotesButtons) {
    // The second argument switches the pointer and the third the buttons. The later call with
    // true, false shows them apart: the pointer comes back while the buttons stay off.
    natives.Call("Input", "SetEnableWiiCursor", {N::I(1), N::B(false), N::B(false)});
    EXPECT_FALSE(remotes.input(1).mRemotePointerEnabled);
    EXPECT_FALSE(remotes.input(1).mButtonsToUI);
    // Turning the buttons off queues an event for each of five types, so that the UI is not left
    // with a button held down. The comparison fixes their order too.
    EXPECT_EQ(links.queue, (std::vector<QueuedEvent>{
                               {302, 1, 5}, {1, 1, 5}, {2, 1, 5}, {14, 1, 5}, {15, 1, 5}}));
    // Emptied so that the next check sees nothing but what the second call queues.
    links.queue.clear();
    natives.Call("Input", "SetEnableWiiCursor", {N::I(1), N::B(true), N::B(false)});
    EXPECT_TRUE(links.queue.empty()) << "only a change to off releases";
    EXPECT_TRUE(remotes.input(1).mRemotePointerEnabled);
}

TEST_F(InputNativesTest, CurrentPointerEventNamesItsRemote) {
    struct Case {
        int32_t eventController;
        int32_t answer;  // -1: undefined
    };
    // The remote is the event's controller number less 2: 2 gives 0 and 3 gives 1. The numbers on
    // either side, 4 and 0, and the resting -1 give undefined, not a clamped remote.
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{4, -1}, Case{-1, -1}, Case{0, -1}}) {
        links.dpdEventController = c.eventController;
        VexValue* id = natives.Call("Input", "GetCurrentDPDId");
        if (c.answer < 0) {
            EXPECT_TRUE(IsUndefined(id)) << c.eventController;
        } else {
            // A null member name reads the value itself, for natives that return a plain number
            // instead of an object.
            EXPECT_EQ(N::Int(id, nullptr), c.answer);
        }
    }
}

TEST_F(InputNativesTest, ActiveStateAndCallbackComeFromTheInputLevels) {
    ASSERT_TRUE(remotes.ok());
    // Registered before the update, because the callback is made from within it. The host records
    // the name in calls and runs nothing.
    natives.Call("Input", "SetControllerActiveCallback", {N::S("_root.remoteCame")});
    // With this input gone one remote is left to become active, so exactly one callback is
    // expected and controllerId1 must read false.
    links.inputs[1] = nullptr;
    remotes.Update();
    integration.Update();
    EXPECT_EQ(links.calls, (std::vector<std::string>{"_root.remoteCame"}));
    VexValue* state = natives.Call("Input", "GetControllerActiveState");
    EXPECT_TRUE(N::Bool(state, "controllerId0"));
    EXPECT_FALSE(N::Bool(state, "controllerId1"));
}

TEST_F(InputNativesTest, PressedABNeedsBothButtons) {
    ASSERT_TRUE(remotes.ok());
    struct Case {
        float a;
        float b;
        bool pressed;
    };
    for (const Case c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
        remotes.Set(0, DemoRemotes::kA, c.a);
        remotes.Set(0, DemoRemotes::kB, c.b);
        // One pad update is enough both ways: the second case drops B from the first and must read
        // as not pressed at once. The integration is not updated here.
        remotes.Update();
        EXPECT_EQ(N::Bool(natives.Call("Input", "IsPressedAB", {N::I(0)}), nullptr), c.pressed);
    }
}

// A pad device that records its actuator and vibration calls.
class RecordingDevice final : public cPadDevice {
public:
    // The log is borrowed and must outlive the device. Two devices can share one log, in which
    // case an entry does not tell which of them wrote it.
    explicit RecordingDevice(std::vector<std::string>* log) : mLog(log) {}
    int sampleButtons(float*, int) override { return 0; }
    int numActuators() override { return 1; }
    void setActuator(int index, float level) override {
        // Six decimals come from std::to_string, so actuator 0 at 0.75 is logged as 0=0.750000.
        mLog->push_back(std::to_string(index) + "=" + std::to_string(level));
    }
    void resetMotionValues() override {}

private:
    std::vector<std::string>* mLog;
};

// The whole scene is built inside the machine run, so the fixtures are created and destroyed there
// as well. The outer check expects the run itself to return 0.
TEST(InputNativesOnMachine, MonitorLocksUnpluggedChecksAndRumble) {
    EXPECT_EQ(
        support::RunOnMachine([] {
            RecordingLinks links;
            cVexInputIntegration integration;
            links.integration = &integration;
            NativesRuntime natives;
            cUnplug unplug;
            // The monitor is a plain pointer to a local, so it has to be cleared again before the
            // lambda ends.
            cUnplug::SetMonitor(&unplug);

            // enableUnplugged switches; it does not nest.
            natives.Call("Input", "enableUnplugged", {N::B(false)});
            // Turned off twice and on once: were the calls counted, one would still be outstanding
            // and the checks would stay off.
            natives.Call("Input", "enableUnplugged", {N::B(false)});
            EXPECT_FALSE(unplug.areChecksEnabled());
            natives.Call("Input", "enableUnplugged", {N::B(true)});
            EXPECT_TRUE(unplug.areChecksEnabled());

            // Pushing a state raises the level from 0 to 1 and suspends the unplugged checks;
            // popping undoes both.
            natives.Call("Input", "PushInputState");
            EXPECT_EQ(integration.GetCurrentLevel(), 1);
            EXPECT_FALSE(unplug.areChecksEnabled());
            natives.Call("Input", "PopInputState");
            EXPECT_EQ(integration.GetCurrentLevel(), 0);
            EXPECT_TRUE(unplug.areChecksEnabled());

            natives.Call("Input", "SetLockedController", {N::I(1), N::I(3), N::B(true)});
            EXPECT_EQ(
                N::Int(natives.Call("Input", "GetLockedController", {N::I(1)}), "controllerid"), 3);
            // The query needs a lock for slot 1. It must use the one to controller 3 if that is
            // there, and take away again one it made itself, so asking never changes the locks.
            natives.Call("Input", "IsSecondRemoteUnplugged");
            EXPECT_EQ(unplug.getLockedController(1), 3) << "an existing lock stays";
            natives.Call("Input", "SetLockedController", {N::I(1), N::I(3), N::B(false)});
            natives.Call("Input", "IsSecondRemoteUnplugged");
            EXPECT_EQ(unplug.getLockedController(1), -1) << "the probe's own lock goes again";
            EXPECT_TRUE(IsUndefined(natives.Call("Input", "GetLockedController", {N::I(9)})));
            // No controller is unplugged at this point, which the native reports as -1 inside an
            // object, not as undefined.
            EXPECT_EQ(N::Int(natives.Call("Input", "GetUnPluggedControllerID"), "controllerid"),
                      -1);

            std::vector<std::string> log;
            cPadCache cache;
            cPadDevice* devices[2] = {new RecordingDevice(&log), new RecordingDevice(&log)};
            cache.initWithDevices(devices, 2);
            // The global cache is swapped for a local one and put back at the end; otherwise later
            // code would use a destroyed object.
            cPadCache* previous = PadCache;
            PadCache = &cache;
            host::settings::SetRumble(false);
            natives.Call("Input", "VibrationStart", {N::I(1), N::F(0.75f)});
            EXPECT_TRUE(log.empty()) << "no rumble while the console forbids it";
            host::settings::SetRumble(true);
            // Of these four calls two may reach a device: the start for controller 1 and the stop
            // for 0. Controllers 5 and 9 are dropped. The leading 0 in both entries is the
            // actuator's index, not the pad's.
            natives.Call("Input", "VibrationStart", {N::I(1), N::F(0.75f)});
            natives.Call("Input", "VibrationStart", {N::I(5), N::F(0.75f)});
            natives.Call("Input", "VibrationStop", {N::I(0)});
            natives.Call("Input", "VibrationStop", {N::I(9)});
            EXPECT_EQ(log, (std::vector<std::string>{"0=0.750000", "0=0.000000"}));
            PadCache = previous;
            cUnplug::SetMonitor(nullptr);
        }),
        0);
}

// Sleeping moves the clock that the waits are measured by, so the test can bracket their length.
// It calls the load reports in the order the start-up screens would, then reads the host's log to
// see what each one asked for.
TEST(LoadNatives, StartUpWaitsRunOnTheConsoleClock) {
    EXPECT_EQ(
        support::RunOnMachine([] {
            RecordingLinks links;
            NativesRuntime natives;
            auto query = [&](const char* name) {
                return N::Bool(natives.Call("Load", name), nullptr);
            };
            // A wait that was never started must not count as run out.
            EXPECT_FALSE(query("QueryPressStartTimeout")) << "before the screen reported";
            natives.Call("Load", "LegalScreenLoadComplete");
            EXPECT_FALSE(query("QueryLegalTimeout"));
            // The legal wait has to be over by 5.1 seconds, though not directly after the report.
            OSSleepMilliseconds(5100);
            EXPECT_TRUE(query("QueryLegalTimeout"));

            natives.Call("Load", "PressStartLoadComplete");
            OSSleepMilliseconds(3000);
            // Reported again 3 seconds in. At 4.1 seconds after the first report the wait is over,
            // but just 1.1 after the second, so the clock must still run from the first.
            natives.Call("Load", "PressStartLoadComplete");
            EXPECT_FALSE(query("QueryPressStartTimeout"));
            OSSleepMilliseconds(1100);
            EXPECT_TRUE(query("QueryPressStartTimeout")) << "the second report restarted nothing";
            // A late legal report asks for its preload again, the third entry in the log, but must
            // not reopen the other wait.
            natives.Call("Load", "LegalScreenLoadComplete");
            EXPECT_TRUE(query("QueryPressStartTimeout")) << "once over, the wait stays over";

            natives.Call("Load", "PreloadVexScreen", {N::S("fe/options.swf")});
            natives.Call("Load", "DisableTrackAllocate");
            natives.Call("Load", "MarkGarbageCollector");
            // The second press-start report adds no entry, so preload:start stands here once. The
            // native supplies level 1 and async itself, as the script passes just the movie.
            EXPECT_EQ(links.log,
                      (std::vector<std::string>{"preload:legal", "preload:start", "preload:legal",
                                                "preload-screen:fe/options.swf:1:async",
                                                "font:disable-track", "gc:mark"}));
            EXPECT_FALSE(query("QueryException"));
        }),
        0);
}

// The flow and screen records are static and outlive a test. They are reset before it, so that
// nothing left over is read, and after it, so that nothing is passed on.
class FlowNativesTest : public testing::Test {
protected:
    FlowNativesTest() {
        cFeBE::init();
        cScreensBE::init();
    }
    ~FlowNativesTest() override {
        cFeBE::init();
        cScreensBE::init();
    }

    RecordingLinks links;
    NativesRuntime natives;
};

TEST_F(FlowNativesTest, ScreenChangeTellsFontsAndCameraOnlyOnAChange) {
    natives.Call("Flow", "ScreenChange", {N::S("fe/main.swf")});
    // The same name again must leave the log at one font and one camera entry.
    natives.Call("Flow", "ScreenChange", {N::S("fe/main.swf")});
    EXPECT_STREQ(cScreensBE::getCurrentScreenName(), "fe/main.swf");
    EXPECT_EQ(links.log, (std::vector<std::string>{"font:fe/main.swf", "camera:fe/main.swf"}));
    // Written straight into the record, to show that the native reads it from there.
    cScreensBE::Data.requiresBackground = true;
    EXPECT_TRUE(N::Bool(natives.Call("Flow", "RequiresBackground"), nullptr));
    const char* initial = cScreensBE::getInitialScreenName();
    // There may be no initial screen. The native then has to answer with empty text, and the null
    // is replaced here before the comparison.
    EXPECT_EQ(N::Text(natives.Call("Flow", "InitialScreen")), initial != nullptr ? initial : "");
}

TEST_F(FlowNativesTest, ClearFlowResetsOneRecord) {
    // Filled with values that differ from the cleared ones, so that a call doing nothing would be
    // noticed.
    cFeBE::Data.choreographyFlow.slotId[0] = 4;
    cFeBE::Data.choreographyFlow.resultCount = 2;
    cFeBE::Data.choreographyFlow.editorType = 1;
    cFeBE::Data.currentFlow = kFEFlowChoreography;
    natives.Call("Flow", "ClearFlow", {N::I(3)});
    const tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
    EXPECT_EQ(flow.slotId[0], -1);
    EXPECT_EQ(flow.slotId[1], -1);
    EXPECT_EQ(flow.resultCount, 0);
    EXPECT_EQ(flow.editorType, -1);
    // Clearing a record leaves the choice of current flow alone, even when it names that very
    // record.
    EXPECT_EQ(cFeBE::Data.currentFlow, kFEFlowChoreography);

    cFeBE::Data.mainFlow.slotId = 6;
    // A copy, not a reference, so the comparison below is with the values from before the calls.
    const cFeBE::tFeData before = cFeBE::Data;
    natives.Call("Flow", "ClearFlow", {N::I(2)});
    natives.Call("Flow", "ClearFlow", {N::I(99)});
    EXPECT_EQ(cFeBE::Data.mainFlow.slotId, before.mainFlow.slotId);
    EXPECT_EQ(cFeBE::Data.academyFlow.slotId, before.academyFlow.slotId);
    // 4 picks the main record, as 3 picked the choreography one; 2 and 99 above had to leave its
    // slot at 6.
    natives.Call("Flow", "ClearFlow", {N::I(4)});
    EXPECT_EQ(cFeBE::Data.mainFlow.slotId, -1);
}

TEST_F(FlowNativesTest, FlowRecordsGoOutAndComeBack) {
    // Kept for the whole test, since the object is built by hand and does not come from Call,
    // which keeps its own results.
    VexValue* object = natives.Keep(N::Obj({{"slotId", N::IntArray({3, 8})},
                                            {"result", N::IntArray({1})},
                                            {"choreographyEditorType", N::I(2)},
                                            {"songId", N::I(17)},
                                            {"level", N::I(4)},
                                            {"choreoname", N::S("My Steps")},
                                            {"inEdition", N::B(true)}}));
    natives.Call("Flow", "SetChoreographyFlow", {object});
    VexValue* flow = natives.Call("Flow", "GetChoreographyFlow");
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArraySize(flow, "slotId"), 2);
    // Array elements are read as members named by their index, so "1" is the second slot, 8.
    EXPECT_EQ(N::Int(cVexBaseCmdTranslator::GetVexValue(flow, "slotId"), "1"), 8);
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArraySize(flow, "result"), 1);
    EXPECT_EQ(N::Int(flow, "choreographyEditorType"), 2);
    EXPECT_EQ(N::Int(flow, "songId"), 17);
    EXPECT_EQ(N::Int(flow, "level"), 4);
    EXPECT_EQ(N::Text(flow, "choreoname"), "My Steps");
    EXPECT_TRUE(N::Bool(flow, "inEdition"));

    natives.Call("Flow", "SetCurrentFlow", {N::I(5)});
    EXPECT_EQ(N::Int(natives.Call("Flow", "GetCurrentFlow"), nullptr), 5);
    // The events array is imitated by an object with a length and one element. Element 0 is
    // absent, and element 1 must still land at index 1 instead of moving up. The length, not the
    // number of elements present, gives the 2 read back at the end.
    natives.Call(
        "Flow", "SetTrialFlow",
        {natives.Keep(N::Obj(
            {{"slotId", N::I(2)},
             {"currentIndex", N::I(1)},
             {"eventsInfo", N::Obj({{"length", N::I(2)},
                                    {"1", N::Obj({{"score", N::I(90)}, {"songId", N::I(7)}})}})},
             {"previousFlow", N::I(4)}}))});
    EXPECT_EQ(cFeBE::Data.trialFlow.trialEvents[1].score, 90);
    VexValue* trial = natives.Call("Flow", "GetTrialFlow");
    EXPECT_EQ(N::Int(trial, "currentIndex"), 1);
    EXPECT_EQ(N::Int(trial, "previousFlow"), 4);
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArraySize(trial, "eventsInfo"), 2);
}

TEST(DemoInputMapUI, UIStatesAreBoundToTheRemote) {
    DemoRemotes remotes;
    ASSERT_TRUE(remotes.ok());
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // list.
    EXPECT_TRUE(remotes.messages.empty()) << remotes.messages.front();
    // Runs both remotes at rest first, so that the first press is judged from a settled pad.
    for (int i = 0; i < cInputPad::kSettleUpdates; ++i) {
        remotes.Update();
    }
    using S = eInputStates;
    struct Case {
        int raw;
        S pressed;
        S released;
    };
    const Case cases[] = {
        {DemoRemotes::kA, S::VexNext, S::VexNextReleased},
        {DemoRemotes::kB, S::VexPrevious, S::VexPreviousReleased},
        {DemoRemotes::kPlus, S::VexStart, S::VexStartReleased},
        {DemoRemotes::kMinus, S::VexSelect, S::VexSelectReleased},
        {DemoRemotes::kHome, S::VexHome, S::VexHomeReleased},
        {DemoRemotes::kPadUp, S::VexUp, S::VexUpReleased},
        {DemoRemotes::kPadDown, S::VexDown, S::VexDownReleased},
        {DemoRemotes::kPadLeft, S::VexLeft, S::VexLeftReleased},
        {DemoRemotes::kPadRight, S::VexRight, S::VexRightReleased},
    };
    cInput& input = remotes.input(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        remotes.Set(0, c.raw, 1.0f);
        // A press must show after a single update, without its release state showing beside it.
        remotes.Update();
        EXPECT_TRUE(input.getState(c.pressed));
        EXPECT_FALSE(input.getState(c.released));
        remotes.Set(0, c.raw, 0.0f);
        bool released = false;
        // The pressed state must be gone from the first update on, while the release may appear in
        // any of these kSettleUpdates + 1 updates. It is therefore gathered over the loop instead
        // of being expected at a fixed one.
        for (int i = 0; i <= cInputPad::kSettleUpdates; ++i) {
            remotes.Update();
            EXPECT_FALSE(input.getState(c.pressed));
            released = released || input.getState(c.released);
        }
        EXPECT_TRUE(released);
        // Lets the release die away before the next button is tried.
        for (int i = 0; i < cInputPad::kSettleUpdates; ++i) {
            remotes.Update();
        }
    }
    remotes.Set(0, DemoRemotes::kStickRight, 0.5f);
    remotes.Set(0, DemoRemotes::kStickDown, 0.25f);
    remotes.Set(0, DemoRemotes::kPointerValid, 1.0f);
    remotes.Set(0, DemoRemotes::kPointerX, 0.5f);
    remotes.Set(0, DemoRemotes::kPointerY, -0.75f);
    remotes.Set(0, DemoRemotes::kRoll, 0.3f);
    remotes.Set(0, DemoRemotes::kDistance, 2.0f);
    remotes.Update();
    EXPECT_FLOAT_EQ(input.getValue(S::VexRStickX), 0.5f);
    // Each stick direction has its own raw value, and the map joins them into signed axes: down at
    // 0.25 reads as -0.25 on Y, right at 0.5 as +0.5 on X.
    EXPECT_FLOAT_EQ(input.getValue(S::VexRStickY), -0.25f);
    EXPECT_GT(input.getValue(S::VexRemoteValid), 0.0f);
    EXPECT_FLOAT_EQ(input.getValue(S::VexRemoteX), 0.5f);
    EXPECT_FLOAT_EQ(input.getValue(S::VexRemoteY), -0.75f);
    // The map passes the roll on unchanged; the conversion to degrees belongs to the GetWiiRoll
    // path.
    EXPECT_FLOAT_EQ(input.getValue(S::VexRoll), 0.3f);
    EXPECT_FLOAT_EQ(input.getValue(S::VexTVDistance), 2.0f);
}

}  // namespace
