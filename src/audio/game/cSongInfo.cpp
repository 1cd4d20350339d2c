#include "audio/game/cSongInfo.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxMusic.h"
#include "core/files/ByteOrder.h"
#include "core/memory/MemorySystem.h"

namespace Audio {

namespace {

constexpr int kRecordFlags = 0x4000;
constexpr size_t kRecordSize = 8;

uint32_t U32(const uint8_t* p) {
    return JX::Endian::big_get(p, 4);
}

float F32(const uint8_t* p) {
    return std::bit_cast<float>(JX::Endian::big_get(p, 4));
}

}  // namespace

const char16_t* SongVertex::GetLyrics() const {
    if (mLyricIndex == kNoLyric) {
        return nullptr;
    }
    cQoxMusic* music = cAudioInterface::isAudioInited() ? cAudioInterface::getQoxMusic() : nullptr;
    const cSongInfo* chart = music != nullptr ? music->getSongInfo() : nullptr;
    return chart != nullptr ? chart->GetLyricsAt(mLyricIndex) : nullptr;
}

cSongInfo::~cSongInfo() {
    if (mLoading) {
        CancelAsyncLoad();
    }
    Unload(true);
}

bool cSongInfo::LoadAsync(const char* path) {
    if (!VKFILE_exists(path)) {
        return false;
    }
    mBlockSize = 0;
    cVKFileSystem::AsyncLoad(mLoad, path, &mBlockSize, nullptr, kLoadFlags, false);
    mLoading = true;
    return true;
}

bool cSongInfo::IsLoadFinished() {
    return !mLoading ||
           cVKFileSystem::AsyncGetStatus(mLoad) != qz::core::filesys::AsyncOp::kStatusBusy;
}

void cSongInfo::ProcessAsyncLoad() {
    if (!mLoading) {
        return;
    }
    void* block = nullptr;
    uint32_t size = 0;
    cVKFileSystem::AsyncRelease(mLoad, &block, &size, nullptr, false);
    mLoading = false;
    auto* image = static_cast<uint8_t*>(block);
    if (image != nullptr && !LoadImage(image, size)) {
        std::fprintf(stderr,
                     "audio: karaoke chart (%u bytes) does not hold what its header counts; the "
                     "song plays without a chart\n",
                     size);
    }
    operator delete[](image);
}

void cSongInfo::CancelAsyncLoad() {
    if (!mLoading) {
        return;
    }
    cVKFileSystem::AsyncCancel(mLoad);
    void* block = nullptr;
    cVKFileSystem::AsyncRelease(mLoad, &block, nullptr, nullptr, false);
    operator delete[](block);
    mLoaded = false;
    mLoading = false;
    Unload(true);
}

void cSongInfo::Unload(bool force) {
    if (!force && !mLoaded) {
        return;
    }
    operator delete[](mpVertices);
    operator delete[](mpPages);
    operator delete[](mpLyrics);
    mpVertices = nullptr;
    mpPages = nullptr;
    mpLyrics = nullptr;
    mLyricsLength = 0;
    mHeader = {};
    mLoaded = false;
}

bool cSongInfo::LoadImage(const uint8_t* image, size_t size) {
    Unload(true);
    if (image == nullptr || size < kHeaderSize) {
        return false;
    }
    Header header = {U32(image), U32(image + 4), U32(image + 8), U32(image + 12), U32(image + 16)};
    // Each part must fit what is left: checked by subtraction, so no count
    // can wrap the sum.
    size_t left = size - kHeaderSize;
    const uint64_t vertexBytes = uint64_t{header.mVertexCount} * SongVertex::kImageSize;
    if (vertexBytes > left) {
        return false;
    }
    left -= static_cast<size_t>(vertexBytes);
    const uint64_t recordBytes = uint64_t{header.mRecordCount} * kRecordSize;
    if (recordBytes > left) {
        return false;
    }
    left -= static_cast<size_t>(recordBytes);
    const uint64_t pageBytes = uint64_t{header.mPageCount} * 4;
    if (pageBytes > left) {
        return false;
    }
    left -= static_cast<size_t>(pageBytes);
    const size_t lyricUnits = left / 2;

    auto* vertices = static_cast<SongVertex*>(operator new[](
        (header.mVertexCount + 1) * sizeof(SongVertex), kRecordFlags));
    auto* pages =
        static_cast<float*>(operator new[]((header.mPageCount + 1) * sizeof(float), kRecordFlags));
    auto* lyrics =
        static_cast<char16_t*>(operator new[]((lyricUnits + 1) * sizeof(char16_t), kRecordFlags));
    if (vertices == nullptr || pages == nullptr || lyrics == nullptr) {
        operator delete[](vertices);
        operator delete[](pages);
        operator delete[](lyrics);
        return false;
    }
    const uint8_t* at = image + kHeaderSize;
    for (uint32_t i = 0; i < header.mVertexCount; ++i, at += SongVertex::kImageSize) {
        SongVertex& v = vertices[i];
        std::memset(&v, 0, sizeof(v));
        v.mTime = F32(at);
        v.mKind = U32(at + 4);
        v.mCoopSinger = U32(at + 8);
        v.mSecondSinger = U32(at + 12);
        v.mNote = at[16];
        v.mUnused = at[17];
        v.mLyricIndex = static_cast<uint16_t>(JX::Endian::big_get(at + 18, 2));
        v.mLyricJoin = U32(at + 20);
        v.mScoreSum = F32(at + 24);
        v.mHitCount = U32(at + 28);
        v.mLyricOffset = F32(at + 32);
        std::memcpy(v.mReserved, at + 36, sizeof(v.mReserved));
    }
    at += header.mRecordCount * kRecordSize;
    for (uint32_t i = 0; i < header.mPageCount; ++i, at += 4) {
        pages[i] = F32(at);
    }
    for (size_t i = 0; i < lyricUnits; ++i, at += 2) {
        lyrics[i] = static_cast<char16_t>(JX::Endian::big_get(at, 2));
    }
    lyrics[lyricUnits] = u'\0';
    mHeader = header;
    mpVertices = vertices;
    mpPages = pages;
    mpLyrics = lyrics;
    mLyricsLength = lyricUnits;
    mLoaded = true;
    return true;
}

void cSongInfo::Reset() {
    if (!mLoaded) {
        return;
    }
    for (uint32_t i = 0; i < mHeader.mVertexCount; ++i) {
        mpVertices[i].mScoreSum = 0.0f;
        mpVertices[i].mHitCount = 0;
    }
}

bool cSongInfo::Contains(const SongVertex* vertex) const {
    return vertex != nullptr && mpVertices != nullptr && vertex >= mpVertices &&
           vertex < mpVertices + mHeader.mVertexCount;
}

SongVertex* cSongInfo::GetVertexByIndex(int index) const {
    if (mpVertices == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= mHeader.mVertexCount) {
        return nullptr;
    }
    return &mpVertices[index];
}

int cSongInfo::GetVertexIndex(const SongVertex* vertex) const {
    return Contains(vertex) ? static_cast<int>(vertex - mpVertices) : -1;
}

const float* cSongInfo::GetScoringPage(int index) const {
    if (mpPages == nullptr || index < 0 || static_cast<uint32_t>(index) >= mHeader.mPageCount) {
        return nullptr;
    }
    return &mpPages[index];
}

SongVertex* cSongInfo::GetVertexAfterVertex(const SongVertex* vertex) const {
    const int index = GetVertexIndex(vertex);
    return index < 0 ? nullptr : GetVertexByIndex(index + 1);
}

SongVertex* cSongInfo::GetVertexBeforeVertex(const SongVertex* vertex) const {
    const int index = GetVertexIndex(vertex);
    return index <= 0 ? nullptr : GetVertexByIndex(index - 1);
}

SongVertex* cSongInfo::GetVertexAfterTime(float ms, const SongVertex* from) const {
    int index = from != nullptr ? GetVertexIndex(from) : 0;
    if (index < 0) {
        return nullptr;
    }
    for (; static_cast<uint32_t>(index) < mHeader.mVertexCount; ++index) {
        if (mpVertices[index].mTime > ms) {
            return &mpVertices[index];
        }
    }
    return nullptr;
}

SongVertex* cSongInfo::GetVertexBeforeTime(float ms, const SongVertex* from) const {
    int index = from != nullptr ? GetVertexIndex(from) : GetVertexCount() - 1;
    for (; index >= 0; --index) {
        if (mpVertices[index].mTime < ms) {
            return &mpVertices[index];
        }
    }
    return nullptr;
}

SongVertex* cSongInfo::GetStartOfTube(const SongVertex* vertex) const {
    for (int index = GetVertexIndex(vertex); index >= 0; --index) {
        if (mpVertices[index].mKind == SongVertex::kTubeStart) {
            return &mpVertices[index];
        }
    }
    return nullptr;
}

SongVertex* cSongInfo::GetEndOfTube(const SongVertex* vertex) const {
    int index = GetVertexIndex(vertex);
    if (index < 0) {
        return nullptr;
    }
    for (; static_cast<uint32_t>(index) < mHeader.mVertexCount; ++index) {
        if (mpVertices[index].mKind == SongVertex::kTubeEnd) {
            return &mpVertices[index];
        }
    }
    return nullptr;
}

float cSongInfo::GetTubeLength(const SongVertex* vertex) const {
    const SongVertex* next = GetVertexAfterVertex(vertex);
    const SongVertex* end = next != nullptr ? GetEndOfTube(next) : nullptr;
    return end != nullptr ? end->mTime - vertex->mTime : 0.0f;
}

SongVertex* cSongInfo::GetTubeAtTime(float ms) const {
    const SongVertex* after = GetVertexAfterTime(ms, nullptr);
    const SongVertex* before = GetVertexBeforeVertex(after);
    if (after == nullptr || before == nullptr || before->mKind == SongVertex::kTubeEnd ||
        after->mKind == SongVertex::kTubeStart) {
        return nullptr;
    }
    return GetStartOfTube(before);
}

float cSongInfo::GetNote(float ms) const {
    const SongVertex* after = GetVertexAfterTime(ms, nullptr);
    const SongVertex* before = GetVertexBeforeVertex(after);
    if (after == nullptr || before == nullptr) {
        return 0.0f;
    }
    if (before->mKind == SongVertex::kTubeEnd || before->mKind == SongVertex::kOutside ||
        after->mKind == SongVertex::kOutside || after->mKind == SongVertex::kTubeStart) {
        return 0.0f;
    }
    const float span = after->mTime - before->mTime;
    const float noteBefore = static_cast<float>(before->mNote);
    if (!(span > 0.0f)) {
        return noteBefore;
    }
    return noteBefore +
           (ms - before->mTime) / span * (static_cast<float>(after->mNote) - noteBefore);
}

float cSongInfo::GetNextValidNote(float ms) const {
    const float note = GetNote(ms);
    if (note != 0.0f) {
        return note;
    }
    const SongVertex* after = GetVertexAfterTime(ms, nullptr);
    return after != nullptr ? static_cast<float>(after->mNote) : 0.0f;
}

const char16_t* cSongInfo::GetLyricsAt(uint16_t index) const {
    if (index == SongVertex::kNoLyric || mpLyrics == nullptr || index >= mLyricsLength) {
        return nullptr;
    }
    return mpLyrics + index;
}

float cSongInfo::ConvertNoteToFrequency(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

float cSongInfo::ConvertFrequencyToNote(float hz) {
    return 69.0f + 12.0f * std::log(hz / 440.0f) / std::log(2.0f);
}

}  // namespace Audio
