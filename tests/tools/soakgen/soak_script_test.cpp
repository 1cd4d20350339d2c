// The soak's input scripts: one script per length and seed, every line one
// the host's script reader takes, the remotes' actions inside the length,
// and the way out of a round through the pause menu at its rate with the
// keys the pause screens answer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    // Home presses whose remote's next press is A with the pointer over
    // the Home menu's right-hand third ("close"), before any other press.
    int homeClosed = 0;
    int chordPresses = 0;
};

tScan Scan(const std::string& text) {
    tScan scan;
    // Per channel: a Home press waiting for its close, and the pointer's x.
    std::map<int, bool> homeOpen;
    std::map<int, float> pointerX;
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
        float x = 0.0f;
        if (std::sscanf(line.c_str(), "%lldt %d state pos=%f", &ticks, &channel, &x) == 3) {
            pointerX[channel] = x;
        } else if (line.find(" valid=0") != std::string::npos) {
            pointerX[channel] = -1.0f;
        }
        const size_t press = line.find("state press=");
        if (press != std::string::npos) {
            const std::string buttons = line.substr(press + 12);
            if (homeOpen[channel] && buttons == "A" && pointerX[channel] > 1.0f / 3.0f) {
                ++scan.homeClosed;
            }
            homeOpen[channel] = buttons == "HOME";
        }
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
            // Every Home menu is closed by its "close" choice, never left
            // open for a later A to take the system menu.
            EXPECT_EQ(scan.homeClosed, scan.homePresses);
            // The load screens between rounds go on only with A and B held
            // together.
            EXPECT_GT(scan.chordPresses, 0);
        }
    }
}

}  // namespace

namespace {

// The presses of the script's lines (time order) from a position on.
struct tPress {
    long long ticks;
    int channel;
    std::string buttons;
};

std::vector<tPress> PressesAfter(const std::string& text, size_t from, size_t count) {
    std::vector<tPress> presses;
    std::istringstream lines(text.substr(from));
    for (std::string line; presses.size() < count && std::getline(lines, line);) {
        long long ticks = 0;
        int channel = -1;
        char buttons[64] = {};
        if (std::sscanf(line.c_str(), "%lldt %d state press=%63s", &ticks, &channel, buttons) ==
            3) {
            presses.push_back({ticks, channel, buttons});
        }
    }
    return presses;
}

TEST(SoakScript, PauseAndQuitComesAtItsRateWithTheMenusKeysOnEachRemote) {
    // An hour for two remotes, and ten minutes for one.
    const tSoakSettings cases[] = {{3600, 1, 2}, {600, 5, 1}};
    for (const tSoakSettings& settings : cases) {
        SCOPED_TRACE("seed " + std::to_string(settings.seed));
        soakgen::tSoakCounts counts;
        const std::string text = WriteSoakScript(settings, &counts);
        // The weight settles over the actions: 3 in 100, within four
        // standard deviations of the count such a weight gives.
        ASSERT_GT(counts.actions, 0);
        const double p = soakgen::kPauseQuitPercent / 100.0;
        const double expected = p * static_cast<double>(counts.actions);
        const double deviation = std::sqrt(expected * (1.0 - p));
        EXPECT_NEAR(static_cast<double>(counts.pauseQuits), expected, 4.0 * deviation)
            << counts.actions << " actions";
        if (settings.seconds >= 3600) {
            // An hour leaves a round often, however long the rounds.
            EXPECT_GE(counts.pauseQuits, 40);
        }

        // Each step: PLUS, UP, A, UP, A on remote 0, then the same on remote
        // 1, with time between the keys for
        // the menu to come up and for its question to hear keys.
        const std::string marker = std::string("# ") + soakgen::kPauseQuitComment + "\n";
        const char* keys[] = {"PLUS", "UP", "A", "UP", "A"};
        int64_t steps = 0;
        for (size_t at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + 1)) {
            ++steps;
            const size_t perRemote = std::size(keys);
            const std::vector<tPress> presses =
                PressesAfter(text, at, perRemote * static_cast<size_t>(settings.remotes));
            ASSERT_EQ(presses.size(), perRemote * static_cast<size_t>(settings.remotes));
            for (size_t i = 0; i < presses.size(); ++i) {
                EXPECT_EQ(presses[i].channel, static_cast<int>(i / perRemote));
                EXPECT_EQ(presses[i].buttons, keys[i % perRemote]);
                if (i > 0) {
                    EXPECT_GE(presses[i].ticks - presses[i - 1].ticks,
                              static_cast<long long>(OSMillisecondsToTicks(300)));
                }
            }
        }
        EXPECT_EQ(steps, counts.pauseQuits);
    }
}

}  // namespace
