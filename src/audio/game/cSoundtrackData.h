#pragma once

// What a song's "track.inf" says: title, artist, item-database id and
// category (read for every listed song at start-up), and for the loaded
// song its volumes, karaoke timing, beats and the phoneme timeline of the
// guide vocal, with the beat queries the song player, the dance code, the
// scorers and the HUD use.

#include <cstdint>

namespace Audio {

class FileParser;

enum eTrackCategory : int32_t {
    kTrackCategoryInGame = 0,
    kTrackCategoryFe = 1,
    kTrackCategoryTutorial = 2,
    kTrackCategoryInGameAlt = 3,
};

// The phoneme code of a name (lower-cased first); 9 for any other name.
int32_t PhonemeCode(const char* name);

class cPhonemeData {
public:
    struct Entry {
        uint32_t mStartMs;
        uint32_t mEndMs;
        int32_t mCode;
        int32_t mWeight;
    };
    static_assert(sizeof(Entry) == 16);

    cPhonemeData() = default;
    virtual ~cPhonemeData();
    cPhonemeData(const cPhonemeData&) = delete;
    cPhonemeData& operator=(const cPhonemeData&) = delete;

    // Reads the "PHONEME-INFO" section; true when it held a phoneme.
    bool Parse(FileParser& parser);

    const Entry* Entries() const { return mpEntries; }
    uint32_t Count() const { return mCount; }
    uint32_t mCursor = 0;  // the song player's place in the timeline

private:
    Entry* mpEntries = nullptr;
    uint32_t mCount = 0;
};

class cBasicSoundtrackData {
public:
    static constexpr int kStringFlags = 0x4000;

    cBasicSoundtrackData() = default;
    virtual ~cBasicSoundtrackData();
    cBasicSoundtrackData(const cBasicSoundtrackData&) = delete;
    cBasicSoundtrackData& operator=(const cBasicSoundtrackData&) = delete;

    // `text` has size + 1 bytes.
    static cBasicSoundtrackData* Create(char* text, int size);
    void Init(char* text, int size);
    virtual void Parse(FileParser& parser);

    const char* GetTrackName() const { return mpTrackName; }
    const char* GetTrackAuthor() const { return mpTrackAuthor; }
    int32_t GetItemDbId() const { return mItemDbId; }
    eTrackCategory GetCategory() const { return mCategory; }

protected:
    char* mpTrackName = nullptr;
    char* mpTrackAuthor = nullptr;
    int32_t mItemDbId = -1;
    eTrackCategory mCategory = kTrackCategoryInGame;
};

class cSoundtrackData : public cBasicSoundtrackData {
public:
    static constexpr uint32_t kDefaultVolume = 60000;

    ~cSoundtrackData() override;
    // A looping descriptor for categories fe and tutorial, a standard one
    // for the others. `text` has size + 1 bytes.
    static cSoundtrackData* Create(char* text, int size);
    void Parse(FileParser& parser) override;

    virtual int32_t getNumBeats() const = 0;
    virtual int32_t getTrackLength() const = 0;
    virtual int32_t getBeatLength(int32_t beat) const = 0;
    virtual bool IsLooping() const = 0;
    virtual int32_t BeatNumberToMs(int32_t beat) const = 0;
    virtual int32_t getBeatNumber(uint32_t ms) = 0;
    virtual void LoadBeatInfo(FileParser& parser) = 0;

    static float toMilliseconds(uint32_t microseconds) {
        return static_cast<float>(microseconds) / 1000.0f;
    }

    float GetBPM() const { return mBPM; }
    cPhonemeData* GetPhonemeData() const { return mpPhonemeData; }
    uint32_t GetMusicVolume() const { return mMusicVolume; }
    uint32_t GetVocalVolume() const { return mVocalVolume; }
    float GetKaraokeTimeOffset() const { return mKaraokeTimeOffset; }
    float GetKaraokeTimeDisplayed() const { return mKaraokeTimeDisplayed; }

protected:
    void LoadExtendedVars(FileParser& parser, uint16_t& rmsThreshold);
    void LoadPhonemeInfo(FileParser& parser);

    float mBPM = 0.0f;
    cPhonemeData* mpPhonemeData = nullptr;
    uint32_t mMusicVolume = kDefaultVolume;
    uint32_t mVocalVolume = kDefaultVolume;
    float mKaraokeTimeOffset = 0.0f;
    float mKaraokeTimeDisplayed = 0.0f;
};

class cStandardSoundtrackData final : public cSoundtrackData {
public:
    static constexpr int32_t kMaxBeats = 3600;

    int32_t getNumBeats() const override { return mBeatCount; }
    int32_t getTrackLength() const override;
    int32_t getBeatLength(int32_t beat) const override;
    bool IsLooping() const override { return false; }
    int32_t BeatNumberToMs(int32_t beat) const override;
    int32_t getBeatNumber(uint32_t ms) override;
    void LoadBeatInfo(FileParser& parser) override;

private:
    int32_t mBeatCount = 0;
    float mBeatTimes[kMaxBeats] = {};
    int32_t mBeatCursor = -1;
};

class cLoopingSoundtrackData final : public cSoundtrackData {
public:
    int32_t getNumBeats() const override;
    int32_t getTrackLength() const override { return -1; }
    int32_t getBeatLength(int32_t beat) const override;
    bool IsLooping() const override { return true; }
    int32_t BeatNumberToMs(int32_t beat) const override;
    int32_t getBeatNumber(uint32_t ms) override;
    void LoadBeatInfo(FileParser& parser) override;

private:
    float mBeatLength = 0.0f;
};

}  // namespace Audio
