/*
 * Carries one movie from the caller's copied settings to its end. OpenFiles opens the named files
 * and fills in missing sizes, LoadFile pulls a byte range from an open handle, WaitForEnd blocks
 * on three done flags and their semaphores, and the destructor closes and frees what is left. File
 * work goes through asynchronous operations that are waited on at once, so these calls block their
 * thread.
 */
#include "movie/PlaybackRequest.h"

#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/Manager.h"
#include "core/memory/AllocatorInterfaces.h"

namespace qz::movie {

using qz::core::filesys::AsyncOp;
using qz::core::filesys::Handle;

namespace {

// The operation lives on this stack frame, so the endless wait must finish before the handle is
// read and the frame goes away.
Handle* OpenSynchronously(const char* name) {
    AsyncOp op;
    op.Open(name, 0, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
    return op.GetResultHandle();
}

// Takes the handle by reference and nulls it, which makes a second close harmless: the destructor
// can run CloseFiles after a caller already did.
void CloseSynchronously(Handle*& file) {
    if (file == nullptr) {
        return;
    }
    AsyncOp op;
    op.Close(file, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
    file = nullptr;
}

// A size of 0 means the whole file; a file larger than the 32-bit size field
// can describe is streamed up to what the field holds.
void FillSize(Handle* file, uint32_t& size) {
    if (size == 0) {
        const uint64_t fileSize = qz::core::filesys::GetSize(file);
        size = fileSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(fileSize);
    }
}

}  // namespace

PlaybackRequest::PlaybackRequest() = default;

// The name, id and user pointers are copied, not what they point at, so the strings must outlive
// this copy. A field left out of this list starts from its default in the class.
PlaybackRequest::PlaybackRequest(const PlaybackRequest& other)
    : mpMovieFileName(other.mpMovieFileName),
      mMovieStartOffset(other.mMovieStartOffset),
      mMovieSize(other.mMovieSize),
      mNoAudio(other.mNoAudio),
      mpAudioFileName(other.mpAudioFileName),
      mAudioStartOffset(other.mAudioStartOffset),
      mAudioSize(other.mAudioSize),
      mPreloadAudio(other.mPreloadAudio),
      mpAudioStreamId(other.mpAudioStreamId),
      mpSubtitleFileName(other.mpSubtitleFileName),
      mSubtitleStartOffset(other.mSubtitleStartOffset),
      mSubtitleSize(other.mSubtitleSize),
      mPreloadSubtitles(other.mPreloadSubtitles),
      mpSubtitleChunkId(other.mpSubtitleChunkId),
      mpDataChunkId(other.mpDataChunkId),
      mpDataCallback(other.mpDataCallback),
      mpDataCallbackUser(other.mpDataCallbackUser),
      mLoop(other.mLoop) {}

PlaybackRequest::~PlaybackRequest() {
    CloseFiles();
    if (mpAllocator != nullptr) {
        if (mpSubtitlePreload != nullptr) {
            mpAllocator->Free(mpSubtitlePreload, 0);
        }
        if (mpAudioPreload != nullptr) {
            mpAllocator->Free(mpAudioPreload, 0);
        }
    }
    mpSubtitlePreload = nullptr;
    mpAudioPreload = nullptr;
}

void PlaybackRequest::WaitForEnd() {
    if (mVideoDone != 0 && mDecodeDone != 0 && mAudioDone != 0) {
        return;
    }
    // The order of the waits does not matter, since all three ends are needed. A flag already set
    // skips its semaphore.
    if (mVideoDone == 0) {
        mVideoDoneSemaphore.Wait();
    }
    if (mAudioDone == 0) {
        mAudioDoneSemaphore.Wait();
    }
    if (mDecodeDone == 0) {
        mDecodeDoneSemaphore.Wait();
    }
}

bool PlaybackRequest::OpenFiles() {
    mpMovieFile = OpenSynchronously(mpMovieFileName);
    if (mpMovieFile == nullptr) {
        return false;
    }
    FillSize(mpMovieFile, mMovieSize);
    if (mpAudioFileName != nullptr) {
        mpAudioFile = OpenSynchronously(mpAudioFileName);
        if (mpAudioFile == nullptr) {
            return false;
        }
        FillSize(mpAudioFile, mAudioSize);
    }
    if (mpSubtitleFileName != nullptr) {
        mpSubtitleFile = OpenSynchronously(mpSubtitleFileName);
        if (mpSubtitleFile == nullptr) {
            return false;
        }
        FillSize(mpSubtitleFile, mSubtitleSize);
    }
    // Sizes are tested only after FillSize had its chance, so a 0 here means an empty file.
    if (mMovieSize == 0) {
        return false;
    }
    if (mpAudioFile != nullptr && mAudioSize == 0) {
        return false;
    }
    return mpSubtitleFile == nullptr || mSubtitleSize != 0;
}

void PlaybackRequest::CloseFiles() {
    CloseSynchronously(mpMovieFile);
    CloseSynchronously(mpAudioFile);
    CloseSynchronously(mpSubtitleFile);
}

// A short read counts as failure, though the buffer may then already hold part of the data.
bool LoadFile(Handle* file, void* buffer, uint32_t offset, uint32_t size) {
    if (file == nullptr || buffer == nullptr) {
        return false;
    }
    AsyncOp op;
    op.Read(file, buffer, offset, size, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
    return op.GetResultSize() == size;
}

}  // namespace qz::movie
