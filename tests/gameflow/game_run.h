#pragma once

// What the end-to-end tests share when they run `encore` as a child
// process: reading its text outputs (milestones, results) and running it
// until what the test needs has been written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gameflow_test {

// A whole text file; empty when it cannot be read (not written yet).
std::string ReadText(const std::filesystem::path& path);

// The virtual time (ms) of "music start <song>" in a milestone log; -1 when
// the song never started.
int64_t MusicStartMs(const std::string& log, int song);

// The percent of `player`'s published result of `kind` ("dance",
// "karaoke") in a results file's text ("65040 result dance 0 85"); -1 when
// there is none. A last line without its end may still be being written and
// is left for the next look.
int ResultPercent(const std::string& results, const std::string& kind, int player = 0);

struct Milestone {
    int64_t ms;
    std::string what;
};

// The milestones of a milestone log ("<virtual ms> <what>" a line) that
// follow the game's flow; a line that is not of that form is added to
// `malformed`. The dancers' flourish levels ("flourish DANCER LEVEL") follow
// their play and the music's regions ("music region FOLDER NODE") the
// song's walk, not the flow: they are left to FlourishLevels and
// MusicRegions.
std::vector<Milestone> ReadMilestones(const std::filesystem::path& path,
                                      std::vector<std::string>* malformed);

// What each flow line of a milestone log says (as ReadMilestones), without
// its time.
std::vector<std::string> MilestoneOrder(const std::filesystem::path& path);

// The flourish level lines of a milestone log ("flourish 0 1"), in order.
std::vector<Milestone> FlourishLevels(const std::filesystem::path& path);

// The music region lines of a milestone log ("music region fe/x 3"), in
// order.
std::vector<Milestone> MusicRegions(const std::filesystem::path& path);

struct ChildRun {
    bool done = false;  // `done` answered true (the run was then stopped)
    int exitCode = -1;  // the exit code of a run that ended by itself
};

// Runs `argv` with stderr into `errors` and stdout into `output` (dropped
// when empty), asking `done` every 100 ms: once it answers true the run has
// served its purpose and is stopped. `done` is asked once more after a run
// that ended by itself.
ChildRun RunUntil(const std::vector<std::string>& argv, const std::filesystem::path& errors,
                  const std::function<bool()>& done, const std::filesystem::path& output = {});

// The input scripts' virtual ticks a second (the bus clock over four).
constexpr int64_t kTicksPerSecond = 60'750'000;

// A session that boots to the main menu and stays there (the front end's
// music playing), and the retraces it needs: a restart on a kept storage.
constexpr const char* kBootToMenuSession =
    "0      0 connect\n"
    "2.0    0 state buttons=A\n2.1    0 state buttons=none\n"
    "5.0    0 state buttons=A\n5.1    0 state buttons=none\n";
constexpr int kBootToMenuFrames = 690;

// A session line's time in virtual ticks ("12.5" seconds or "759375000t");
// false for a comment or a blank line.
bool LineTicks(const std::string& line, int64_t& ticks);

// The session of a second run: the players' script (the menu lines and
// what the players do from the music start) merged in time order with the
// session's lines from the music start on. A pause in those (PLUS, then A)
// holds the song, so the players' lines from the pause on come that much
// later.
std::string MergeSession(const std::string& players, const std::vector<std::string>& after);

// The karaoke offset (s, as text) of a song folder's "track.inf".
std::string KaraokeOffset(const std::filesystem::path& folder);

}  // namespace gameflow_test
