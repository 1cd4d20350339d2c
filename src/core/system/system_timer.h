#pragma once

// The system timer: a periodic OS alarm feeding a timer thread (OS priority 4)
// that counts ticks. Start-up runs it at 60 ticks per second.

#include <cstdint>

// Starts the timer on the first call and returns the rate in use; later calls
// change nothing. A rate of 0 means 100.
int32_t TIMER_init(int32_t rate);
// Stops the timer if it runs (the reset and power fade calls it).
void TIMER_restore();
// Ticks counted since the timer started.
int32_t TIMER_gettick();
int32_t TIMER_getfrequency();

// The second tick counter, read by the periodic tasks.
int32_t TIMER_getlibtick();
