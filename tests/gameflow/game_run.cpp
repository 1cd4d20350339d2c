/*
 * Reads the text a child run of the game leaves behind, starts and stops such a run, and builds
 * the input script for a second one. The log readers share one parser that splits a line into a
 * time and the rest, and each public reader then keeps only its own kind of line. RunUntil polls a
 * caller's check, which can use these readers on files the child is still writing. MergeSession
 * turns script times into whole ticks, so that lines from two sources can be shifted and sorted
 * exactly.
 */
#include "game_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace gameflow_test {

// A file that did not open gives the string stream no characters, so the result is simply empty
// and callers need no separate error path.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

int64_t MusicStartMs(const std::string& log, int song) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        long long ms = 0;
        int id = 0;
        // Both numbers must convert for the line to count, so other milestones fall through. "8123
        // music start 4" gives 8123 for song 4, and the first match wins if a song starts twice.
        if (std::sscanf(line.c_str(), "%lld music start %d", &ms, &id) == 2 && id == song) {
            return ms;
        }
    }
    return -1;
}

int ResultPercent(const std::string& results, const std::string& kind, int player) {
    std::istringstream lines(results);
    // getline sets eof when it meets the end of the text before a newline, so this condition drops
    // an unfinished last line. Otherwise "65040 result dance 0 8", caught halfway through writing
    // 85, would be read as 8 percent.
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
        long long ms = 0;
        char name[16] = {};
        int who = -1;
        int percent = -1;
        // The width 15 leaves room for the terminator in name[16]. All four fields must convert
        // before kind and player are compared.
        if (std::sscanf(line.c_str(), "%lld result %15s %d %d", &ms, name, &who, &percent) == 4 &&
            kind == name && who == player) {
            return percent;
        }
    }
    return -1;
}

namespace {

// rfind with position 0 can match only at the start, which makes it a prefix test. The trailing
// space keeps longer words that begin the same way from matching.
bool IsFlourishLevel(const std::string& what) {
    return what.rfind("flourish ", 0) == 0;
}

bool IsMusicRegion(const std::string& what) {
    return what.rfind("music region ", 0) == 0;
}

// Lines that follow the play or the music, not the game's flow.
bool IsBesideTheFlow(const std::string& what) {
    return IsFlourishLevel(what) || IsMusicRegion(what);
}

// Every timed line of a milestone log, flourish levels included.
std::vector<Milestone> ReadTimedLines(const std::filesystem::path& path,
                                      std::vector<std::string>* malformed) {
    std::vector<Milestone> milestones;
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        const size_t space = line.find(' ');
        int64_t ms = 0;
        // A line with no space or no leading number is reported and skipped, so one bad line does
        // not stop the reading. The space is tested first because its position bounds the number.
        if (space == std::string::npos ||
            std::from_chars(line.data(), line.data() + space, ms).ec != std::errc()) {
            if (malformed != nullptr) {
                malformed->push_back(line);
            }
            continue;
        }
        milestones.push_back({ms, line.substr(space + 1)});
    }
    return milestones;
}

}  // namespace

std::vector<Milestone> ReadMilestones(const std::filesystem::path& path,
                                      std::vector<std::string>* malformed) {
    std::vector<Milestone> milestones = ReadTimedLines(path, malformed);
    // Malformed lines were already collected by ReadTimedLines, so this filter drops well-formed
    // lines only and never adds to that list.
    std::erase_if(milestones, [](const Milestone& m) { return IsBesideTheFlow(m.what); });
    return milestones;
}

std::vector<std::string> MilestoneOrder(const std::filesystem::path& path) {
    std::vector<std::string> order;
    for (const Milestone& milestone : ReadMilestones(path, nullptr)) {
        order.push_back(milestone.what);
    }
    return order;
}

std::vector<Milestone> FlourishLevels(const std::filesystem::path& path) {
    std::vector<Milestone> levels = ReadTimedLines(path, nullptr);
    std::erase_if(levels, [](const Milestone& m) { return !IsFlourishLevel(m.what); });
    return levels;
}

std::vector<Milestone> MusicRegions(const std::filesystem::path& path) {
    std::vector<Milestone> regions = ReadTimedLines(path, nullptr);
    std::erase_if(regions, [](const Milestone& m) { return !IsMusicRegion(m.what); });
    return regions;
}

