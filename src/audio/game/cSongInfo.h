#pragma once

// A karaoke song's chart, "karaoke.bts": the time-ordered vertices whose
// runs form note tubes, the scoring pages and the lyrics. The big-endian
// image is checked and converted on load into native records; the pitch
// analyser writes each vertex's run-time score sum and hit count into them.

#include <cstddef>
#include <cstdint>

#include "core/files/VKFileSystem.h"

namespace Audio {

enum eSingingPlayer : int32_t {
    kSingingPlayer1 = 0,
    kSingingPlayer2 = 1,
    kSingingPlayerBoth = 2,
    kSingingPlayerNobody = 3,
};

struct SongVertex {
    enum eKind : uint32_t {
        kTubeEnd = 0,
        kTubeStart = 1,
        kTubePoint = 2,
        kOutside = 3,
    };
    static constexpr uint16_t kNoLyric = 65535;
    static constexpr size_t kImageSize = 48;

    float mTime;           // ms of the karaoke clock
    uint32_t mKind;        // eKind
    uint32_t mCoopSinger;  // eSingingPlayer
    uint32_t mSecondSinger;
    uint8_t mNote;  // MIDI note
    uint8_t mUnused;
    uint16_t mLyricIndex;  // UTF-16 code units into the lyrics; kNoLyric none
    uint32_t mLyricJoin;   // how the lyric joins the one before
    float mScoreSum;       // run-time
    uint32_t mHitCount;    // run-time
    float mLyricOffset;
    uint8_t mReserved[12];

    // The vertex's lyric in the song player's current chart; null without
    // one.
    const char16_t* GetLyrics() const;
};
static_assert(sizeof(SongVertex) == 48);

class cSongInfo {
public:
    static constexpr size_t kHeaderSize = 20;
    static constexpr int kLoadFlags = 0x8500;

    struct Header {
        uint32_t mLowestNote;
        uint32_t mHighestNote;
        uint32_t mVertexCount;
        uint32_t mRecordCount;
        uint32_t mPageCount;
    };

    cSongInfo() = default;
    virtual ~cSongInfo();
    cSongInfo(const cSongInfo&) = delete;
    cSongInfo& operator=(const cSongInfo&) = delete;

    bool LoadAsync(const char* path);
    bool IsLoadFinished();
    void ProcessAsyncLoad();
    void CancelAsyncLoad();
    void Unload(bool force);
    // Checks and converts a whole image; false (and nothing loaded) when the
    // counts do not fit it.
    bool LoadImage(const uint8_t* image, size_t size);
    void Reset();

    bool IsLoaded() const { return mLoaded; }
    bool IsLoading() const { return mLoading; }
    const Header& GetHeader() const { return mHeader; }
    int GetVertexCount() const { return static_cast<int>(mHeader.mVertexCount); }
    int GetPageCount() const { return static_cast<int>(mHeader.mPageCount); }

    SongVertex* GetVertexByIndex(int index) const;
    int GetVertexIndex(const SongVertex* vertex) const;
    const float* GetScoringPage(int index) const;
    SongVertex* GetVertexAfterVertex(const SongVertex* vertex) const;
    SongVertex* GetVertexBeforeVertex(const SongVertex* vertex) const;
    SongVertex* GetVertexAfterTime(float ms, const SongVertex* from) const;
    SongVertex* GetVertexBeforeTime(float ms, const SongVertex* from) const;
    SongVertex* GetTubeAtTime(float ms) const;
    SongVertex* GetStartOfTube(const SongVertex* vertex) const;
    SongVertex* GetEndOfTube(const SongVertex* vertex) const;
    float GetTubeLength(const SongVertex* vertex) const;
    float GetNote(float ms) const;
    float GetNextValidNote(float ms) const;
    // The text at a lyric index; null for kNoLyric or an index past it.
    const char16_t* GetLyricsAt(uint16_t index) const;
    size_t GetLyricsLength() const { return mLyricsLength; }

    static float ConvertNoteToFrequency(float note);
    static float ConvertFrequencyToNote(float hz);

private:
    bool Contains(const SongVertex* vertex) const;

    cVKAsyncFile mLoad;
    uint8_t* mpBlock = nullptr;  // the loaded image, freed once converted
    uint32_t mBlockSize = 0;
    Header mHeader = {};
    SongVertex* mpVertices = nullptr;
    float* mpPages = nullptr;
    char16_t* mpLyrics = nullptr;  // terminated after its last unit
    size_t mLyricsLength = 0;
    bool mLoaded = false;
    bool mLoading = false;
};

}  // namespace Audio
