#pragma once

// One queued movie. The caller fills the first group of fields on its stack;
// the player copies the request and owns everything after the loop flag.

#include <cstdint>

#include "core/files/stream/Stream.h"
#include "core/thread/Semaphore.h"
#include "movie/IContainerParser.h"
#include "movie/StreamerContext.h"

namespace JX::Allocator {
class ICoreAllocator;
}
namespace qz::core::filesys {
struct Handle;
}

namespace qz::movie {

using DataCallback = void (*)(void* data, uint32_t size, void* user);

class PlaybackRequest {
public:
    using ParserFunction = qz::core::filesys::Stream::ParserFunction;
    using FilterFunction = qz::core::filesys::Stream::FilterFunction;

    PlaybackRequest();
    // Copies the caller's group only; the player's fields start fresh.
    PlaybackRequest(const PlaybackRequest& other);
    PlaybackRequest& operator=(const PlaybackRequest&) = delete;
    // Closes the files and frees the preload buffers.
    ~PlaybackRequest();

    // Blocks until the last frame was shown, the decoding ended and the
    // sound finished (or there was none).
    void WaitForEnd();

    // Opens the movie, then the named audio and subtitle files; a size of 0
    // becomes the file's size. False when any named file does not open or
    // any size comes out 0; what opened stays open until CloseFiles.
    bool OpenFiles();
    void CloseFiles();

    // The caller's group.
    const char* mpMovieFileName = nullptr;
    uint32_t mMovieStartOffset = 0;
    uint32_t mMovieSize = 0;
    uint8_t mNoAudio = 0;
    const char* mpAudioFileName = nullptr;
    uint32_t mAudioStartOffset = 0;
    uint32_t mAudioSize = 0;
    uint8_t mPreloadAudio = 1;
    const char* mpAudioStreamId = nullptr;
    const char* mpSubtitleFileName = nullptr;
    uint32_t mSubtitleStartOffset = 0;
    uint32_t mSubtitleSize = 0;
    uint8_t mPreloadSubtitles = 1;
    const char* mpSubtitleChunkId = nullptr;
    const char* mpDataChunkId = nullptr;
    DataCallback mpDataCallback = nullptr;
    void* mpDataCallbackUser = nullptr;
    uint8_t mLoop = 0;

    // The player's fields.
    JX::Allocator::ICoreAllocator* mpAllocator = nullptr;
    StreamerContext mMovieStreamerContext;
    StreamerContext mAudioStreamerContext;
    StreamerContext mSubtitleStreamerContext;
    int32_t mMovieRequestId = 0;
    int32_t mAudioRequestId = 0;
    int32_t mSubtitleRequestId = 0;

    ParserFunction mpMovieParser = nullptr;
    FilterFunction mpMovieHeaderFilter = nullptr;
    FilterFunction mpMovieVideoFilter = nullptr;
    FilterFunction mpMovieAudioFilter = nullptr;
    FilterFunction mpMovieNullFilter = nullptr;
    FilterFunction mpMovieDataFilter = nullptr;
    ParserFunction mpAudioFileParser = nullptr;
    FilterFunction mpAudioFileAudioFilter = nullptr;
    FilterFunction mpAudioFileNullFilter = nullptr;
    ParserFunction mpSubtitleParser = nullptr;
    FilterFunction mpSubtitleFilter = nullptr;
    FilterFunction mpSubtitleHeaderFilter = nullptr;
    FilterFunction mpSubtitleNullFilter = nullptr;

    qz::core::filesys::Handle* mpSubtitleFile = nullptr;
    qz::core::filesys::Handle* mpAudioFile = nullptr;
    qz::core::filesys::Handle* mpMovieFile = nullptr;
    void* mpSubtitlePreload = nullptr;
    void* mpAudioPreload = nullptr;

    uint8_t mContinuation = 0;
    int32_t mRequestId = 0;
    uint8_t mVideoDone = 0;
    JX::Thread::Semaphore mVideoDoneSemaphore;
    uint8_t mDecodeDone = 0;
    JX::Thread::Semaphore mDecodeDoneSemaphore;
    uint8_t mAudioDone = 0;
    JX::Thread::Semaphore mAudioDoneSemaphore;
    uint8_t mStarted = 0;

    IContainerParser::ContainerHeader mMainHeader;
    IContainerParser::ContainerHeader mAudioFileHeader;
};

// Reads `size` bytes at `offset` synchronously; true when exactly that many
// arrived.
bool LoadFile(qz::core::filesys::Handle* file, void* buffer, uint32_t offset, uint32_t size);

}  // namespace qz::movie
