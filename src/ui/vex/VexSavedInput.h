#pragma once

// A debug facility: recording the input a session received (with the
// movies placed and the screen grabs taken) as a byte stream through the
// host, and replaying such a stream one millisecond at a time. The game
// never turns it on; developers and tests do.
//
// Records start with a big-endian u32 tick (the runtime clock when
// written); the low two bits of the next byte give the type: 0 or 1 an
// input word (4 bytes, big-endian, its first byte the type byte), 2 a
// placed movie (type byte 6 and a zero-terminated name), 3 a screen grab
// (the type byte 3 alone).

#include <cstddef>
#include <cstdint>

// The bytes of one record as handed to the host (slot 6).
struct VexSavedInputRecord {
    static constexpr size_t kMaxName = 255;
    uint8_t bytes[4 + 1 + kMaxName + 1];
};

// Recording (slots 6 and 7); off at start.
void VexSetSavedInputsEnabled(bool on);
bool VexSavedInputsEnabled();
void VexRecordSavedInput(uint32_t word);
void VexRecordPlacedMovie(const char* movieName);
void _addScreenGrabToSavedInputs();

// Replay of a recorded stream (copied). While it runs the host's own input
// calls are ignored; it ends (and recording stops) when the stream has
// been read, or at a record cut short.
void VexStartSavedInputReplay(const uint8_t* data, size_t length);
bool VexSavedInputReplaying();
// One update of replay: applies the records due, ticks one millisecond.
void VexSavedInputReplayStep();
// Replay checkpoints: a movie placement in the recording makes the replay
// wait until that movie has loaded here too. States: seen in the recording
// and not loaded (the replay and the placing of loaded movies wait), loaded
// before the recording reached it, loaded and reached, and loaded after it
// was reached.
enum VexSavedInputCheckpointState : int {
    kVexCheckpointSeen = 1,
    kVexCheckpointLoaded = 2,
    kVexCheckpointLoadedAndReached = 3,
    kVexCheckpointSatisfied = 4,
};
// The linker tells of every movie that finished loading (replay only).
void VexSavedInputMovieLoaded(const char* movieName);
// False while the replay waits for a movie: loaded movies are not placed.
bool VexSavedInputLinkingAllowed();
// The checkpoint state of a movie (0: none).
int VexSavedInputCheckpoint(const char* movieName);
// Stops replay and recording (shutdown).
void VexResetSavedInputs();
