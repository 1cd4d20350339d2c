// Writing scripts back as text: every command, field and derived value reads
// back as the same event, with exact times and floats.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/input.h"

namespace {

using host::input::FormatScript;
using host::input::ParseError;
using host::input::ParseScript;
using host::input::Script;
using host::input::ScriptEvent;

Script MustParse(const std::string& text) {
    Script script;
    ParseError error;
    EXPECT_TRUE(ParseScript(text, &script, &error)) << error.line << ": " << error.message;
    return script;
}

// Every field of an event except its line number, floats in hexadecimal so
// that any difference in the last bit shows.
std::string Describe(const ScriptEvent& event) {
    const host::input::StateChange& s = event.state;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "t=%lld ch=%d cmd=%d value=%d set=%x auto=%x buttons=%x press=%x release=%x "
                  "acc=%a,%a,%a accValue=%a accSpeed=%a pos=%a,%a vec=%a,%a speed=%a "
                  "horizon=%a,%a horiVec=%a,%a horiSpeed=%a dist=%a distVec=%a distSpeed=%a "
                  "valid=%d error=%d nacc=%a,%a,%a naccValue=%a naccSpeed=%a stick=%a,%a",
                  static_cast<long long>(event.time), event.channel,
                  static_cast<int>(event.command), event.value, s.set, s.automatic, s.buttons,
                  s.press, s.release, s.acc.x, s.acc.y, s.acc.z, s.accValue, s.accSpeed, s.pos.x,
                  s.pos.y, s.vec.x, s.vec.y, s.speed, s.horizon.x, s.horizon.y, s.horiVec.x,
                  s.horiVec.y, s.horiSpeed, s.dist, s.distVec, s.distSpeed, s.valid, s.error,
                  s.nunchukAcc.x, s.nunchukAcc.y, s.nunchukAcc.z, s.nunchukAccValue,
                  s.nunchukAccSpeed, s.stick.x, s.stick.y);
    return text;
}

void ExpectSameEvents(const Script& expected, const Script& actual) {
    ASSERT_EQ(expected.events.size(), actual.events.size());
    for (size_t i = 0; i < expected.events.size(); ++i) {
        EXPECT_EQ(Describe(expected.events[i]), Describe(actual.events[i])) << "event " << i;
    }
}

TEST(ScriptFormat, EveryCommandAndFieldReadsBackAsTheSameEvent) {
    const Script original = MustParse(
        "0 0 connect nunchuk\n"
        "0 1 connect 251\n"
        "1t 2 connect classic\n"
        "0.1 0 battery 0\n"
        "+1f 3 probe -3\n"
        "+1f 3 probe 0\n"
        "0.2 1 extension none\n"
        "0.2 1 extension 255\n"
        "0.25 0 state buttons=A+B+HOME press=C release=1\n"
        "0.25 0 state buttons=0x0020 acc=0.1,-0.98,0.3333333 pos=-1,1 valid=-7\n"
        "0.3 0 state horizon=0.70710677,-0.70710677 dist=2.25 error=-4 nacc=1e-30,-1,0 "
        "stick=-0.5,0.015625\n"
        "0.3 0 state accvalue=3.5 accspeed=0 vec=1,-1 speed=1.5 horivec=0.1,0.2 horispeed=9 "
        "distvec=-0.125 distspeed=0.125 naccvalue=1000000 naccspeed=-1000000\n"
        "0.31 0 state accvalue=auto vec=auto horispeed=auto naccspeed=auto\n"
        "0.32 2 state press=none release=none\n"
        "0.32 reset\n"
        "0.32 power\n"
        "399999.999999999 3 disconnect\n");
    std::string text = FormatScript(original);
    Script again = MustParse(text);
    ExpectSameEvents(original, again);
    // Written once more, the text does not change.
    EXPECT_EQ(text, FormatScript(again));
}

TEST(ScriptFormat, ButtonsWithoutANameAndTinyNumbersStayExact) {
    struct Case {
        const char* field;
        const char* written;  // what the line must contain
    };
    const Case cases[] = {
        {"buttons=0x0820", "buttons=0x820"},
        {"buttons=none", "buttons=none"},
        {"buttons=0xFFFF", "buttons=0xffff"},
        {"pos=0.5,-0.25", "pos=0.5,-0.25"},
        {"dist=0.0001", "dist=0.0001"},
        {"acc=1e-30,0,0", "acc=0.000000000000000000000000000001,0,0"},
        {"acc=1e-40,0,0", "acc=1e-40,0,0"},
        {"acc=-0,0,0", "acc=-0,0,0"},
    };
    for (const Case& test : cases) {
        Script original = MustParse(std::string("5t 0 state ") + test.field);
        std::string text = FormatScript(original);
        EXPECT_NE(std::string::npos, text.find(test.written)) << test.field << " -> " << text;
        ExpectSameEvents(original, MustParse(text));
    }
}

TEST(ScriptFormat, ConsoleButtonsAreWrittenWithoutAChannel) {
    struct Case {
        const char* line;
        const char* written;
    };
    const Case cases[] = {
        {"1.5 reset", "91125000t reset\n"},
        {"0 POWER", "0t power\n"},
        {"1t power", "1t power\n"},
    };
    for (const Case& test : cases) {
        Script original = MustParse(test.line);
        std::string text = FormatScript(original);
        EXPECT_EQ(test.written, text) << test.line;
        ExpectSameEvents(original, MustParse(text));
    }
}

}  // namespace
