#pragma once

// The host layer's poll point. A loop that waits for memory written by an
// interrupt or another thread, without making any other platform call, calls
// it once per pass: it costs a little virtual time, delivers due interrupts and
// lets more urgent threads run, as the console's hardware would meanwhile.
void HOSTPoll();
