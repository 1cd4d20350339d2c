#pragma once

// Keeps every frame buffer of the player's pool on exactly one of four lists:
// empty, sent to the decoder (a decode will complete later), filled (sorted by
// frame number, equal numbers in arrival order) and sent to the renderer
// (still held by the game's renderer). One mutex guards all four, taken by
// the decode thread and the game thread; no operation calls out while holding
// it.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"
#include "core/thread/Mutex.h"
#include "movie/SList.h"
#include "movie/VideoRenderable.h"

namespace qz::movie {

// Orders frame pointers by the frame number they hold.
class VideoRenderableComparator final : public IComparator {
public:
    int32_t Compare(const void* a, const void* b) override;
};

class VideoRenderableManager {
public:
    // The lists come from `allocator`; IsReady is false when one could not.
    explicit VideoRenderableManager(JX::Allocator::ICoreAllocator* allocator);
    ~VideoRenderableManager();
    VideoRenderableManager(const VideoRenderableManager&) = delete;
    VideoRenderableManager& operator=(const VideoRenderableManager&) = delete;

    bool IsReady() const;

    void AddEmptyRenderable(VideoRenderable* frame);
    void AddSentToDecoderRenderable(VideoRenderable* frame);
    void AddSentToRendererRenderable(VideoRenderable* frame);
    void AddFilledSortedRenderable(VideoRenderable* frame);

    VideoRenderable* RemoveEmptyRenderable();
    VideoRenderable* RemoveFilledRenderable();
    VideoRenderable* RemoveSentToRendererRenderable();
    VideoRenderable* RetrieveFilledRenderable();
    VideoRenderable* RetrieveSentToRendererRenderable();
    VideoRenderable* RetrieveQueuedFilledRenderable(uint32_t index);
    VideoRenderable* RetrieveSentToDecoderRenderable(uint32_t index);
    VideoRenderable* RemoveSentToDecoderRenderable(uint32_t index);

    uint32_t GetNumberEmptyRenderables();
    uint32_t GetNumberFilledRenderables();
    uint32_t GetNumberSentToDecoderRenderables();
    uint32_t GetNumberSentToRendererRenderables();

    // The list's first node, null when it is empty.
    IListNode* RetrieveNode(SList* list);

private:
    SList* NewList(const char* name);
    void DeleteList(SList* list);
    static VideoRenderable* FrameAt(IListNode* node);
    void Append(SList* list, VideoRenderable* frame);
    VideoRenderable* RemoveFirst(SList* list);
    VideoRenderable* RetrieveAt(SList* list, uint32_t index);
    uint32_t Count(SList* list);

    JX::Allocator::ICoreAllocator* mpAllocator;
    SList* mpEmptyList = nullptr;
    SList* mpFilledList = nullptr;
    SList* mpSentToDecoderList = nullptr;
    SList* mpSentToRendererList = nullptr;
    JX::Thread::Mutex mMutex;
    VideoRenderableComparator mComparator;
};

}  // namespace qz::movie
