// Parsing of the host program's options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/host_options.h"

namespace {

using program::ParseHostOptions;

// Builds the argument list as main would receive it, with the program's name in front, since
// parsing starts after it. The vector is taken by value so that the insertion leaves the caller's
// list alone. No null pointer closes the array, so the parser has to go by the count.
program::ParseResult Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "encore");
    return ParseHostOptions(static_cast<int>(arguments.size()), arguments.data());
}

// Gives many options at once to show that each takes exactly its own values: --realtime and
// --audio stand directly before another option and must not swallow it. Everything after the bare
// "--" belongs to the game, so the second --frames neither lacks a value nor changes the 120.
TEST(HostOptions, ValuesAndTheGameCommandLine) {
    const program::ParseResult result =
        Parse({"--disc",        "d",       "--frames",    "120",         "--shot",       "60,120",
               "--realtime",    "--lang",  "3",           "--aspect",    "16:9",         "--tv",
               "pal",           "--mem2",  "128",         "--nand-free", "10",           "--audio",
               "--milestones",  "m.txt",   "--results",   "r.txt",       "--heap-marks", "h.txt",
               "--late-frames", "l.txt",   "--motor-log", "k.txt",       "--",           "-track",
               "song",          "--frames"});
    ASSERT_TRUE(result.ok) << result.error;
    const program::HostOptions& options = result.options;
    EXPECT_EQ("d", options.disc);
    ASSERT_TRUE(options.frames.has_value());
    EXPECT_EQ(120u, *options.frames);
    EXPECT_EQ((std::vector<uint32_t>{60, 120}), options.shots);
    EXPECT_EQ(host::ClockMode::RealTime, options.machine.clock);
    EXPECT_EQ(3, options.language);
    EXPECT_TRUE(options.wideScreen);
    EXPECT_EQ(1u, options.tvFormat);
    // The option counts in units of 2^20 bytes, so 128 becomes 134,217,728.
    EXPECT_EQ(128u << 20, options.machine.mem2Size);
    ASSERT_TRUE(options.nandFreeBlocks.has_value());
    EXPECT_EQ(10u, *options.nandFreeBlocks);
    EXPECT_TRUE(options.audio);
    EXPECT_EQ("m.txt", options.milestones);
    EXPECT_EQ("r.txt", options.results);
    EXPECT_EQ("h.txt", options.heapMarks);
    EXPECT_EQ("l.txt", options.lateFrames);
    EXPECT_EQ("k.txt", options.motorLog);
    EXPECT_EQ((std::vector<std::string>{"-track", "song", "--frames"}), options.gameArguments);
}

// Each case must fail and say why. Some pairs mark a limit: a latency of 401 is refused where 400
// passes in a later test, and a stretch of 600-600 is refused because its end must lie after its
// start. An injected result must be below zero, so both 5 and 0 are refused. Numbers must be used
// up whole, as "6oo-900" and "-5x" show.
TEST(HostOptions, MalformedOptionsAreRefusedWithAReason) {
    // Some cases are wrong only in combination. The malformed stretches come with --realtime so
    // that the value itself is what is refused; a well-formed 600-900 without it fails for the
    // missing clock mode. In the same way "--late-frames l.txt" fails alone but passes beside
    // --realtime above.
    const std::vector<std::vector<const char*>> cases = {
        {"--frames"},
        {"--frames", "ten"},
        {"--frames", "-1"},
        {"--shot", "0"},
        {"--shot", "5,,6"},
        {"--lang", "7"},
        {"--aspect", "3:2"},
        {"--sound", "3"},
        {"--rumble", "maybe"},
        {"--mem1", "0"},
        {"--mem1", "300"},
        {"--date", "1999-12-31"},
        {"--date", "2001-02-29"},
        {"--tv", "secam"},
        {"--nand-free"},
        {"--nand-free", "lots"},
        {"--milestones"},
        {"--results"},
        {"--heap-marks"},
        {"--motor-log"},
        {"--late-frames"},
        {"--late-frames", "l.txt"},
        {"--what"},
        {"--latency"},
        {"--latency", "401"},
        {"--latency", "-20"},
        {"--latency", "fast"},
        {"--draw-before-shots"},
        {"--draw-before-shots", "all"},
        {"--draw-before-shots", "5", "--window"},
        {"--realtime", "--pacing-stretch"},
        {"--realtime", "--pacing-stretch", "600"},
        {"--realtime", "--pacing-stretch", "600-"},
        {"--realtime", "--pacing-stretch", "-600"},
        {"--realtime", "--pacing-stretch", "900-600"},
        {"--realtime", "--pacing-stretch", "600-600"},
        {"--realtime", "--pacing-stretch", "6oo-900"},
        {"--realtime", "--pacing-stretch", "600-900-1200"},
        {"--pacing-stretch", "600-900"},
        {"--nand-inject"},
        {"--nand-inject", "90000:write"},
        {"--nand-inject", "90000:write:5"},
        {"--nand-inject", "90000:write:0"},
        {"--nand-inject", "90000:scribble:-5"},
        {"--nand-inject", "soon:write:-5"},
        {"--nand-inject", "90000:write:-5x"},
    };
    for (const auto& arguments : cases) {
        const program::ParseResult result = Parse(arguments);
        EXPECT_FALSE(result.ok) << arguments[0];
        EXPECT_FALSE(result.error.empty()) << arguments[0];
    }
}

