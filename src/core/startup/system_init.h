#pragma once

// The one-shot platform and engine initialisation that the game's entry runs
// first: OS, disc and video (black from the first field), pads, the system
// timer, random seeds, the main thread, the memory system over both arenas,
// the file system and the disc-error handling.
void systemInit();

// Rounds an arena's bounds inward to multiples of 32 bytes.
void AlignArenaBounds(void*& low, void*& high);
