// The soak's input scripts: one script per length and seed, every line one
// the host's script reader takes, the remotes' actions inside the length.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "host/input.h"
#include "soak_script.h"

namespace {

using soakgen::tSoakSettings;
using soakgen::WriteSoakScript;

// The latest time (ticks) of the script's lines and the channels they name.
struct tScan {
    long long lastTicks = -1;
    std::set<int> channels;
    int connects = 0;
    int disconnects = 0;
    int homePresses = 0;
    int chordPresses = 0;
};

tScan Scan(const std::string& text) {
    tScan scan;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        long long ticks = 0;
        int channel = -1;
        char word[32] = {};
        if (std::sscanf(line.c_str(), "%lldt %d %31s", &ticks, &channel, word) != 3) {
            continue;
        }
        scan.lastTicks = std::max(scan.lastTicks, ticks);
        scan.channels.insert(channel);
        const std::string command = word;
        scan.connects += command == "connect" ? 1 : 0;
        scan.disconnects += command == "disconnect" ? 1 : 0;
        scan.homePresses += line.find("press=HOME") != std::string::npos ? 1 : 0;
        scan.chordPresses += line.find("press=A+B") != std::string::npos ? 1 : 0;
    }
    return scan;
}

TEST(SoakScript, OneSeedGivesOneScriptAndSeedsDiffer) {
    const tSoakSettings first{120, 7, 1};
    EXPECT_EQ(WriteSoakScript(first), WriteSoakScript(first));
    const tSoakSettings other{120, 8, 1};
    EXPECT_NE(WriteSoakScript(first), WriteSoakScript(other));
}

TEST(SoakScript, EveryScriptIsReadByTheHostAndStaysInsideItsLength) {
    struct Case {
        int64_t seconds;
        uint64_t seed;
        int32_t remotes;
    };
    const Case cases[] = {{10, 1, 1}, {600, 2, 1}, {600, 3, 2}, {3600, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s seed " + std::to_string(c.seed));
        const std::string text = WriteSoakScript({c.seconds, c.seed, c.remotes});
        std::string error;
        EXPECT_TRUE(host::input::LoadScriptText(text, &error)) << error;
        host::input::ClearScript();
        const tScan scan = Scan(text);
        EXPECT_EQ(static_cast<int32_t>(scan.channels.size()), c.remotes);
        // A last action may begin just before the end and run a few seconds
        // past it (a reconnection at most 5 s later, a hold of 3 s).
        const long long end = static_cast<long long>(OSMillisecondsToTicks(c.seconds * 1000));
        EXPECT_LE(scan.lastTicks, end + static_cast<long long>(OSMillisecondsToTicks(6000)));
        // Every remote that goes away comes back.
        EXPECT_EQ(scan.connects, c.remotes + scan.disconnects);
        if (c.seconds >= 600) {
            EXPECT_GT(scan.disconnects, 0);
            EXPECT_GT(scan.homePresses, 0);
            // The load screens between rounds go on only with A and B held
            // together.
            EXPECT_GT(scan.chordPresses, 0);
        }
    }
}

}  // namespace
