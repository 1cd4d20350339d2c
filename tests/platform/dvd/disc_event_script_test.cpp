#include "dvd/disc_event_script.h"

#include <gtest/gtest.h>

#include "rvl/dvd.h"

namespace {

using host::disc::DiscEventKind;
using host::disc::ParseDiscEventScript;

TEST(DiscEventScript, ParsesEveryEventKindWithCommentsAndBlankLines) {
    const auto script = ParseDiscEventScript(
        "# eject and reinsert\n"
        "\n"
        "at 1000 cover-open\r\n"
        "at 4000 cover-close   # back in\n"
        "at 500 status no-disc for 250\n"
        "at 0 status -1\n"
        "at 2000 fail-read\n"
        "at 2500 fail-read status motor-stopped for 100 path data/X\n"
        "at 3000 fail-read path data/y status 6\n"
        "at 3500 status 11\n");
    ASSERT_TRUE(script.ok) << script.line << ": " << script.message;
    ASSERT_EQ(script.events.size(), 8u);
    EXPECT_EQ(script.events[0].kind, DiscEventKind::CoverOpen);
    EXPECT_EQ(script.events[0].atMs, 1000);
    EXPECT_EQ(script.events[1].kind, DiscEventKind::CoverClose);
    EXPECT_EQ(script.events[2].kind, DiscEventKind::Status);
    EXPECT_EQ(script.events[2].status, DVD_STATE_NO_DISK);
    EXPECT_EQ(script.events[2].forMs, 250);
    EXPECT_EQ(script.events[3].status, DVD_STATE_FATAL_ERROR);
    EXPECT_EQ(script.events[3].forMs, -1);
    EXPECT_EQ(script.events[4].kind, DiscEventKind::FailRead);
    EXPECT_EQ(script.events[4].status, DVD_STATE_RETRY);  // the default
    EXPECT_TRUE(script.events[4].path.empty());
    EXPECT_EQ(script.events[5].status, DVD_STATE_MOTOR_STOPPED);
    EXPECT_EQ(script.events[5].forMs, 100);
    EXPECT_EQ(script.events[5].path, "data/X");
    EXPECT_EQ(script.events[6].status, DVD_STATE_WRONG_DISK);
    EXPECT_EQ(script.events[6].path, "data/y");
    EXPECT_EQ(script.events[7].status, DVD_STATE_RETRY) << "the highest state by number";
}

TEST(DiscEventScript, EmptyScriptIsValid) {
    EXPECT_TRUE(ParseDiscEventScript("").ok);
    EXPECT_TRUE(ParseDiscEventScript("# nothing\n\n   \n").ok);
}

TEST(DiscEventScript, RejectsBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"at", 1},
        {"at 100", 1},
        {"after 100 cover-open", 1},
        {"at -5 cover-open", 1},
        {"at 1e3 cover-open", 1},
        {"at 99999999999999999999 cover-open", 1},
        {"at 1000000001 cover-open", 1},
        {"at 100 eject", 1},
        {"\nat 100 status", 2},
        {"at 100 status sideways", 1},
        {"at 100 status 999", 1},
        {"at 100 status -2", 1},
        {"at 100 status 12", 1},
        {"at 100 fail-read status 999", 1},
        {"at 100 status 4 for", 1},
        {"at 100 status 4 for ten", 1},
        {"at 100 status 4 for 10 for 20", 1},
        {"at 100 status 4 status 5", 1},
        {"at 100 status 4 path a", 1},
        {"at 100 cover-open for 10", 1},
        {"at 100 fail-read path", 1},
        {"at 100 fail-read path a path b", 1},
        {"at 1 cover-open\nat 2 cover-close\nat 3 bogus", 3},
    };
    for (const Case& c : cases) {
        const auto script = ParseDiscEventScript(c.text);
        EXPECT_FALSE(script.ok) << c.text;
        EXPECT_EQ(script.line, c.line) << c.text;
        EXPECT_FALSE(script.message.empty()) << c.text;
        EXPECT_TRUE(script.events.empty()) << c.text;
    }
}

}  // namespace
