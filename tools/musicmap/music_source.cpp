/*
 * Reads a music map written as text, one statement a line, into a MapSource. ParseMapSource cuts a
 * line into words with SplitWords and hands them to one Parser, whose Line picks a handler by the
 * first word. Order matters: region, branch and action lines attach to the latest track, node or
 * event, so those must come first. A line inside an event that matches no keyword goes to
 * EncodeAction as an action. The first error stops the reading as file:line: reason, and the
 * caller's source is filled only after the closing checks pass.
 */
#include "music_source.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "music_encoding.h"

namespace musicmap {

namespace {

// Splits a line into words; a quoted text is one word without its quotes.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
    words->clear();
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        // A # outside quotes ends the line, even in the middle of a word: chords F#m leaves the
        // chord F, while chords "F#m" keeps the sharp.
        if (c == '#') {
            break;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        std::string word;
        // The closing quote ends the word by itself, so "a"b gives two words and "" gives one
        // empty word. Blanks and # between quotes are plain text. The quote has to close on the
        // same line.
        if (c == '"') {
            const size_t close = line.find('"', at + 1);
            if (close == std::string::npos) {
                return false;
            }
            word = line.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r' &&
                   line[at] != '#') {
                word.push_back(line[at++]);
            }
        }
        words->push_back(word);
    }
    return true;
}

