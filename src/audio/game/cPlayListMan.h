#pragma once

// The song list: "tracklist.txt" under the music folder names the song
// folders in playlist order; each folder holds the song's stream ("track"),
// its descriptor "track.inf" and its karaoke chart "karaoke.bts". The track
// information of every listed song is read at start-up so that songs can be
// found by their item-database id.

#include <cstdint>

#include "audio/game/cSoundtrackData.h"

namespace Audio {

class cPlayListItem {
public:
    static constexpr int kPathSize = 256;
    static constexpr const char* kMusicFolder = "data\\audio\\Music";

    cPlayListItem() = default;
    virtual ~cPlayListItem() = default;

    // Builds the four paths of `folder`.
    void SetTrack(const char* folder);

    const char* GetTrackInfoPath() const { return mTrackInfoPath; }
    const char* GetLyricsPath() const { return mLyricsPath; }
    const char* GetStreamBasePath() const { return mStreamBasePath; }
    const char* GetChartPath() const { return mChartPath; }
    bool IsEmpty() const { return mEmpty; }

private:
    char mTrackInfoPath[kPathSize] = {};
    char mLyricsPath[kPathSize] = {};
    char mStreamBasePath[kPathSize] = {};
    char mChartPath[kPathSize] = {};
    bool mEmpty = true;
};

class cPlayListMan {
public:
    static constexpr int kMaxTracks = 100;
    static constexpr int kFileFlags = 0x8000;
    static constexpr int kNameFlags = 0x4000;

    cPlayListMan() = default;
    virtual ~cPlayListMan();
    cPlayListMan(const cPlayListMan&) = delete;
    cPlayListMan& operator=(const cPlayListMan&) = delete;

    void InitPlayList();
    // The current item refilled for `index`; an index outside the list gives
    // an empty item.
    cPlayListItem* getTrackInfo(int index);
    int getTrackIdForItemDbId(int itemDbId, eTrackCategory category) const;
    int getAltTrackIdForItemDbId(int itemDbId) const;

    int GetTrackCount() const { return mTrackCount; }
    const char* GetFolderName(int index) const;
    // Null for a folder without "track.inf" and outside the list.
    const cBasicSoundtrackData* GetBasicTrackInfo(int index) const;

private:
    void Clear();

    char* mFolderNames[kMaxTracks] = {};
    cBasicSoundtrackData* mTrackInfo[kMaxTracks] = {};
    cPlayListItem mCurrentItem;
    int mCurrentIndex = -1;
    int mTrackCount = 0;
};

}  // namespace Audio
