#include "audio/game/cSoundtrackData.h"

#include <strings.h>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/game/FileParser.h"
#include "audio/game/song_numbers.h"
#include "core/memory/MemorySystem.h"

namespace Audio {

namespace {

constexpr int kPhonemeFlags = 0x4000;

char* CopyString(const char* text) {
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(operator new[](length + 1, cBasicSoundtrackData::kStringFlags));
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

// Stores a copy of a non-empty string; an empty one leaves the field null.
void StoreString(char*& field, const char* text) {
    if (field != nullptr) {
        operator delete[](field);
        field = nullptr;
    }
    if (text[0] != '\0') {
        field = CopyString(text);
    }
}

}  // namespace

int32_t PhonemeCode(const char* name) {
    struct Group {
        int32_t code;
        const char* names[10];
    };
    static constexpr Group kGroups[] = {
        {0, {"h", "ih", "ae", "ay", "ah", "aw", "aa", "k"}},
        {1, {"ch", "l", "iy", "y", "eh", "ey"}},
        {2, {"er", "oy", "uw", "ao", "sh", "uh", "r", "w", "ow", "j"}},
        {5, {"zh", "s", "z", "dh", "th", "ng", "g", "n", "d", "t"}},
        {6, {"v", "f"}},
        {8, {"m", "p", "b"}},
    };
    for (const Group& group : kGroups) {
        for (const char* candidate : group.names) {
            if (candidate != nullptr && strcasecmp(candidate, name) == 0) {
                return group.code;
            }
        }
    }
    return 9;
}

cPhonemeData::~cPhonemeData() {
    operator delete[](mpEntries);
}

bool cPhonemeData::Parse(FileParser& parser) {
    parser.Rewind();
    if (!parser.FindSection("PHONEME-INFO")) {
        return false;
    }
    uint32_t count = 0;
    while (!parser.IsEOF()) {
        count += std::strcmp(parser.GetName(), "phn") == 0 ? 1u : 0u;
    }
    operator delete[](mpEntries);
    mpEntries = nullptr;
    mCount = 0;
    if (count == 0) {
        return false;
    }
    mpEntries = static_cast<Entry*>(operator new[](count * sizeof(Entry), kPhonemeFlags));
    if (mpEntries == nullptr) {
        return false;
    }
    std::memset(mpEntries, 0, count * sizeof(Entry));
    parser.Rewind();
    parser.FindSection("PHONEME-INFO");
    while (mCount < count && !parser.IsEOF()) {
        if (std::strcmp(parser.GetName(), "phn") != 0) {
            continue;
        }
        Entry& entry = mpEntries[mCount++];
        entry.mStartMs = static_cast<uint32_t>(parser.GetInt());
        entry.mEndMs = static_cast<uint32_t>(parser.GetInt());
        entry.mWeight = parser.GetInt();
        entry.mCode = PhonemeCode(parser.GetName());
    }
    return mCount > 0;
}

cBasicSoundtrackData::~cBasicSoundtrackData() {
    operator delete[](mpTrackName);
    operator delete[](mpTrackAuthor);
}

cBasicSoundtrackData* cBasicSoundtrackData::Create(char* text, int size) {
    auto* data = new (kStringFlags) cBasicSoundtrackData();
    if (data != nullptr) {
        data->Init(text, size);
    }
    return data;
}

void cBasicSoundtrackData::Init(char* text, int size) {
    FileParser parser(true, text, size);
    Parse(parser);
}

void cBasicSoundtrackData::Parse(FileParser& parser) {
    parser.Rewind();
    if (!parser.FindSection("TRACK-INFO")) {
        return;
    }
    char value[FileParser::kTokenSize];
    while (!parser.IsEOF()) {
        parser.GetName();
        if (parser.AssignString("track_name", value)) {
            StoreString(mpTrackName, value);
        } else if (parser.AssignString("track_author", value)) {
            StoreString(mpTrackAuthor, value);
        } else if (parser.AssignInt("track_item_db_id", &mItemDbId)) {
        } else if (parser.AssignString("track_category", value)) {
            static constexpr const char* kNames[] = {"in_game", "fe", "tutorial", "in_game_alt"};
            for (int32_t i = 0; i < 4; ++i) {
                if (strcasecmp(value, kNames[i]) == 0) {
                    mCategory = static_cast<eTrackCategory>(i);
                }
            }
        }
    }
}

cSoundtrackData::~cSoundtrackData() {
    delete mpPhonemeData;
}

cSoundtrackData* cSoundtrackData::Create(char* text, int size) {
    eTrackCategory category = kTrackCategoryInGame;
    {
        cBasicSoundtrackData probe;
        probe.Init(text, size);
        category = probe.GetCategory();
    }
    cSoundtrackData* data = nullptr;
    if (category == kTrackCategoryFe || category == kTrackCategoryTutorial) {
        data = new (kStringFlags) cLoopingSoundtrackData();
    } else {
        data = new (kStringFlags) cStandardSoundtrackData();
    }
    if (data != nullptr) {
        data->Init(text, size);
    }
    return data;
}

void cSoundtrackData::Parse(FileParser& parser) {
    cBasicSoundtrackData::Parse(parser);
    uint16_t rmsThreshold = 0;
    LoadExtendedVars(parser, rmsThreshold);
    LoadBeatInfo(parser);
    LoadPhonemeInfo(parser);
}

void cSoundtrackData::LoadExtendedVars(FileParser& parser, uint16_t& rmsThreshold) {
    parser.Rewind();
    if (!parser.FindSection("TRACK-EXTENDED-INFO")) {
        return;
    }
    int32_t trackVolume = static_cast<int32_t>(kDefaultVolume);
    int32_t music = static_cast<int32_t>(kDefaultVolume);
    int32_t vocal = static_cast<int32_t>(kDefaultVolume);
    int32_t threshold = 0;
    int32_t offset = 0;
    int32_t displayed = 0;
    struct Key {
        const char* name;
        int32_t* value;
    };
    const Key keys[] = {{"track_volume", &trackVolume},
                        {"music_vol", &music},
                        {"vocal_vol", &vocal},
                        {"track_rms_threshold", &threshold},
                        {"karaoke_time_offset", &offset},
                        {"karaoke_time_displayed", &displayed}};
    while (!parser.IsEOF()) {
        const char* token = parser.GetName();
        for (const Key& key : keys) {
            if (strcasecmp(token, key.name) == 0) {
                // A key without its '=' reads as 0.
                *key.value = parser.ExpectToken("=") == 0 ? parser.GetInt() : 0;
                break;
            }
        }
    }
    // Unsigned 32-bit arithmetic, as the stored volumes are.
    const auto scale = static_cast<uint32_t>(trackVolume);
    mMusicVolume = static_cast<uint32_t>(music) * scale / 65535u;
    mVocalVolume = static_cast<uint32_t>(vocal) * scale / 65535u;
    rmsThreshold = static_cast<uint16_t>(threshold);
    mKaraokeTimeOffset = static_cast<float>(static_cast<uint16_t>(offset)) / 1000.0f;
    mKaraokeTimeDisplayed = static_cast<float>(static_cast<uint16_t>(displayed)) / 1000.0f;
}

void cSoundtrackData::LoadPhonemeInfo(FileParser& parser) {
    auto* phonemes = new (kPhonemeFlags) cPhonemeData();
    if (phonemes == nullptr) {
        return;
    }
    if (phonemes->Parse(parser)) {
        mpPhonemeData = phonemes;
    } else {
        delete phonemes;
    }
}

int32_t cStandardSoundtrackData::getTrackLength() const {
    return mBeatCount > 0 ? TruncToI32(mBeatTimes[mBeatCount - 1]) : 0;
}

int32_t cStandardSoundtrackData::getBeatLength(int32_t beat) const {
    if (beat < 0 || beat >= mBeatCount) {
        return 0;
    }
    return TruncToI32(beat == 0 ? mBeatTimes[0] : mBeatTimes[beat] - mBeatTimes[beat - 1]);
}

int32_t cStandardSoundtrackData::BeatNumberToMs(int32_t beat) const {
    if (beat < 0 || beat >= mBeatCount) {
        return 0;
    }
    return TruncToI32(mBeatTimes[beat]);
}

int32_t cStandardSoundtrackData::getBeatNumber(uint32_t ms) {
    if (mBeatCount == 0) {
        return 0;
    }
    int32_t beat = mBeatCursor;
    if (beat < 0 || beat >= mBeatCount || TruncToU32(mBeatTimes[beat]) > ms) {
        beat = 0;
    }
    while (TruncToU32(mBeatTimes[beat]) < ms) {
        if (beat + 1 >= mBeatCount - 1) {
            beat = mBeatCount - 1;
            break;
        }
        ++beat;
    }
    mBeatCursor = beat;
    return beat;
}

void cStandardSoundtrackData::LoadBeatInfo(FileParser& parser) {
    parser.Rewind();
    mBeatCount = 0;
    mBeatCursor = -1;
    if (!parser.FindSection("BEAT-INFO")) {
        return;
    }
    while (!parser.IsEOF()) {
        parser.GetName();
        int32_t bpm = 0;
        if (parser.AssignInt("BPM", &bpm)) {
            mBPM = static_cast<float>(bpm);
        } else if (mBeatCount < kMaxBeats) {
            mBeatTimes[mBeatCount++] =
                toMilliseconds(static_cast<uint32_t>(FileParser::ParseInt(parser.Token())));
        }
    }
}

int32_t cLoopingSoundtrackData::getNumBeats() const {
    if (!(mBeatLength > 0.0f)) {
        return 0;
    }
    return TruncToI32(4294967295.0f / mBeatLength);
}

int32_t cLoopingSoundtrackData::getBeatLength(int32_t /*beat*/) const {
    return TruncToI32(mBeatLength);
}

int32_t cLoopingSoundtrackData::BeatNumberToMs(int32_t beat) const {
    return TruncToI32(mBeatLength * static_cast<float>(beat));
}

int32_t cLoopingSoundtrackData::getBeatNumber(uint32_t ms) {
    if (!(mBeatLength > 0.0f)) {
        return 0;
    }
    return TruncToI32(std::ceil(static_cast<float>(ms) / mBeatLength));
}

void cLoopingSoundtrackData::LoadBeatInfo(FileParser& parser) {
    parser.Rewind();
    mBeatLength = 0.0f;
    if (!parser.FindSection("BEAT-INFO")) {
        return;
    }
    while (!(mBeatLength > 0.0f) && !parser.IsEOF()) {
        parser.GetName();
        int32_t bpm = 0;
        if (parser.AssignInt("BPM", &bpm)) {
            mBPM = static_cast<float>(bpm);
        } else {
            mBeatLength =
                toMilliseconds(static_cast<uint32_t>(FileParser::ParseInt(parser.Token())));
        }
    }
}

}  // namespace Audio