// The usage text helps someone who does not know the options; for a value that is merely wrong, or
// an option lacking its companion, the reason alone is given. The same option can go either way:
// --pacing-stretch with nothing after it asks for the usage, with "abc" it does not.
TEST(HostOptions, OnlyAnUnknownOptionOrAMissingValueAsksForTheUsage) {
    struct Case {
        std::vector<const char*> arguments;
        bool usage;
    };
    const Case cases[] = {
        {{"--what"}, true},
        {{"--frames"}, true},
        {{"--realtime", "--pacing-stretch"}, true},
        {{"--realtime", "--pacing-stretch", "abc"}, false},
        {{"--realtime", "--pacing-stretch", "900-600"}, false},
        {{"--pacing-stretch", "600-900"}, false},
        {{"--frames", "ten"}, false},
        {{"--lang", "7"}, false},
    };
    for (const Case& c : cases) {
        const program::ParseResult result = Parse(c.arguments);
        // The last argument labels a failure, because several cases share the same first one.
        EXPECT_FALSE(result.ok) << c.arguments.back();
        EXPECT_EQ(result.showUsage, c.usage) << c.arguments.back() << ": " << result.error;
    }
}

// An absent option means that every frame is drawn, which differs from a count of 0. The value
// therefore has to stay an optional, and 0 must arrive as a present value.
TEST(HostOptions, EveryFrameIsDrawnUnlessOnlyTheFramesBeforeShotsAreAsked) {
    const program::ParseResult plain = Parse({"--shot", "60"});
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_FALSE(plain.options.drawBeforeShots.has_value());
    for (const char* count : {"0", "120"}) {
        const program::ParseResult lean = Parse({"--shot", "60", "--draw-before-shots", count});
        ASSERT_TRUE(lean.ok) << lean.error;
        ASSERT_TRUE(lean.options.drawBeforeShots.has_value());
        EXPECT_EQ(std::stoul(count), *lean.options.drawBeforeShots);
    }
}

// Without a stretch the option stays empty, which stands for the whole run. The two numbers arrive
// as given, with no shift to a count from zero.
TEST(HostOptions, ThePacingLineCoversTheWholeRunOrOneStretch) {
    const program::ParseResult whole = Parse({"--realtime"});
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_FALSE(whole.options.pacingStretch.has_value());
    const program::ParseResult stretch = Parse({"--realtime", "--pacing-stretch", "1650-2190"});
    ASSERT_TRUE(stretch.ok) << stretch.error;
    ASSERT_TRUE(stretch.options.pacingStretch.has_value());
    EXPECT_EQ(1650u, stretch.options.pacingStretch->first);
    EXPECT_EQ(2190u, stretch.options.pacingStretch->last);
}

