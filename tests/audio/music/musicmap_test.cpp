// The music-map compiler: source to map and back, its refusals with file,
// line and reason (writing nothing), and the walk of the engine over a map.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "music_command.h"
#include "music_dump.h"
#include "music_walk.h"
#include "music_writer.h"
#include "support/machine.h"

namespace {

using support::RunOnMachine;

// Checks the music-map compiler from both ends: text goes through CompileMapText into a map and a
// names block, and these go on to DumpMap, which must give text that compiles to the same bytes,
// or to WalkMap, which plays the map against a clock. Refusals are tested on short sources that
// share one valid head, first in memory and then through RunMusicCommand with real files. Compile
// carries both outputs and the error from the compiler to the tests, so a failed step can print
// its reason.
const char* kFullSource = R"(# every statement of the grammar
project 2
build -300
track 0 file "music/front.mus" lead 250 head 8192
region 0 1000
region 100 2000
track 1 file "music/drums.mus" lead 120 bank budget 96 rule 2
subbank 1 40 8
subbank 4 16 0 7
region 65536 500
node intro section track 0 group 3 bars 2 beats 4 unit 4 sync 2 master option 1
branch 0 127 verse
node verse region 1 track 0 timing intro bars 4 beats 4 routes 1
branch 0 63 chorus
branch 64 127 spin
node chorus region 2 track 0 timing intro beatbybeat
branch -5 5 verse
node spin random track 0
branch 0 127 lp
node lp loop 3 track 0
branch 1 3 verse
branch 0 0 -1
node hit event 21 track 1 routes 2
node drum region 3 track 1
route 1 verse chorus
route 2 drum drum
route 2 hit none
variable tempo 120
variable mood -4
event 1 "Start game" priority -3 timeout 4000
  goto verse stop
  goto group 3 2
  goto none
  wait 500
  wait var 1
  waitbeat 1 2 3
  fade volume 20 1000 linear
  fade dry 100 val 5 quadratic
  fade send 7 0 hyperbolic
  fade pitch 8192 300 1
  fade stretch 4096 var 0 -2
  tracks 1
  voice main
  set val 1 70
  set var 0 val 17
  calc var 1 * -3
  calc val 23 = 100
  queue 21
  queue var 0
  callback 1 0
  callback val 2 var 1
  voice others
  pause 0
  resume 250
  bank load 1
  bank unload var 0
  voice any
  tracks 0 1
  while always
  if status == 2
  nop
  elseif val 2 != -1
  wait 0
  else
  end
  while var 0 <= 3
  end
  if branch ? 1
  end
event 21 Hit internal
  raw 0x00260000 0x12345678
)";

struct Compiled {
    std::vector<uint8_t> map;
    std::vector<uint8_t> names;
    std::string error;
    bool ok = false;
};

// The fixed name "music.txt" becomes the prefix of each refusal, as in "music.txt:6: ...", which
// the table of refusals relies on.
Compiled Compile(const std::string& text) {
    Compiled c;
    c.ok = musicmap::CompileMapText(text, "music.txt", &c.map, &c.names, &c.error);
    return c;
}

