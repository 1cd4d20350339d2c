#pragma once

// Fixtures for the music engine's playback tracks on the audio engine: a
// System on a test machine with the music engine's memory hooks on the test
// allocator and the audio binding installed, a stand-in player registered
// as "SnP1" whose status attributes the test sets and whose play and stop
// events it records, and builders for stream heads and sub-bank data.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/engine/PlugIn.h"
#include "audio/engine/System.h"
#include "engine_fixture.h"
#include "files_fixture.h"

namespace tracktest {

namespace ac = qz::audio::core;

// One play event the stand-in player received.
struct PlayRecord {
    double startTime = 0.0;
    double fileOffset = 0.0;
    std::string name;  // empty for a null name
    const void* header = nullptr;
    uint32_t pool = 0;
    float expel = -1.0f;
};

// What the stand-in player saw, and what it answers.
struct PlayerScript {
    std::vector<PlayRecord> plays;
    int stops = 0;
    float nextId = 1.0f;  // the id the next play answers, then counts up
    float slots = -1.0f;  // its constructor parameter
};
PlayerScript& Player();

// Sets the playing request, its position and duration (seconds) on the
// player of `plugIn` (the attributes the track reads).
void SetPlaying(ac::PlugIn* plugIn, float id, double position, double duration);

// Runs `body` with a System whose registry holds the stand-in player, the
// music engine's hooks on the test allocator and the audio binding
// installed, on a machine whose disc is `disc` (an empty one when null);
// everything is torn down and checked for leaks afterwards.
void WithMusicAudio(const std::function<void(ac::System*, enginetest::TestAllocator&)>& body,
                    const filestest::DiscDirectory* disc = nullptr);

// Runs the audio System's command pass: plug-in attributes and created
// voices take effect.
void RunCommands(ac::System* system);

// A stream head: the 8-byte file header, then one 12-byte seek entry per
// {header offset, file offset}, then zero bytes up to `size`.
struct SeekEntrySpec {
    int32_t headerOffset;
    int32_t fileOffset;
};
std::vector<char> StreamHead(const std::vector<SeekEntrySpec>& entries, uint32_t size);

// Sub-bank data: the 8-byte header, then one entry per {sample, beat,
// header offset}, then zero bytes up to `size`.
struct SubBankEntrySpec {
    uint16_t sample;
    uint16_t beat;
    uint32_t headerOffset;
};
std::vector<char> SubBankData(const std::vector<SubBankEntrySpec>& entries, uint32_t size);

// A plug-in attribute as the audio thread holds it.
float FloatAttribute(ac::PlugIn* plugIn, int index);

}  // namespace tracktest