TEST(HostOptions, TheMicrophonesLatencyAndCalibration) {
    const program::ParseResult unset = Parse({"--mic", "device"});
    ASSERT_TRUE(unset.ok) << unset.error;
    EXPECT_FALSE(unset.options.latencyMs.has_value());
    EXPECT_FALSE(unset.options.calibrate);
    // Covers both ends of the accepted range. Zero is a chosen latency and not the same as none
    // given.
    for (uint32_t ms : {0u, 180u, 400u}) {
        // The string needs a name of its own because Parse receives only a pointer into it, which
        // must stay valid through the call.
        const std::string text = std::to_string(ms);
        const program::ParseResult result = Parse({"--latency", text.c_str()});
        ASSERT_TRUE(result.ok) << result.error;
        // Comparing with the optional checks presence as well, since an empty optional equals no
        // number, not even 0.
        EXPECT_EQ(ms, result.options.latencyMs);
    }
    const program::ParseResult calibrate = Parse({"--calibrate", "--nand", "here"});
    ASSERT_TRUE(calibrate.ok) << calibrate.error;
    EXPECT_TRUE(calibrate.options.calibrate);
    EXPECT_EQ("here", calibrate.options.nand);
}

TEST(HostOptions, TheHelpNamesEveryMicrophoneSource) {
    // The --mic entry runs from its own line to the next option's.
    const std::string help = program::HostOptionsHelp();
    const size_t start = help.find("  --mic SOURCE");
    ASSERT_NE(start, std::string::npos) << help;
    // The search begins after the line break that leads into the entry, so it finds the next
    // option and not --mic itself. Were --mic the last option, find would give npos and substr
    // would simply run to the end of the text.
    const size_t end = help.find("\n  --", start);
    const std::string entry = help.substr(start, end - start);
    // Only the entry is searched, because a word as common as "none" or "device" could also turn
    // up under another option and hide its absence here.
    for (const char* source : {"FILE.wav", "tone:HZ", "silence", "none", "device"}) {
        EXPECT_NE(entry.find(source), std::string::npos) << source << " in:\n" << entry;
    }
}

// Repeating the option adds a fault instead of replacing the one before. The second fault has the
// earlier time, 0 against 90,000 ms, yet stays second: the list keeps the order of the command
// line and is not sorted by time.
TEST(HostOptions, StorageFaultsForTestsAreKeptInTheirOrder) {
    const program::ParseResult result =
        Parse({"--nand-inject", "90000:write:-5", "--nand-inject", "0:open:-128"});
    ASSERT_TRUE(result.ok) << result.error;
    const auto& faults = result.options.nandInjections;
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].atMs, 90'000u);
    EXPECT_EQ(faults[0].operation, host::nand::Operation::Write);
    EXPECT_EQ(faults[0].result, -5);
    EXPECT_EQ(faults[1].atMs, 0u);
    EXPECT_EQ(faults[1].operation, host::nand::Operation::Open);
    EXPECT_EQ(faults[1].result, -128);
}

// The epoch is the start of 2000. That year is a leap year, so 1 March is 31 + 29 = 60 days on.
// For 29 February 2024 the count is 24 * 365 = 8760, plus 6 leap days from 2000 to 2020, plus 31 +
// 28, which makes 8825. A space or a T may stand before the time of day.
TEST(HostOptions, DatesBecomeTicksSinceTheConsoleEpoch) {
    struct Case {
        const char* text;
        int64_t seconds;
    };
    const Case cases[] = {
        {"2000-01-01", 0},
        {"2000-01-01 00:00:01", 1},
        {"2000-03-01", 60 * 86'400},
        {"2024-02-29T12:34:56", 8825 * 86'400 + 12 * 3600 + 34 * 60 + 56},
    };
    for (const Case& test : cases) {
        const std::optional<OSTime> ticks = program::ParseDate(test.text);
        // The epoch itself gives 0 ticks, so failure has to show as an empty optional and not as a
        // zero.
        ASSERT_TRUE(ticks.has_value()) << test.text;
        EXPECT_EQ(OSSecondsToTicks(test.seconds), *ticks) << test.text;
    }
    // A time of day, once begun, needs its seconds, and its hours end at 23. Text left over after
    // a complete date and time is refused, not ignored.
    for (const char* bad : {"", "2000-1-1x", "2000-13-01", "2000-01-32", "2000-01-01 24:00:00",
                            "2000-01-01 12:00", "2000-01-01 12:00:00 extra"}) {
        EXPECT_FALSE(program::ParseDate(bad).has_value()) << bad;
    }
}

}  // namespace
