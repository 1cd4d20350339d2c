// Parsing of input scripts: times in every unit, each command, the sample
// fields, and the errors that name the offending line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/input.h"
#include "inputgen/script_writer.h"

namespace {

using host::input::ParseError;
using host::input::ParseScript;
using host::input::Script;
using host::input::ScriptCommand;

Script MustParse(const std::string& text) {
    Script script;
    ParseError error;
    EXPECT_TRUE(ParseScript(text, &script, &error)) << error.line << ": " << error.message;
    return script;
}

TEST(InputScript, TimesInEveryUnitAreExactTicks) {
    struct Case {
        const char* time;
        OSTime ticks;
    };
    const Case cases[] = {
        {"0", 0},
        {"1", OS_TIMER_CLOCK},
        {"1.5s", OS_TIMER_CLOCK * 3 / 2},
        {"0.000000001", 0},  // a nanosecond is less than a tick
        {"250ms", OSMillisecondsToTicks(250)},
        {"0.5ms", OSMillisecondsToTicks(1) / 2},
        {"3f", 3 * host::input::kTicksPerFrame},
        {"60f", OS_TIMER_CLOCK},
        {"12345t", 12345},
        {"24299999999999t", host::input::kMaxScriptTime - 1},  // the last tick of any script
    };
    for (const Case& test : cases) {
        Script script = MustParse(std::string(test.time) + " 0 connect");
        ASSERT_EQ(1u, script.events.size()) << test.time;
        EXPECT_EQ(test.ticks, script.events[0].time) << test.time;
    }
}

TEST(InputScript, RelativeTimesFollowThePreviousLineOfAnyChannel) {
    Script script = MustParse(
        "1 0 connect\n"
        "+2f 1 connect nunchuk   # two frames later\n"
        "\n"
        "   # a comment line\n"
        "+0 1 battery 2\n"
        "+1t 0 disconnect\n");
    ASSERT_EQ(4u, script.events.size());
    OSTime second = OS_TIMER_CLOCK + 2 * host::input::kTicksPerFrame;
    EXPECT_EQ(OS_TIMER_CLOCK, script.events[0].time);
    EXPECT_EQ(second, script.events[1].time);
    EXPECT_EQ(1, script.events[1].channel);
    EXPECT_EQ(int32_t{WPAD_DEVICE_NUNCHUK}, script.events[1].value);
    EXPECT_EQ(second, script.events[2].time);
    EXPECT_EQ(ScriptCommand::Battery, script.events[2].command);
    EXPECT_EQ(second + 1, script.events[3].time);
    EXPECT_EQ(6, script.events[3].line);
}

TEST(InputScript, CommandsAndDeviceNames) {
    struct Case {
        const char* line;
        ScriptCommand command;
        int32_t value;
    };
    const Case cases[] = {
        {"0 0 connect", ScriptCommand::Connect, WPAD_DEVICE_REMOTE},
        {"0 0 CONNECT Nunchuk", ScriptCommand::Connect, WPAD_DEVICE_NUNCHUK},
        {"0 0 connect 251", ScriptCommand::Connect, 251},
        {"0 3 extension classic", ScriptCommand::Extension, WPAD_DEVICE_CLASSIC},
        {"0 3 extension none", ScriptCommand::Extension, WPAD_DEVICE_REMOTE},
        {"0 2 disconnect", ScriptCommand::Disconnect, 0},
        {"0 2 battery 0", ScriptCommand::Battery, 0},
        {"0 2 probe -3", ScriptCommand::Probe, -3},
    };
    for (const Case& test : cases) {
        Script script = MustParse(test.line);
        ASSERT_EQ(1u, script.events.size()) << test.line;
        EXPECT_EQ(test.command, script.events[0].command) << test.line;
        EXPECT_EQ(test.value, script.events[0].value) << test.line;
    }
}

TEST(InputScript, ConsoleButtonLinesHaveNoChannel) {
    struct Case {
        const char* text;
        OSTime time;  // of the last line
        ScriptCommand command;
    };
    const Case cases[] = {
        {"1.5 reset", OS_TIMER_CLOCK * 3 / 2, ScriptCommand::Reset},
        {"30f power", 30 * host::input::kTicksPerFrame, ScriptCommand::Power},
        {"0 RESET   # any case", 0, ScriptCommand::Reset},
        {"\t2s\tPower\r", 2 * OS_TIMER_CLOCK, ScriptCommand::Power},
        // Relative times count the console's lines like any other.
        {"1 0 connect\n+2f reset", OS_TIMER_CLOCK + 2 * host::input::kTicksPerFrame,
         ScriptCommand::Reset},
        {"1 power\n+5t reset", OS_TIMER_CLOCK + 5, ScriptCommand::Reset},
    };
    for (const Case& test : cases) {
        Script script = MustParse(test.text);
        ASSERT_FALSE(script.events.empty()) << test.text;
        const host::input::ScriptEvent& event = script.events.back();
        EXPECT_EQ(test.command, event.command) << test.text;
        EXPECT_EQ(test.time, event.time) << test.text;
        EXPECT_EQ(host::input::kConsoleChannel, event.channel) << test.text;
    }
}

TEST(InputScript, StateFields) {
    Script script = MustParse(
        "0 0 state buttons=A+b+HOME acc=0.25,-1,0.5 pos=-0.5,0.75 valid=2 horizon=0.9,0.1 "
        "dist=2.5 error=-2 nacc=1,0,0 stick=0,-1\n"
        "0 0 state buttons=0x0810 press=up release=a accspeed=3 vec=auto\n");
    ASSERT_EQ(2u, script.events.size());
    const host::input::StateChange& first = script.events[0].state;
    EXPECT_EQ(WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_HOME, first.buttons);
    EXPECT_FLOAT_EQ(0.25f, first.acc.x);
    EXPECT_FLOAT_EQ(-1.0f, first.acc.y);
    EXPECT_FLOAT_EQ(0.5f, first.acc.z);
    EXPECT_FLOAT_EQ(-0.5f, first.pos.x);
    EXPECT_FLOAT_EQ(0.75f, first.pos.y);
    EXPECT_EQ(2, first.valid);
    EXPECT_FLOAT_EQ(0.1f, first.horizon.y);
    EXPECT_FLOAT_EQ(2.5f, first.dist);
    EXPECT_EQ(-2, first.error);
    EXPECT_FLOAT_EQ(1.0f, first.nunchukAcc.x);
    EXPECT_FLOAT_EQ(-1.0f, first.stick.y);
    const host::input::StateChange& second = script.events[1].state;
    EXPECT_EQ(0x0810u, second.buttons);
    EXPECT_EQ(WPAD_BUTTON_UP, second.press);
    EXPECT_EQ(WPAD_BUTTON_A, second.release);
    EXPECT_NE(0u, second.set & host::input::kFieldAccSpeed);
    EXPECT_FLOAT_EQ(3.0f, second.accSpeed);
    EXPECT_NE(0u, second.automatic & host::input::kFieldVec);
}

TEST(InputScript, MalformedLinesFailWithTheirLineNumber) {
    struct Case {
        const char* text;
        int32_t line;
    };
    const Case cases[] = {
        {"0 0", 1},
        {"# ok\nx 0 connect", 2},
        {"0 4 connect", 1},
        {"0 -1 connect", 1},
        {"0 0 jump", 1},
        {"0 0 connect 253", 1},
        {"0 0 connect 256", 1},
        {"0 0 connect remote extra", 1},
        {"0 0 disconnect now", 1},
        {"0 0 battery 5", 1},
        {"0 0 probe 1", 1},
        {"0 0 state", 1},
        {"0 0 state acc=1,2", 1},
        {"0 0 state acc=1,2,3,4", 1},
        {"0 0 state acc=nan,0,0", 1},
        {"0 0 state acc=inf,0,0", 1},
        {"0 0 state dist=1e30", 1},
        {"0 0 state buttons=A+Q", 1},
        {"0 0 state buttons=0x10000", 1},
        {"0 0 state error=-5", 1},
        {"0 0 state valid=200", 1},
        {"0 0 state pos=auto", 1},    // only derived fields can be left to computation
        {"0 0 state pos=1.01,0", 1},  // the pointer and the stick stay in -1..1
        {"0 0 state pos=0,-2", 1},
        {"0 0 state stick=0,1.5", 1},
        {"0 0 state colour=red", 1},
        {"2 0 connect\n1 0 disconnect", 2},
        {"1.5t 0 connect", 1},
        {"1. 0 connect", 1},
        {"1.0000000001 0 connect", 1},
        {"999999999999 0 connect", 1},
        {"400000 0 connect", 1},
        {"24300000000000t 0 connect", 1},
        {"0000000000000001 0 connect", 1},  // 16 digits
        {"+399999 0 connect\n+1 0 connect", 2},
        {"reset", 1},
        {"0 reset now", 1},
        {"0 power 0", 1},
        {"0 0 reset", 1},  // not a remote's command
        {"x reset", 1},
        {"2 reset\n1 power", 2},
        {"400000 power", 1},
    };
    for (const Case& test : cases) {
        Script script;
        ParseError error;
        EXPECT_FALSE(ParseScript(test.text, &script, &error)) << test.text;
        EXPECT_EQ(test.line, error.line) << test.text;
        EXPECT_FALSE(error.message.empty()) << test.text;
    }
}

TEST(InputScript, PositionsAtTheEdgesOfTheirRangeAreKept) {
    Script script;
    ParseError error;
    ASSERT_TRUE(ParseScript("0 0 state pos=-1,1 stick=1,-1", &script, &error)) << error.message;
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(script.events[0].state.pos.x, -1.0f);
    EXPECT_EQ(script.events[0].state.stick.y, -1.0f);
}

// Messages quote a bad word with its raw bytes escaped, and a NUL byte is
// named as what it is.
TEST(InputScript, MessagesShowRawBytesEscapedAndNameANulByte) {
    struct Case {
        std::string text;
        int32_t line;
        const char* message;
    };
    const Case cases[] = {
        {"0 0 jump\x01\xff", 1, "unknown command 'jump\\x01\\xff'"},
        {"0 0 state pos=\x1b[2J", 1, "bad field 'pos=\\x1b[2J'"},
        {std::string("0 0 connect\n0 0 con\0nect", 24), 2, "a NUL byte at column 8"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        Script script;
        ParseError error;
        EXPECT_FALSE(ParseScript(test.text, &script, &error));
        EXPECT_EQ(error.line, test.line);
        EXPECT_EQ(error.message, test.message);
    }
}

TEST(InputScript, GeneratedScriptsParseBackExactly) {
    inputgen::ScriptWriter writer;
    writer.Comment("a press and a shake");
    writer.Connect(inputgen::Frames(1), 0, WPAD_DEVICE_NUNCHUK);
    writer.Press(inputgen::Frames(2), 0, WPAD_BUTTON_A | WPAD_BUTTON_C, inputgen::Frames(3));
    writer.Shake(inputgen::Samples(10), 1, {0.0f, -1.0f, 0.0f}, inputgen::Axis::X, 0.5f, 5.0f,
                 inputgen::Samples(4));
    writer.PointAt(inputgen::Milliseconds(7), 2, {0.1f, -0.3f});
    Script script = MustParse(writer.Text());
    ASSERT_EQ(1u + 2u + 5u + 1u, script.events.size());
    // Sorted by time: the pointer at 7 ms comes first.
    EXPECT_EQ(inputgen::Milliseconds(7), script.events[0].time);
    EXPECT_FLOAT_EQ(-0.3f, script.events[0].state.pos.y);
    EXPECT_EQ(2, script.events[0].state.valid);
    EXPECT_EQ(inputgen::Frames(1), script.events[1].time);
    EXPECT_EQ(inputgen::Frames(2), script.events[2].time);
    EXPECT_EQ(WPAD_BUTTON_A | WPAD_BUTTON_C, script.events[2].state.press);
    // The shake: one line per sample from 50 ms, then the base pose again.
    EXPECT_EQ(inputgen::Samples(10), script.events[3].time);
    EXPECT_EQ(1, script.events[3].channel);
    EXPECT_FLOAT_EQ(0.0f, script.events[3].state.acc.x);
    EXPECT_NEAR(0.5 * std::sin(2.0 * 3.14159265358979 * 5.0 * 0.01), script.events[5].state.acc.x,
                1e-6);
    EXPECT_EQ(inputgen::Samples(14), script.events[7].time);
    EXPECT_FLOAT_EQ(0.0f, script.events[7].state.acc.x);
    EXPECT_FLOAT_EQ(-1.0f, script.events[7].state.acc.y);
    // The release, three frames after the press, comes last.
    EXPECT_EQ(inputgen::Frames(5), script.events[8].time);
    EXPECT_EQ(WPAD_BUTTON_A | WPAD_BUTTON_C, script.events[8].state.release);
}

}  // namespace
