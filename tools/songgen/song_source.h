#pragma once

// The text source of a demo song: title, artist, item id, tempo, length in
// beats, chords by bar, a drum pattern, and the melody with its lyric
// syllables and their phonemes.
//
//   title "Neon Steps"
//   author "The Encore Band"
//   item_id 30
//   folder 030
//   category fe                track category of the descriptor: in_game (the
//                              default), fe, tutorial or in_game_alt; fe and
//                              tutorial tracks loop
//   tempo 120
//   beats 96
//   key 48                     MIDI note of the bass's C
//   chords C Am F G            one chord per bar, repeating
//   drums k.h.s.h.k.k.s.h      eighth notes of one bar: k kick, s snare, h hat
//   note 8 2 64 shine sh ay n  start beat, length in beats, MIDI note,
//                              syllable ("-" before it joins the syllable
//                              before, "-" after it joins the next one; either
//                              hyphen is enough), then its phonemes
//
// '#' starts a comment.

#include <cstdint>
#include <string>
#include <vector>

namespace songgen {

struct MelodyNote {
    double startBeat = 0.0;
    double lengthBeats = 0.0;
    int note = 60;
    std::string syllable;
    bool joinsPrevious = false;
    bool joinsNext = false;
    std::vector<std::string> phonemes;
};

struct SongSource {
    std::string title;
    std::string author;
    int itemId = -1;
    std::string folder;
    std::string category = "in_game";
    double tempo = 120.0;
    int beats = 0;
    int key = 48;
    std::vector<std::string> chords;
    std::string drums;
    std::vector<MelodyNote> melody;

    double BeatSeconds() const { return 60.0 / tempo; }
    // The game loops the tracks of the front-end and tutorial categories.
    bool Loops() const { return category == "fe" || category == "tutorial"; }
};

// False with a reason (naming the line) for a source it cannot use.
bool ParseSongSource(const std::string& text, SongSource* song, std::string* error);

}  // namespace songgen