ChildRun RunUntil(const std::vector<std::string>& argv, const std::filesystem::path& errors,
                  const std::function<bool()>& done, const std::filesystem::path& output) {
    ChildRun run;
    // Everything the child needs is made before the fork: another run may be
    // going on in a second thread, so the child only redirects and execs.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // The pointers refer to the strings in argv, which stay alive for the whole call. The cast
        // is there because execv takes non-const pointers.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    // Both files are opened close-on-exec. The copies dup2 makes on stdout and stderr do not
    // inherit that flag, so the new program keeps just those two, and a child started from another
    // thread does not inherit these descriptors.
    const int quiet = output.empty()
                          ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                          : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // No fork happens unless both files opened. That case and a failed fork both end as -1, and
    // the caller gets the default ChildRun: not done, exit code -1.
    const pid_t child = quiet >= 0 && errorFile >= 0 ? ::fork() : -1;
    // The child must not return into the test. If execv fails, _exit ends it with 127 without
    // running the parent's exit handlers or flushing its copied buffers.
    if (child == 0) {
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(errorFile, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // The child has its own descriptors, so the parent closes its copies, including the one that
    // opened when the other failed.
    for (int file : {quiet, errorFile}) {
        if (file >= 0) {
            ::close(file);
        }
    }
    if (child < 0) {
        return run;
    }
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running. The call that returns its
    // pid also reaps it and fills status, so no second wait is needed below.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // After SIGTERM the blocking wait reaps the child, so it has ended and its files no longer
        // change when the caller reads them. exitCode stays -1 on this path.
        if (done()) {
            ::kill(child, SIGTERM);
            ::waitpid(child, &status, 0);
            run.done = true;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child killed by a signal has no exit code and keeps -1.
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    // The child may have written the awaited text and ended between two polls, so the check is
    // asked one last time.
    run.done = done();
    return run;
}

// A session line's time in virtual ticks ("12.5" seconds or "759375000t");
// false for a comment or a blank line.
bool LineTicks(const std::string& line, int64_t& ticks) {
    if (line.empty() || line[0] == '#') {
        return false;
    }
    std::istringstream fields(line);
    std::string time;
    if (!(fields >> time)) {
        return false;
    }
    // A trailing t marks whole ticks, read without rounding. Otherwise the value is seconds: 12.5
    // times 60,750,000 gives 759,375,000. Text that is not a number makes the conversion throw.
    if (time.back() == 't') {
        ticks = std::stoll(time.substr(0, time.size() - 1));
    } else {
        ticks = std::llround(std::stod(time) * static_cast<double>(kTicksPerSecond));
    }
    return true;
}

// The session of a second run: the players' script (the menu lines and
// what the players do from the music start) merged in time order with the
// session's lines from the music start on. A pause in those (PLUS, then A)
// holds the song, so the players' lines from the pause on come that much
// later.
std::string MergeSession(const std::string& players, const std::vector<std::string>& after) {
    int64_t pause = -1;
    int64_t resume = -1;
    for (const std::string& line : after) {
        int64_t ticks = 0;
        if (!LineTicks(line, ticks)) {
            continue;
        }
        // Only the first PLUS and the first A after it count. An A pressed before the pause is an
        // ordinary press and must not be taken for the resume.
        if (pause < 0 && line.find("buttons=PLUS") != std::string::npos) {
            pause = ticks;
        } else if (pause >= 0 && resume < 0 && line.find("buttons=A") != std::string::npos) {
            resume = ticks;
        }
    }
    std::string comments;
    std::vector<std::pair<int64_t, std::string>> timed;
    // Comments are gathered apart because they have no time to sort by, and blank lines are
    // dropped.
    const auto add = [&](const std::string& line, bool shifted) {
        int64_t ticks = 0;
        if (!LineTicks(line, ticks)) {
            if (!line.empty()) {
                comments += line + "\n";
            }
            return;
        }
        // With PLUS at 20 s and A at 23 s, a players' line at 21 s moves to 24 s, while one at 19
        // s stays. Without both presses nothing is shifted.
        if (shifted && pause >= 0 && resume >= 0 && ticks >= pause) {
            ticks += resume - pause;
        }
        timed.emplace_back(ticks, line.substr(line.find_first_of(" \t")));
    };
    std::istringstream lines(players);
    for (std::string line; std::getline(lines, line);) {
        add(line, true);
    }
    for (const std::string& line : after) {
        // These lines were timed with the pause already in them, so they are not shifted.
        add(line, false);
    }
    // The sort is stable, so lines with equal ticks keep the order they were added in: the
    // players' lines first, then the session's.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string session = comments;
    for (const auto& [ticks, rest] : timed) {
        // Times are written as ticks, so LineTicks reads back exactly the same value.
        session += std::to_string(ticks) + "t" + rest + "\n";
    }
    return session;
}

// The karaoke offset (s) of a song folder's "track.inf".
std::string KaraokeOffset(const std::filesystem::path& folder) {
    std::istringstream lines(ReadText(folder / "track.inf"));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (line.find("karaoke_time_offset") != std::string::npos && equals != std::string::npos) {
            char text[32];
            // The file's value is divided by 1000, so 1500 becomes "1.500". The first matching
            // line decides, and a missing file or key gives "0".
            std::snprintf(text, sizeof text, "%.3f", std::stod(line.substr(equals + 1)) / 1000.0);
            return text;
        }
    }
    return "0";
}

}  // namespace gameflow_test
