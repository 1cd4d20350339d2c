#pragma once

// The game's own reports of a damaged input, counted instead of printed.
//
// The game says what it got past on the host's outputs: OSReport lines on
// the standard output, the host's problem lines on the error output. A
// search meets damaged inputs by the million, a few lines each, and printing
// them costs more than the work of the input and buries the fuzzer's own
// lines (one target wrote 350 MB of them in 40 s). The fuzzer keeps its own
// output (libFuzzer writes through the error stream it took when the program
// started) and the sanitizers write their reports to the descriptor, so
// both still appear.
//
// Every libFuzzer target counts them from the start: `encore_add_fuzz` links
// counted_reports_start.cpp, whose LLVMFuzzerInitialize calls
// CountGameReports with the program's name before the first input, so a
// target neither calls it nor defines LLVMFuzzerInitialize itself. The
// replays of the committed inputs (the `fuzz.NAME` tests) print the reports
// as the game does.

#include <cstdio>

namespace fuzzsupport {

// In the libFuzzer build, from now on the C library's standard output and
// error streams count the lines written to them; at exit one line on the
// original error output gives the counts. Later calls do nothing, so a
// target that still calls it changes nothing.
void CountGameReports(const char* target);

// Where a target's own messages go (a set-up that failed, before it gives
// up): the original error output while the game's reports are counted, the
// error stream otherwise.
std::FILE* HarnessErrors();

}  // namespace fuzzsupport