// Base 0 lets strtoll take the base from the prefix: 0x10 is 16 and 010 is 8. The whole word has
// to be used up, so 12ms fails, as does a lone minus sign. A number too large for long long comes
// back clamped to its limit, which the range check in Integer then refuses.
bool ParseInteger(const std::string& word, int64_t* value) {
    // On an empty word strtoll converts nothing and leaves end on the terminating zero, which the
    // test below would accept as the number 0.
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    const long long parsed = std::strtoll(word.c_str(), &end, 0);
    if (end == nullptr || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

// Holds pointers to a source and an error string it does not own, so both must outlive it. Between
// lines it remembers the open event's track and voice choice and whether an audio block is open;
// other context is the last entry of the source's lists. Some handlers push an entry before End
// has checked the line, so after a failure the source has to be thrown away.
class Parser {
public:
    Parser(const std::string& fileName, MapSource* source, std::string* error)
        : mFileName(fileName), mSource(source), mError(error) {}

    bool Line(const std::vector<std::string>& words, int line) {
        mLine = line;
        mWords = &words;
        const std::string& keyword = words[0];
        // These five words belong to the audio block while it is open. A line with any other first
        // word closes it, and from then on they fall through to the end of this method, as an
        // action or an unknown statement.
        if (mInAudio && (keyword == "tempo" || keyword == "key" || keyword == "chords" ||
                         keyword == "drums" || keyword == "part")) {
            return AudioLine();
        }
        mInAudio = false;
        if (keyword == "audio") {
            return Audio();
        }
        if (keyword == "project") {
            return Number(1, 0, 3, &mSource->project) && End(2);
        }
        if (keyword == "build") {
            int64_t value = 0;
            if (!Integer(1, -32768, 32767, &value)) {
                return false;
            }
            mSource->build = static_cast<int32_t>(value);
            return End(2);
        }
        if (keyword == "track") {
            return Track();
        }
        if (keyword == "subbank") {
            return SubBank();
        }
        if (keyword == "region") {
            return Region();
        }
        if (keyword == "node") {
            return Node();
        }
        if (keyword == "branch") {
            return BranchLine();
        }
        if (keyword == "route") {
            RouteSource route;
            route.line = line;
            if (!Number(1, 1, 4095, &route.set) || !Word(2, &route.from) || !Word(3, &route.to)) {
                return false;
            }
            mSource->routes.push_back(route);
            return End(4);
        }
        if (keyword == "variable") {
            VariableSource variable;
            int64_t value = 0;
            if (!Word(1, &variable.name) || !Integer(2, INT32_MIN, INT32_MAX, &value)) {
                return false;
            }
            if (variable.name.size() > 15) {
                return Fail("a variable name has at most 15 characters");
            }
            variable.value = static_cast<int32_t>(value);
            mSource->variables.push_back(variable);
            return End(3);
        }
        if (keyword == "event") {
            return Event();
        }
        if (keyword == "tracks") {
            if (mSource->events.empty()) {
                return Fail("'tracks' outside an event");
            }
            // Starting from zero makes a second tracks line replace the first instead of adding to
            // it. tracks 0 3 gives 1 | 8 = 9. With no slots the mask stays 0, which TrackMask
            // reads as no choice made.
            mTrackMask = 0;
            for (size_t i = 1; i < words.size(); ++i) {
                uint32_t slot = 0;
                if (!Number(i, 0, 23, &slot)) {
                    return false;
                }
                mTrackMask |= 1u << slot;
            }
            return true;
        }
        // Holds for the actions that follow, until another voice line or the next event. Actions
        // already read keep the bits they were given.
        if (keyword == "voice") {
            if (mSource->events.empty() || words.size() != 2) {
                return Fail("'voice main|others|any' inside an event");
            }
            if (words[1] == "main") {
                mVoiceBits = 0x10000000u;
            } else if (words[1] == "others") {
                mVoiceBits = 0x20000000u;
            } else if (words[1] == "any") {
                mVoiceBits = 0;
            } else {
                return Fail("unknown voice '" + words[1] + "'");
            }
            return true;
        }
        // No keyword matched. Before the first event that is an error; after it the line is tried
        // as an action, so a word EncodeAction does not know is reported with its reason.
        if (mSource->events.empty()) {
            return Fail("unknown statement '" + keyword + "'");
        }
        ActionSource action;
        action.line = line;
        std::string reason;
        if (!EncodeAction(words, &action, &reason)) {
            return Fail(reason);
        }
        // Slots 0 to 23 fill the low 24 bits and the voice takes bits 28 and 29; the four bits
        // between are set whatever the project line says. Tracks 0 and 2 with voice main add 0x5 |
        // 0x10000000 | 0x0F000000 = 0x1F000005. The |= keeps what EncodeAction left in word 0.
        action.words[0] |= TrackMask() | mVoiceBits | 0x0F000000u;
        mSource->events.back().actions.push_back(action);
        if (mSource->events.back().actions.size() > 255) {
            return Fail("an event holds at most 255 actions");
        }
        return true;
    }

    bool Fail(const std::string& reason) {
        *mError = mFileName + ":" + std::to_string(mLine) + ": " + reason;
        return false;
    }

private:
    // A zero mask stands for the tracks declared up to the action's line, not later ones: with
    // three tracks it is 1 | 2 | 4 = 7. The stop at 24 keeps the result out of the bits above the
    // slots.
    uint32_t TrackMask() const {
        if (mTrackMask != 0) {
            return mTrackMask;
        }
        uint32_t all = 0;
        for (size_t slot = 0; slot < mSource->tracks.size() && slot < 24; ++slot) {
            all |= 1u << slot;
        }
        return all;
    }

    // The bounds check the other readers rest on: a caller may pass ++i beyond the last word and
    // gets an error naming the statement instead of a read past the list.
    bool Word(size_t index, std::string* word) {
        if (index >= mWords->size()) {
            return Fail("'" + (*mWords)[0] + "' needs more values");
        }
        *word = (*mWords)[index];
        return true;
    }
    bool Integer(size_t index, int64_t lowest, int64_t highest, int64_t* value) {
        std::string word;
        if (!Word(index, &word)) {
            return false;
        }
        if (!ParseInteger(word, value)) {
            return Fail("'" + word + "' is not a number");
        }
        if (*value < lowest || *value > highest) {
            return Fail("'" + word + "' is outside " + std::to_string(lowest) + ".." +
                        std::to_string(highest));
        }
        return true;
    }
    // The cast keeps the value as long as the limits lie within 0 to UINT32_MAX, as they do in the
    // calls here. A negative number is refused by the range check before it could wrap.
    bool Number(size_t index, int64_t lowest, int64_t highest, uint32_t* value) {
        int64_t parsed = 0;
        if (!Integer(index, lowest, highest, &parsed)) {
            return false;
        }
        *value = static_cast<uint32_t>(parsed);
        return true;
    }
    // The count includes the keyword, so a statement with one value ends with End(2). Fewer words
    // pass: required ones are caught by the readers, and optional ones, like the fourth value of
    // subbank, may be left out.
    bool End(size_t count) {
        if (mWords->size() > count) {
            return Fail("unexpected '" + (*mWords)[count] + "'");
        }
        return true;
    }

    bool Track() {
        uint32_t slot = 0;
        if (!Number(1, 0, 23, &slot)) {
            return false;
        }
        // The written number has to equal the position in the list, so a slot can also be used as
        // a bit in the track mask. The second track line must say 1; a gap or a repeat is refused.
        if (slot != mSource->tracks.size()) {
            return Fail("tracks are declared in slot order from 0");
        }
        TrackSource track;
        // Region lines go into one list shared by the tracks and store no track number; this index
        // marks where the track's own begin. If track 0 declares three regions, track 1 gets
        // firstRegion 3.
        track.firstRegion = static_cast<uint32_t>(mSource->regions.size());
        for (size_t i = 2; i < mWords->size(); ++i) {
            const std::string& key = (*mWords)[i];
            if (key == "file") {
                if (!Word(++i, &track.file)) {
                    return false;
                }
                if (track.file.size() > 127) {
                    return Fail("a track file name has at most 127 characters");
                }
            } else if (key == "lead") {
                if (!Number(++i, 0, 0x7FFF, &track.leadMs)) {
                    return false;
                }
            } else if (key == "head" || key == "budget") {
                // head and budget fill the same field, so with both on one line the later one
                // counts.
                if (!Number(++i, 0, 0x7FFFFFFF, &track.headSize)) {
                    return false;
                }
            } else if (key == "bank") {
                track.bank = true;
            } else if (key == "rule") {
                if (!Number(++i, 0, 65535, &track.rule)) {
                    return false;
                }
            } else {
                return Fail("unknown track field '" + key + "'");
            }
        }
        mSource->tracks.push_back(track);
        return true;
    }

    bool SubBank() {
        if (mSource->tracks.empty()) {
            return Fail("'subbank' before any track");
        }
        SubBankSource bank;
        // The optional fourth value goes to the front: subbank 10 20 30 40 stores 40, 10, 20, 30
        // in words 0 to 3. Without it word 0 keeps its default.
        if (!Number(1, 0, UINT32_MAX, &bank.words[1]) ||
            !Number(2, 0, UINT32_MAX, &bank.words[2]) ||
            !Number(3, 0, UINT32_MAX, &bank.words[3])) {
            return false;
        }
        if (mWords->size() > 4 && !Number(4, 0, UINT32_MAX, &bank.words[0])) {
            return false;
        }
        mSource->tracks.back().subBanks.push_back(bank);
        return End(5);
    }

    bool Region() {
        if (mSource->tracks.empty()) {
            return Fail("'region' before any track");
        }
        RegionSource region;
        region.line = mLine;
        region.stream = mWords->size() > 1 && (*mWords)[1] == "stream";
        if ((!region.stream && !Number(1, 0, UINT32_MAX, &region.locator)) ||
            !Number(2, 0, UINT32_MAX, &region.lengthMs)) {
            return false;
        }
        size_t end = 3;
        // A part may follow the stream form alone; after a numeric locator End(3) rejects it.
        // region stream 8000 part intro has five words, hence the 5. The name is checked once the
        // whole text is read, so the audio block may come later.
        if (region.stream && mWords->size() > 3 && (*mWords)[3] == "part") {
            if (!Word(4, &region.part)) {
                return false;
            }
            end = 5;
        }
        mSource->regions.push_back(region);
        return End(end);
    }

    bool Audio() {
        if (mSource->tracks.empty() || mSource->tracks.back().bank) {
            return Fail("'audio' belongs to a stream track");
        }
        if (!mSource->audio.empty()) {
            return Fail("a map has one stream (track.mus): 'audio' is given twice");
        }
        AudioSource audio;
        audio.track = static_cast<uint32_t>(mSource->tracks.size() - 1);
        audio.line = mLine;
        mSource->audio.push_back(audio);
        mInAudio = true;
        return End(1);
    }

    // Line calls this while mInAudio is set, so the list has an entry. A repeated tempo, key,
    // chords or drums line replaces the earlier value, while part lines add up.
    bool AudioLine() {
        AudioSource& audio = mSource->audio.back();
        const std::string& keyword = (*mWords)[0];
        int64_t value = 0;
        if (keyword == "tempo") {
            if (!Integer(1, 20, 400, &value)) {
                return false;
            }
            audio.tempo = static_cast<double>(value);
            return End(2);
        }
        if (keyword == "key") {
            if (!Integer(1, 12, 96, &value)) {
                return false;
            }
            audio.key = static_cast<int>(value);
            return End(2);
        }
        if (keyword == "chords") {
            audio.chords.assign(mWords->begin() + 1, mWords->end());
            return Chords(audio.chords);
        }
        if (keyword == "part") {
            return Part(&audio);
        }
        if (!Word(1, &audio.drums)) {
            return false;
        }
        return Drums(audio.drums) && End(2);
    }

    // The index has to land exactly on the end of the word after the optional pieces. Bbm moves it
    // from 1 to 2 to 3, its length; Cmaj stops at 2 of 4 and fails. An empty quoted word reads the
    // string's terminating zero as chord[0] and fails the letter test.
    bool Chords(const std::vector<std::string>& chords) {
        static constexpr const char* kChordPattern = "a chord is a letter A-G, then # or b, then m";
        if (chords.empty()) {
            return Fail("'chords' needs one chord a bar");
        }
        for (const std::string& chord : chords) {
            size_t at = 1;
            bool ok = chord[0] >= 'A' && chord[0] <= 'G';
            if (ok && at < chord.size() && (chord[at] == '#' || chord[at] == 'b')) {
                ++at;
            }
            if (ok && at < chord.size() && chord[at] == 'm') {
                ++at;
            }
            if (!ok || at != chord.size()) {
                return Fail("'" + chord + "': " + kChordPattern);
            }
        }
        return true;
    }

    bool Drums(const std::string& drums) {
        if (drums.size() != 8 || drums.find_first_not_of("kshKS.") != std::string::npos) {
            return Fail("'drums' takes the eight eighth notes of a bar (k, s, h or .)");
        }
        return true;
    }

    // part NAME [key NOTE] chords C G ... [drums D]
    bool Part(AudioSource* audio) {
        AudioPart part;
        part.line = mLine;
        if (!Word(1, &part.name)) {
            return false;
        }
        for (const AudioPart& other : audio->parts) {
            if (other.name == part.name) {
                return Fail("part '" + part.name + "' is given twice");
            }
        }
        size_t i = 2;
        // Fields come in any order and chords takes a varying number of words, so the index is
        // moved by hand. part A chords C G drums k.h.s.h. starts at 2, takes chords 3 and 4, stops
        // at drums on 5 and ends at 7.
        while (i < mWords->size()) {
            const std::string& key = (*mWords)[i];
            if (key == "key") {
                int64_t value = 0;
                if (!Integer(i + 1, 12, 96, &value)) {
                    return false;
                }
                part.key = static_cast<int>(value);
                i += 2;
            } else if (key == "drums") {
                if (!Word(i + 1, &part.drums) || !Drums(part.drums)) {
                    return false;
                }
                i += 2;
            } else if (key == "chords") {
                ++i;
                // Valid chords start with a capital letter, so key and drums can end the list
                // without being mistaken for one.
                while (i < mWords->size() && (*mWords)[i] != "key" && (*mWords)[i] != "drums") {
                    part.chords.push_back((*mWords)[i++]);
                }
                if (!Chords(part.chords)) {
                    return false;
                }
            } else {
                return Fail("unexpected '" + key + "'");
            }
        }
        if (part.chords.empty()) {
            return Fail("part '" + part.name + "' needs its chords");
        }
        audio->parts.push_back(std::move(part));
        return true;
    }

    bool Node() {
        NodeSource node;
        node.line = mLine;
        std::string kind;
        if (!Word(1, &node.name) || !Word(2, &kind)) {
            return false;
        }
        if (node.name == "-1" || node.name == "none") {
            return Fail("'" + node.name + "' cannot name a node");
        }
        for (const NodeSource& other : mSource->nodes) {
            if (other.name == node.name) {
                return Fail("node '" + node.name + "' is declared twice");
            }
        }
        // One int carries the kind: a positive value is the region number, 0 a section, -1 a loop,
        // -2 random and -3 an event, so region numbers have to start at 1. The region, loop and
        // event kinds use one more word through i++, which moves their first field from word 3 to
        // word 4.
        size_t i = 3;
        int64_t value = 0;
        if (kind == "region") {
            if (!Integer(i++, 1, 32767, &value)) {
                return false;
            }
            node.kind = static_cast<int>(value);
        } else if (kind == "section") {
            node.kind = 0;
        } else if (kind == "loop") {
            if (!Integer(i++, -16, 15, &value)) {
                return false;
            }
            node.kind = -1;
            node.count = static_cast<int>(value);
        } else if (kind == "random") {
            node.kind = -2;
        } else if (kind == "event") {
            if (!Integer(i++, 0, 0xFFFFFF, &value)) {
                return false;
            }
            node.kind = -3;
            node.eventId = static_cast<uint32_t>(value);
        } else {
            return Fail("unknown node kind '" + kind + "'");
        }
        // The ++i inside a branch steps onto the field's value and the loop's own ++i then moves
        // to the next field name. master and beatbybeat stand alone and take a single step.
        for (; i < mWords->size(); ++i) {
            const std::string& key = (*mWords)[i];
            bool ok = true;
            if (key == "track") {
                ok = Number(++i, 0, 31, &node.track);
            } else if (key == "group") {
                ok = Number(++i, 0, 63, &node.group);
            } else if (key == "bars") {
                ok = Number(++i, 0, 255, &node.bars);
            } else if (key == "beats") {
                ok = Number(++i, 0, 15, &node.beats);
            } else if (key == "timing") {
                ok = Word(++i, &node.timing);
            } else if (key == "unit") {
                ok = Number(++i, 0, 15, &node.unit);
            } else if (key == "sync") {
                ok = Number(++i, 0, 3, &node.sync);
            } else if (key == "routes") {
                ok = Number(++i, 0, 4095, &node.routes);
            } else if (key == "option") {
                ok = Number(++i, 0, 7, &node.option);
            } else if (key == "master") {
                node.master = true;
            } else if (key == "beatbybeat") {
                node.beatByBeat = true;
            } else {
                return Fail("unknown node field '" + key + "'");
            }
            if (!ok) {
                return false;
            }
        }
        mSource->nodes.push_back(node);
        return true;
    }

    // Attaches to the latest node. The target is stored as a word and not looked up here, so a
    // branch may name a node declared further down.
    bool BranchLine() {
        if (mSource->nodes.empty()) {
            return Fail("'branch' before any node");
        }
        BranchSource branch;
        branch.line = mLine;
        int64_t lowest = 0;
        int64_t highest = 0;
        if (!Integer(1, -128, 127, &lowest) || !Integer(2, -128, 127, &highest) ||
            !Word(3, &branch.target)) {
            return false;
        }
        branch.lowest = static_cast<int>(lowest);
        branch.highest = static_cast<int>(highest);
        NodeSource& node = mSource->nodes.back();
        if (node.branches.size() >= 31) {
            return Fail("a node holds at most 31 branches");
        }
        node.branches.push_back(branch);
        return End(4);
    }

    bool Event() {
        EventSource event;
        event.line = mLine;
        int64_t id = 0;
        if (!Integer(1, 0, 0xFFFFFF, &id) || !Word(2, &event.name)) {
            return false;
        }
        event.id = static_cast<uint32_t>(id);
        for (size_t i = 3; i < mWords->size(); ++i) {
            const std::string& key = (*mWords)[i];
            int64_t value = 0;
            if (key == "priority") {
                if (!Integer(++i, -7, 7, &value)) {
                    return false;
                }
                event.priority = static_cast<int>(value);
            } else if (key == "timeout") {
                if (!Integer(++i, 0, UINT32_MAX, &value)) {
                    return false;
                }
                event.timeoutMs = static_cast<uint32_t>(value);
            } else if (key == "internal") {
                event.internal = true;
            } else {
                return Fail("unknown event field '" + key + "'");
            }
        }
        mSource->events.push_back(event);
        // Without this reset the track and voice choice of the event before would carry over into
        // the new event's actions.
        mTrackMask = 0;
        mVoiceBits = 0;
        return true;
    }

    std::string mFileName;
    MapSource* mSource;
    std::string* mError;
    int mLine = 0;
    // Borrowed from the caller of Line, which refills the same list for the next line.
    const std::vector<std::string>* mWords = nullptr;
    uint32_t mTrackMask = 0;
    uint32_t mVoiceBits = 0;
    bool mInAudio = false;
};

}  // namespace

bool ParseMapSource(const std::string& text, const std::string& fileName, MapSource* source,
                    std::string* error) {
    // Filled here and moved out at the end, so a text that fails leaves the caller's source as it
    // was.
    MapSource result;
    Parser parser(fileName, &result, error);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        ++number;
        if (!SplitWords(line, &words)) {
            *error = fileName + ":" + std::to_string(number) + ": unclosed quote";
            return false;
        }
        // A blank or comment line does not reach the parser, so it does not close an open audio
        // block.
        if (words.empty()) {
            continue;
        }
        if (!parser.Line(words, number)) {
            return false;
        }
    }
    // Checked after reading because the lines of a block come in any order. A tempo line gives at
    // least 20, so 0 or less means there was none. A missing key is accepted and leaves the
    // default.
    for (const AudioSource& audio : result.audio) {
        if (audio.tempo <= 0.0 || audio.chords.empty() || audio.drums.empty()) {
            *error = fileName + ":" + std::to_string(audio.line) +
                     ": 'audio' needs tempo, chords and drums";
            return false;
        }
    }
    // A region names a part of the stream's audio, and every part plays in
    // some region: a part nothing uses is a slip in the source, not music.
    const std::vector<AudioPart> noParts;
    // Audio refuses a second block, so entry 0 is the whole list. With no block the empty list
    // makes a region that names a part fail below.
    const std::vector<AudioPart>& parts = result.audio.empty() ? noParts : result.audio[0].parts;
    for (const RegionSource& region : result.regions) {
        if (!region.part.empty() &&
            std::none_of(parts.begin(), parts.end(),
                         [&](const AudioPart& part) { return part.name == region.part; })) {
            *error = fileName + ":" + std::to_string(region.line) + ": no part '" + region.part +
                     "' in the 'audio' block";
            return false;
        }
    }
    for (const AudioPart& part : parts) {
        if (std::none_of(result.regions.begin(), result.regions.end(),
                         [&](const RegionSource& region) { return region.part == part.name; })) {
            *error = fileName + ":" + std::to_string(part.line) + ": no region uses part '" +
                     part.name + "'";
            return false;
        }
    }
    *source = std::move(result);
    return true;
}

}  // namespace musicmap
