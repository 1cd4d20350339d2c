#include "song_source.h"

#include <sstream>

namespace songgen {

namespace {

bool ReadQuoted(std::istringstream& in, std::string* out) {
    std::string rest;
    std::getline(in, rest);
    const size_t open = rest.find('"');
    const size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
    if (close == std::string::npos) {
        return false;
    }
    *out = rest.substr(open + 1, close - open - 1);
    return true;
}

// The track categories the game's descriptor reader knows, by name.
bool IsTrackCategory(const std::string& name) {
    static constexpr const char* kNames[] = {"in_game", "fe", "tutorial", "in_game_alt"};
    for (const char* known : kNames) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseSongSource(const std::string& text, SongSource* song, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) {
            line.resize(comment);
        }
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) {
            continue;
        }
        bool ok = true;
        if (word == "title") {
            ok = ReadQuoted(in, &song->title);
        } else if (word == "author") {
            ok = ReadQuoted(in, &song->author);
        } else if (word == "item_id") {
            ok = static_cast<bool>(in >> song->itemId);
        } else if (word == "folder") {
            ok = static_cast<bool>(in >> song->folder);
        } else if (word == "category") {
            ok = static_cast<bool>(in >> song->category) && IsTrackCategory(song->category);
        } else if (word == "tempo") {
            ok = static_cast<bool>(in >> song->tempo) && song->tempo > 0.0;
        } else if (word == "beats") {
            ok = static_cast<bool>(in >> song->beats) && song->beats > 0 && song->beats <= 3600;
        } else if (word == "key") {
            ok = static_cast<bool>(in >> song->key);
        } else if (word == "chords") {
            for (std::string chord; in >> chord;) {
                song->chords.push_back(chord);
            }
            ok = !song->chords.empty();
        } else if (word == "drums") {
            ok = static_cast<bool>(in >> song->drums) && song->drums.size() == 8;
        } else if (word == "note") {
            MelodyNote note;
            ok = static_cast<bool>(in >> note.startBeat >> note.lengthBeats >> note.note >>
                                   note.syllable) &&
                 note.lengthBeats > 0.0;
            // The hyphens only say where a word goes on: the lane draws its
            // own between the syllables of a word, so none stays in the text.
            if (ok && note.syllable[0] == '-') {
                note.joinsPrevious = true;
                note.syllable.erase(0, 1);
            }
            if (ok && !note.syllable.empty() && note.syllable.back() == '-') {
                note.joinsNext = true;
                note.syllable.pop_back();
            }
            for (std::string phoneme; in >> phoneme;) {
                note.phonemes.push_back(phoneme);
            }
            ok = ok && !note.phonemes.empty() &&
                 (song->melody.empty() || note.startBeat >= song->melody.back().startBeat +
                                                                song->melody.back().lengthBeats);
            song->melody.push_back(note);
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": cannot use \"" + line + "\"";
            return false;
        }
    }
    if (song->folder.empty() || song->beats == 0 || song->chords.empty() || song->drums.empty() ||
        song->melody.empty()) {
        *error = "a song needs folder, beats, chords, drums and a melody";
        return false;
    }
    return true;
}

}  // namespace songgen