TEST(MusicMapCompiler, DumpCompilesBackToTheSameBytes) {
    const Compiled first = Compile(kFullSource);
    ASSERT_TRUE(first.ok) << first.error;
    std::string text;
    std::string error;
    ASSERT_TRUE(musicmap::DumpMap(first.map, first.names, &text, &error)) << error;
    // The comparison is made on compiled bytes and not on text, because the dump need not repeat
    // the comment line or the layout of the source. The names are compared as well, since they are
    // a separate output that the map bytes do not cover.
    const Compiled second = Compile(text);
    ASSERT_TRUE(second.ok) << second.error << "\n" << text;
    EXPECT_EQ(first.map, second.map) << text;
    EXPECT_EQ(first.names, second.names) << text;
    // Equal bytes say nothing about how the dump words a statement, so two lines are pinned as
    // text: one with a quoted name and a negative priority, one with a calculation by a negative
    // number.
    EXPECT_NE(text.find("event 1 \"Start game\" priority -3 timeout 4000"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  calc var 1 * -3"), std::string::npos) << text;
    // The dump of a map that does not fit is refused.
    std::vector<uint8_t> cut(first.map.begin(), first.map.end() - 1);
    // Dropping only the last byte is the smallest cut, so the size check in the dump has to be
    // exact to catch it.
    EXPECT_FALSE(musicmap::DumpMap(cut, first.names, &text, &error));
}

TEST(MusicMapCompiler, RefusalsNameTheLineAndWriteNothing) {
    struct Case {
        const char* source;
        const char* message;
    };
    const std::string head =
        "project 0\nbuild 1\ntrack 0 file \"a.mus\" lead 1 head 0\n"
        "region 0 1000\nnode a region 1 track 0\n";
    const Case cases[] = {
        {"branch 0 127 nowhere\n", "music.txt:6: unknown node 'nowhere'"},
        {"node b region 1 timing ghost\n", "music.txt:6: unknown node 'ghost'"},
        {"route 1 a ghost\n", "music.txt:6: unknown node 'ghost'"},
        {"event 1 E\n  goto ghost\n", "music.txt:7: unknown node 'ghost'"},
        {"event 1 E\n  wait 40000\n", "music.txt:7: cannot be encoded: wait 40000"},
        {"event 1 E\n  fade volume 300 10 linear\n", "music.txt:7: cannot be encoded: target"},
        {"event 1 E\n  set 5 1\n", "music.txt:7: cannot be encoded"},
        {"event 1 E\n  dance\n", "music.txt:7: unknown action 'dance'"},
        {"event 1 E\n  if 1 ~ 1\n", "music.txt:7: unknown comparison '~'"},
        {"node b region 2 track 0\n", "music.txt:6: node 'b' plays region 2"},
        {"node b region 1 track 3\n", "music.txt:6: node 'b' belongs to track 3"},
        {"node a section\n", "music.txt:6: node 'a' is declared twice"},
        {"node b section routes 4\n", "music.txt:6: node 'b' uses route set 4"},
        {"track 2 file \"b.mus\"\n", "music.txt:6: tracks are declared in slot order"},
        {"tempo 120\n", "music.txt:6: unknown statement 'tempo'"},
    };
    for (const Case& c : cases) {
        const Compiled compiled = Compile(head + c.source);
        EXPECT_FALSE(compiled.ok) << c.source;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the message may go on after the expected part, but file and line must come first.
        EXPECT_EQ(compiled.error.rfind(c.message, 0), 0u)
            << c.source << " gave: " << compiled.error;
    }

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("musicmap_test_" + std::to_string(::getpid()));
    // The process id in the directory name keeps test runs that share the temporary directory
    // apart.
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "bad.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the command opens it.
    std::ofstream(source) << head << "branch 0 127 nowhere\n";
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(musicmap::RunMusicCommand({"compile", source, dir.string()}, stdout, err), 1);
    // The command has just written to this stream, so it must be set back to the start before the
    // same handle can be read.
    std::rewind(err);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), err), nullptr);
    std::fclose(err);
    EXPECT_NE(std::string(line).find("bad.txt:6: unknown node 'nowhere'"), std::string::npos)
        << line;
    EXPECT_FALSE(std::filesystem::exists(dir / "track.mpf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "track.pfe"));

    // The same path now gets a valid source. Without this success, the missing files above could
    // also come from a command that writes nothing at all.
    std::ofstream(source) << head;
    EXPECT_EQ(musicmap::RunMusicCommand({"compile", source, dir.string()}, stdout, stderr), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "track.mpf"));
    std::filesystem::remove_all(dir);
}

const char* kLoopSource = R"(
project 0
build 7
track 0 file "music/track.mus" lead 200 head 4096
region 0 1000
region 100 1000
node a region 1 track 0
branch 0 127 b
node b region 2 track 0 timing a
branch 0 127 lp
node lp loop 1 track 0 timing a
branch 1 1 a
branch 0 0 -1
event 5 Ping
  callback 9 4
)";

// Expected path: a, b, then lp, whose first visit takes the branch for 1 back to a; after b comes
// round again, lp takes the branch for 0 to -1 and the song ends. That gives regions 1, 2, 1, 2
// and then songprogress.
TEST(MusicMapCompiler, WalkPlaysTheLoopOnceMoreThenEnds) {
    const Compiled compiled = Compile(kLoopSource);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    std::string output;
    std::string error;
    bool ok = false;
    EXPECT_EQ(0, RunOnMachine([&] {
                  musicmap::WalkOptions options;
                  options.milliseconds = 6000;
                  options.events.push_back(musicmap::WalkEvent{"Ping", 1500});
                  // Results leave the lambda through captured variables, so that the ASSERT below
                  // can end the test itself; inside the lambda it would end only the lambda.
                  ok = musicmap::WalkMap(compiled.map, compiled.names, options, &output, &error);
              }));
    ASSERT_TRUE(ok) << error;
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> seen;
    while (std::getline(lines, line)) {
        // Only three kinds of line are kept, cut down to the part without times. The searched word
        // is eight characters long with its blanks, and one character is taken after it, so
        // "region 1" works but a region number of two digits would be cut.
        const size_t region = line.find(" region ");
        if (region != std::string::npos) {
            seen.push_back("region " + line.substr(region + 8, 1));
        } else if (line.find("songprogress") != std::string::npos) {
            seen.push_back(line.substr(line.find("songprogress")));
        } else if (line.find("callback") != std::string::npos) {
            seen.push_back(line.substr(line.find("callback")));
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"region 1", "region 2", "callback 0x11000001 9 4",
                                        "region 1", "region 2", "songprogress 0x11000000 -1"}))
        << output;
    // The event is due at 1500 ms and the second pass of region 1 is queued at 1850 ms, so the
    // callback has to stand between the two region lines in the list above.
    EXPECT_NE(output.find("   1850 ms  track 0  queue n0 region 1"), std::string::npos) << output;

    musicmap::WalkOptions unknown;
    unknown.events.push_back(musicmap::WalkEvent{"Nothing", 0});
    EXPECT_EQ(
        0, RunOnMachine([&] {
            EXPECT_FALSE(musicmap::WalkMap(compiled.map, compiled.names, unknown, &output, &error));
        }));
    EXPECT_EQ(error, "no event is named 'Nothing'");
}

}  // namespace
