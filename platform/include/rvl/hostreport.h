#pragma once

// The host layer's word with the person running the program, for faults the
// game gets past on its own (a damaged save, an unusable storage, a disc read
// error): one line on the host's error output saying what failed and what
// the game does instead. And the input script's answers to the dialogs the
// game asks the player, for runs with nobody at the screen.

#include <cstdint>

// Prints "encore: " and the formatted text as one line on the host's error
// output.
void HOSTReportProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The answer the input script gave to the dialog on screen: 1 for its first
// choice, 2 for the second; 0 when none is waiting. An answer is taken once.
int32_t HOSTTakeDialogAnswer();

// The game cannot go on in the memory it was given: prints "encore: out of
// memory: " and the formatted text as one line, and ends the run with the
// host's out-of-memory exit code.
[[noreturn]] void HOSTExitOutOfMemory(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
