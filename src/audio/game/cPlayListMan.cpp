#include "audio/game/cPlayListMan.h"

#include <cstdio>
#include <cstring>

#include "audio/game/FileParser.h"
#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"

namespace Audio {

void cPlayListItem::SetTrack(const char* folder) {
    std::snprintf(mTrackInfoPath, kPathSize, "%s\\%s\\%s", kMusicFolder, folder, "track.inf");
    std::snprintf(mLyricsPath, kPathSize, "%s\\%s\\%s", kMusicFolder, folder, "lyrics.txt");
    std::snprintf(mStreamBasePath, kPathSize, "%s\\%s\\%s", kMusicFolder, folder, "track");
    std::snprintf(mChartPath, kPathSize, "%s\\%s\\%s", kMusicFolder, folder, "karaoke.bts");
    mEmpty = false;
}

cPlayListMan::~cPlayListMan() {
    Clear();
}

void cPlayListMan::Clear() {
    for (int i = 0; i < kMaxTracks; ++i) {
        operator delete[](mFolderNames[i]);
        mFolderNames[i] = nullptr;
        delete mTrackInfo[i];
        mTrackInfo[i] = nullptr;
    }
    mTrackCount = 0;
    mCurrentIndex = -1;
}

void cPlayListMan::InitPlayList() {
    Clear();
    char path[cPlayListItem::kPathSize];
    std::snprintf(path, sizeof(path), "%s\\tracklist.txt", cPlayListItem::kMusicFolder);
    FileParser parser(path, 0);
    if (!parser.HasText()) {
        std::fprintf(stderr, "audio: %s is missing; the song list is empty\n", path);
        return;
    }
    if (!parser.FindSection("TRACKS")) {
        std::fprintf(stderr, "audio: %s has no [TRACKS]; the song list is empty\n", path);
        return;
    }
    cPlayListItem item;
    bool reportedOverflow = false;
    while (!parser.IsEOF()) {
        const char* folder = parser.GetName();
        const size_t length = std::strlen(folder);
        if (length == 0) {
            continue;
        }
        if (mTrackCount >= kMaxTracks) {
            if (!reportedOverflow) {
                std::fprintf(stderr, "audio: %s lists more than %d songs; the rest are ignored\n",
                             path, kMaxTracks);
                reportedOverflow = true;
            }
            continue;
        }
        item.SetTrack(folder);
        auto* name = static_cast<char*>(operator new[](length + 1, kNameFlags));
        if (name == nullptr) {
            break;
        }
        std::memcpy(name, folder, length + 1);
        const int index = mTrackCount++;
        mFolderNames[index] = name;
        const int size = VKFILE_size(item.GetTrackInfoPath());
        if (size <= 0) {
            continue;
        }
        auto* text = static_cast<char*>(operator new[](static_cast<size_t>(size) + 1, kFileFlags));
        if (text == nullptr) {
            continue;
        }
        uint32_t loaded = 0;
        if (cVKFileSystem::LoadAt(item.GetTrackInfoPath(), text, static_cast<uint32_t>(size),
                                  kFileFlags, false, &loaded) != nullptr) {
            const int parsed =
                static_cast<int>(loaded < static_cast<uint32_t>(size) ? loaded : size);
            mTrackInfo[index] = cBasicSoundtrackData::Create(text, parsed);
        }
        operator delete[](text);
    }
}

cPlayListItem* cPlayListMan::getTrackInfo(int index) {
    if (index < 0 || index >= mTrackCount || mFolderNames[index] == nullptr) {
        // An index outside the list gives an empty item rather than the
        // paths of a song that is not there.
        mCurrentItem = cPlayListItem();
        mCurrentIndex = -1;
        return &mCurrentItem;
    }
    if (index != mCurrentIndex) {
        mCurrentItem.SetTrack(mFolderNames[index]);
        mCurrentIndex = index;
    }
    return &mCurrentItem;
}

int cPlayListMan::getTrackIdForItemDbId(int itemDbId, eTrackCategory category) const {
    for (int i = 0; i < mTrackCount; ++i) {
        const cBasicSoundtrackData* info = mTrackInfo[i];
        if (info != nullptr && info->GetItemDbId() == itemDbId && info->GetCategory() == category) {
            return i;
        }
    }
    return -1;
}

int cPlayListMan::getAltTrackIdForItemDbId(int itemDbId) const {
    return getTrackIdForItemDbId(itemDbId, kTrackCategoryInGameAlt);
}

const char* cPlayListMan::GetFolderName(int index) const {
    return index >= 0 && index < mTrackCount ? mFolderNames[index] : nullptr;
}

const cBasicSoundtrackData* cPlayListMan::GetBasicTrackInfo(int index) const {
    return index >= 0 && index < mTrackCount ? mTrackInfo[index] : nullptr;
}

}  // namespace Audio
