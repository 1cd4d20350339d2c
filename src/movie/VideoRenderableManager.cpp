/*
 * Tracks which stage each frame is in by moving its pointer between four lists: empty, sent to the
 * decoder, filled and sent to the renderer. The filled list is kept in frame number order through
 * the comparator. One mutex guards all four lists, but each operation locks it separately, so a
 * move is a removal followed by an add, and the frame is on no list in between. The lists hold
 * pointers only, and the manager never frees a frame.
 */
#include "movie/VideoRenderableManager.h"

#include <cstring>
#include <new>

namespace qz::movie {

namespace {

// Holds the manager's mutex for one operation.
class ListLock {
public:
    // The lock lasts as long as the object, so every return path of an operation releases it.
    explicit ListLock(JX::Thread::Mutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
    ~ListLock() { mMutex.Unlock(); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    JX::Thread::Mutex& mMutex;
};

// A list element is the bytes of a frame pointer, not a frame, so the pointer is copied out before
// it is used.
const VideoRenderable* ReadFramePointer(const void* element) {
    const VideoRenderable* frame = nullptr;
    std::memcpy(&frame, element, sizeof(frame));
    return frame;
}

}  // namespace

// Compares instead of subtracting, because a difference of two distant frame numbers could
// overflow. Frame 7 against frame 9 gives -1, and equal numbers give 0.
int32_t VideoRenderableComparator::Compare(const void* a, const void* b) {
    const int32_t first = ReadFramePointer(a)->mFrameNumber;
    const int32_t second = ReadFramePointer(b)->mFrameNumber;
    if (first == second) {
        return 0;
    }
    return first < second ? -1 : 1;
}

// A list that cannot be allocated stays null. The constructor cannot report that, so IsReady has
// to be asked afterwards; the operations treat a null list as empty.
VideoRenderableManager::VideoRenderableManager(JX::Allocator::ICoreAllocator* allocator)
    : mpAllocator(allocator) {
    mpEmptyList = NewList("Empty List");
    mpFilledList = NewList("Filled List");
    mpSentToDecoderList = NewList("Sent To Decoder List");
    mpSentToRendererList = NewList("Sent To Renderer List");
}

// Only the lists go; frames still on them are left to their owner.
VideoRenderableManager::~VideoRenderableManager() {
    DeleteList(mpEmptyList);
    DeleteList(mpFilledList);
    DeleteList(mpSentToDecoderList);
    DeleteList(mpSentToRendererList);
}

bool VideoRenderableManager::IsReady() const {
    return mpEmptyList != nullptr && mpFilledList != nullptr && mpSentToDecoderList != nullptr &&
           mpSentToRendererList != nullptr;
}

SList* VideoRenderableManager::NewList(const char* name) {
    if (mpAllocator == nullptr) {
        return nullptr;
    }
    void* block = mpAllocator->Alloc(sizeof(SList), name, 0, alignof(SList), 0);
    if (block == nullptr) {
        return nullptr;
    }
    return new (block) SList(mpAllocator, sizeof(VideoRenderable*), alignof(VideoRenderable*));
}

void VideoRenderableManager::DeleteList(SList* list) {
    if (list != nullptr) {
        // The list was built by placement new in allocator memory, so its destructor is called by
        // hand before the block goes back with the size it was requested with.
        list->~SList();
        mpAllocator->Free(list, sizeof(SList));
    }
}

VideoRenderable* VideoRenderableManager::FrameAt(IListNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    VideoRenderable* frame = nullptr;
    std::memcpy(&frame, node->GetDataPtr(), sizeof(frame));
    return frame;
}

// Does not lock, so the caller must already hold the mutex.
IListNode* VideoRenderableManager::RetrieveNode(SList* list) {
    return list != nullptr ? list->GetHead() : nullptr;
}

void VideoRenderableManager::Append(SList* list, VideoRenderable* frame) {
    ListLock lock(mMutex);
    if (list != nullptr) {
        // The element is the pointer itself, hence the address of the local variable.
        list->Append(&frame, nullptr);
    }
}

VideoRenderable* VideoRenderableManager::RemoveFirst(SList* list) {
    ListLock lock(mMutex);
    IListNode* node = RetrieveNode(list);
    // The frame is read before the node is removed, since the node must not be used afterwards. An
    // empty or null list yields a null node and so a null frame.
    VideoRenderable* frame = FrameAt(node);
    if (node != nullptr) {
        list->Remove(node, nullptr);
    }
    return frame;
}

// The frame stays on its list. The lock ends with the call, so another thread may move the frame
// before the caller uses it.
VideoRenderable* VideoRenderableManager::RetrieveAt(SList* list, uint32_t index) {
    ListLock lock(mMutex);
    return list != nullptr ? FrameAt(list->GetNode(index)) : nullptr;
}

// The count holds for the moment of the call only, as another thread may change the list right
// after.
uint32_t VideoRenderableManager::Count(SList* list) {
    ListLock lock(mMutex);
    return list != nullptr ? list->GetLength() : 0;
}

void VideoRenderableManager::AddEmptyRenderable(VideoRenderable* frame) {
    Append(mpEmptyList, frame);
}

void VideoRenderableManager::AddSentToDecoderRenderable(VideoRenderable* frame) {
    Append(mpSentToDecoderList, frame);
}

void VideoRenderableManager::AddSentToRendererRenderable(VideoRenderable* frame) {
    Append(mpSentToRendererList, frame);
}

// The frame number must be set before this call and stay unchanged while the frame is listed,
// since the position is chosen from it on insertion.
void VideoRenderableManager::AddFilledSortedRenderable(VideoRenderable* frame) {
    ListLock lock(mMutex);
    if (mpFilledList != nullptr) {
        mpFilledList->InsertSorted(&frame, &mComparator, nullptr);
    }
}

VideoRenderable* VideoRenderableManager::RemoveEmptyRenderable() {
    return RemoveFirst(mpEmptyList);
}

VideoRenderable* VideoRenderableManager::RemoveFilledRenderable() {
    return RemoveFirst(mpFilledList);
}

VideoRenderable* VideoRenderableManager::RemoveSentToRendererRenderable() {
    return RemoveFirst(mpSentToRendererList);
}

// Looks at the head without taking it; RemoveFilledRenderable is the call that takes it off.
VideoRenderable* VideoRenderableManager::RetrieveFilledRenderable() {
    return RetrieveAt(mpFilledList, 0);
}

VideoRenderable* VideoRenderableManager::RetrieveSentToRendererRenderable() {
    return RetrieveAt(mpSentToRendererList, 0);
}

VideoRenderable* VideoRenderableManager::RetrieveQueuedFilledRenderable(uint32_t index) {
    return RetrieveAt(mpFilledList, index);
}

VideoRenderable* VideoRenderableManager::RetrieveSentToDecoderRenderable(uint32_t index) {
    return RetrieveAt(mpSentToDecoderList, index);
}

// Finds and removes the node under one lock, so the index cannot shift between the two steps. An
// index from an earlier retrieve call is good only if nobody changed this list since: after entry
// 0 is removed, the former entry 1 is at 0.
VideoRenderable* VideoRenderableManager::RemoveSentToDecoderRenderable(uint32_t index) {
    ListLock lock(mMutex);
    if (mpSentToDecoderList == nullptr) {
        return nullptr;
    }
    IListNode* node = mpSentToDecoderList->GetNode(index);
    VideoRenderable* frame = FrameAt(node);
    if (node != nullptr) {
        mpSentToDecoderList->Remove(node, nullptr);
    }
    return frame;
}

uint32_t VideoRenderableManager::GetNumberEmptyRenderables() {
    return Count(mpEmptyList);
}

uint32_t VideoRenderableManager::GetNumberFilledRenderables() {
    return Count(mpFilledList);
}

uint32_t VideoRenderableManager::GetNumberSentToDecoderRenderables() {
    return Count(mpSentToDecoderList);
}

uint32_t VideoRenderableManager::GetNumberSentToRendererRenderables() {
    return Count(mpSentToRendererList);
}

}  // namespace qz::movie
