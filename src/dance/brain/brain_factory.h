#pragma once

// The dance code's brains for the on-stage characters: the local gesture
// player for type 0, the CPU dancer for the singing player, the CPU opponent
// and the replay.

// Makes the characters get these brains.
void InstallDanceBrains();
