/*
 * Keeps a head, a tail and a length in step over separately allocated nodes. Insertions build
 * their nodes first, through NewNode or CloneChain, and only then hook them in through LinkChain,
 * so a failed copy does not leave a half-linked node. Calls that take a node check that it belongs
 * to this list before using it. Sorting and permuting relink existing nodes through a temporary
 * pointer array, so elements keep their addresses.
 */
#include "movie/SList.h"

#include <cstring>
#include <new>

namespace qz {

namespace {

// Hands the comparator the element behind a node pointer of the sort array.
class SListSortExtractor final : public ISortExtractor {
public:
    // The entry is the address of an array slot, not the node itself, hence the extra dereference.
    // The slot was filled from an SNode pointer, so it must be cast back to exactly that type.
    const void* Extract(const void* entry) override {
        return static_cast<SNode*>(*static_cast<void* const*>(entry))->GetDataPtr();
    }
};

// With a cloner, only a result of -1 is a failure; other values count as success. Without one the
// element is copied bytewise, so anything it points to becomes shared.
int32_t CopyElement(void* destination, const void* source, uint32_t size, ICloner* cloner) {
    if (cloner != nullptr) {
        return cloner->Copy(destination, source, size) == -1 ? -1 : 0;
    }
    if (size != 0) {
        std::memcpy(destination, source, size);
    }
    return 0;
}

}  // namespace

// The element is written at a fixed distance from the node's start; a node that grew past that
// distance would have its own fields overwritten.
static_assert(sizeof(SNode) <= SNode::kDataOffset, "a node's element overlaps the node");

void* SNode::GetDataPtr() {
    return reinterpret_cast<uint8_t*>(this) + kDataOffset;
}

int32_t SNode::SetData(const void* data, uint32_t size, ICloner* cloner) {
    return CopyElement(GetDataPtr(), data, size, cloner);
}

int32_t SNode::GetData(void* out, uint32_t size, ICloner* cloner) {
    return CopyElement(out, GetDataPtr(), size, cloner);
}

SList::SList(JX::Allocator::ICoreAllocator* allocator, uint32_t elementSize,
             uint32_t elementAlignment)
    : mpAllocator(allocator), mElementSize(elementSize), mElementAlignment(elementAlignment) {}

// No destructor object is passed, so only the nodes are freed. An owner whose elements hold
// resources must call Clear with one beforehand.
SList::~SList() {
    Clear(nullptr);
}

SNode* SList::NewNode(const void* data, ICloner* cloner) {
    // The block is aligned for the element and the element sits 32 bytes in, so an alignment of 16
    // or 32 still holds there, while 64 would not and is refused.
    if (mpAllocator == nullptr || mElementAlignment > SNode::kDataOffset) {
        return nullptr;
    }
    const uint32_t alignment =
        mElementAlignment > alignof(SNode) ? mElementAlignment : uint32_t{alignof(SNode)};
    // One block holds both parts: an 8-byte element takes 32 + 8 = 40 bytes.
    void* block = mpAllocator->Alloc(SNode::kDataOffset + mElementSize, "SNode", 0, alignment, 0);
    if (block == nullptr) {
        return nullptr;
    }
    SNode* node = new (block) SNode();
    if (node->SetData(data, mElementSize, cloner) != 0) {
        FreeNode(node);
        return nullptr;
    }
    return node;
}

// The size handed back is worked out from the current element size, so that size, like the
// allocator, must not change while the list holds nodes.
void SList::FreeNode(SNode* node) {
    node->~SNode();
    mpAllocator->Free(node, SNode::kDataOffset + mElementSize);
}

IListNode* SList::GetNode(uint32_t index) const {
    if (index >= mLength) {
        return nullptr;
    }
    // The tail is returned without a walk, which keeps inserting at the end cheap. The check above
    // has already ruled out a length of 0, so the subtraction cannot wrap.
    if (index == mLength - 1) {
        return mpTail;
    }
    SNode* node = mpHead;
    for (uint32_t step = 0; step < index; ++step) {
        node = node->mpNext;
    }
    return node;
}

// Returns the first match from the head. Without a comparator the raw element bytes are compared,
// so a list of pointers matches on the address and not on what it points to.
IListNode* SList::FindNode(const void* data, IComparator* comparator) const {
    for (SNode* node = mpHead; node != nullptr; node = node->mpNext) {
        const bool match = comparator != nullptr
                               ? comparator->Compare(data, node->GetDataPtr()) == 0
                               : std::memcmp(data, node->GetDataPtr(), mElementSize) == 0;
        if (match) {
            return node;
        }
    }
    return nullptr;
}

// Compares addresses only and never reads through the given node, so null or a node of another
// list simply yields false.
bool SList::IsMember(const IListNode* node) const {
    for (SNode* walk = mpHead; walk != nullptr; walk = walk->mpNext) {
        if (walk == node) {
            return node != nullptr;
        }
    }
    return false;
}

// Also gives null for an empty list, and the tail when the node is not found, so callers establish
// membership first.
SNode* SList::Predecessor(const IListNode* node) const {
    SNode* previous = nullptr;
    for (SNode* walk = mpHead; walk != nullptr && walk != node; walk = walk->mpNext) {
        previous = walk;
    }
    return previous;
}

void SList::Link(SNode* node, SNode* previous) {
    LinkChain(node, node, 1, previous);
}

void SList::LinkChain(SNode* first, SNode* last, uint32_t count, SNode* previous) {
    if (first == nullptr) {
        return;
    }
    // The successor must be read before the predecessor is redirected, or the rest of the list
    // would be lost.
    SNode* next = previous != nullptr ? previous->mpNext : mpHead;
    last->mpNext = next;
    if (previous != nullptr) {
        previous->mpNext = first;
    } else {
        mpHead = first;
    }
    // With no successor the chain now ends the list. This also covers the first insertion into an
    // empty list, where head and tail are both set.
    if (next == nullptr) {
        mpTail = last;
    }
    mLength += count;
}

// Copies this list's element size from each source node, so the other list's elements must be at
// least that large. An empty source succeeds with a null chain, which LinkChain ignores. Nothing
// here touches this list's links.
bool SList::CloneChain(const IList* other, ICloner* cloner, SNode** first, SNode** last,
                       uint32_t* count) {
    *first = nullptr;
    *last = nullptr;
    *count = 0;
    if (other == nullptr) {
        return false;
    }
    for (IListNode* source = other->GetHead(); source != nullptr; source = source->GetNext()) {
        SNode* node = NewNode(source->GetDataPtr(), cloner);
        if (node == nullptr) {
            // Undoes the partial chain node by node; no destructor object is called on the
            // elements already cloned.
            while (*first != nullptr) {
                SNode* next = (*first)->mpNext;
                FreeNode(*first);
                *first = next;
            }
            *last = nullptr;
            *count = 0;
            return false;
        }
        if (*last != nullptr) {
            (*last)->mpNext = node;
        } else {
            *first = node;
        }
        *last = node;
        ++*count;
    }
    return true;
}

int32_t SList::Append(const void* data, ICloner* cloner) {
    SNode* node = NewNode(data, cloner);
    if (node == nullptr) {
        return -1;
    }
    Link(node, mpTail);
    return 0;
}

int32_t SList::Prepend(const void* data, ICloner* cloner) {
    SNode* node = NewNode(data, cloner);
    if (node == nullptr) {
        return -1;
    }
    Link(node, nullptr);
    return 0;
}

// A list may be appended to itself: the clone is complete before it is linked, so the walk over
// the source never meets the new nodes.
int32_t SList::Append(const IList* other, ICloner* cloner) {
    return InsertAt(other, mLength, cloner);
}

int32_t SList::Prepend(const IList* other, ICloner* cloner) {
    return InsertAt(other, 0, cloner);
}

int32_t SList::InsertBefore(const void* data, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) {
        return -1;
    }
    SNode* fresh = NewNode(data, cloner);
    if (fresh == nullptr) {
        return -1;
    }
    Link(fresh, Predecessor(node));
    return 0;
}

int32_t SList::InsertAfter(const void* data, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) {
        return -1;
    }
    SNode* fresh = NewNode(data, cloner);
    if (fresh == nullptr) {
        return -1;
    }
    Link(fresh, static_cast<SNode*>(node));
    return 0;
}

int32_t SList::InsertBefore(const IList* other, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) {
        return -1;
    }
    SNode* first = nullptr;
    SNode* last = nullptr;
    uint32_t count = 0;
    if (!CloneChain(other, cloner, &first, &last, &count)) {
        return -1;
    }
    LinkChain(first, last, count, Predecessor(node));
    return 0;
}

int32_t SList::InsertAfter(const IList* other, IListNode* node, ICloner* cloner) {
    if (!IsMember(node)) {
        return -1;
    }
    SNode* first = nullptr;
    SNode* last = nullptr;
    uint32_t count = 0;
    if (!CloneChain(other, cloner, &first, &last, &count)) {
        return -1;
    }
    LinkChain(first, last, count, static_cast<SNode*>(node));
    return 0;
}

// An index equal to the length is valid and appends; anything larger fails. The new element ends
// up at the given index, so it is linked after the node at index - 1.
int32_t SList::InsertAt(const void* data, uint32_t index, ICloner* cloner) {
    if (index > mLength) {
        return -1;
    }
    SNode* fresh = NewNode(data, cloner);
    if (fresh == nullptr) {
        return -1;
    }
    Link(fresh, index == 0 ? nullptr : static_cast<SNode*>(GetNode(index - 1)));
    return 0;
}

int32_t SList::InsertAt(const IList* other, uint32_t index, ICloner* cloner) {
    if (index > mLength) {
        return -1;
    }
    SNode* first = nullptr;
    SNode* last = nullptr;
    uint32_t count = 0;
    if (!CloneChain(other, cloner, &first, &last, &count)) {
        return -1;
    }
    LinkChain(first, last, count, index == 0 ? nullptr : static_cast<SNode*>(GetNode(index - 1)));
    return 0;
}

// Expects the list to be in order already. The walk stops at the first element that the new one
// precedes, so equals keep their insertion order: adding 3 to 1, 3, 5 puts it between the old 3
// and 5.
int32_t SList::InsertSorted(const void* data, IComparator* comparator, ICloner* cloner) {
    if (comparator == nullptr) {
        return -1;
    }
    SNode* previous = nullptr;
    for (SNode* walk = mpHead; walk != nullptr; walk = walk->mpNext) {
        // Only exactly -1 means "comes first"; a comparator that returns another negative number
        // would push the element too far back.
        if (comparator->Compare(data, walk->GetDataPtr()) == -1) {
            break;
        }
        previous = walk;
    }
    SNode* fresh = NewNode(data, cloner);
    if (fresh == nullptr) {
        return -1;
    }
    Link(fresh, previous);
    return 0;
}

// Merging 2, 4 into 1, 4 places 2 after 1, then walks past the existing 4 and gives 1, 2, 4, 4.
// The other list is left unchanged.
int32_t SList::Merge(const IList* other, IComparator* comparator, ICloner* cloner) {
    if (other == nullptr || comparator == nullptr) {
        return -1;
    }
    // Both lists are in order, so the insertion point only moves forward;
    // an element goes after this list's equal ones.
    SNode* previous = nullptr;
    for (IListNode* source = other->GetHead(); source != nullptr; source = source->GetNext()) {
        SNode* walk = previous != nullptr ? previous->mpNext : mpHead;
        while (walk != nullptr &&
               comparator->Compare(source->GetDataPtr(), walk->GetDataPtr()) != -1) {
            previous = walk;
            walk = walk->mpNext;
        }
        SNode* fresh = NewNode(source->GetDataPtr(), cloner);
        // Elements merged before the failure stay in this list.
        if (fresh == nullptr) {
            return -1;
        }
        Link(fresh, previous);
        // Continuing from the new node keeps equal elements of the other list in their own order.
        previous = fresh;
    }
    return 0;
}

int32_t SList::Remove(IListNode* node, IDestructor* destructor) {
    if (!IsMember(node)) {
        return -1;
    }
    SNode* target = static_cast<SNode*>(node);
    SNode* previous = Predecessor(target);
    if (previous != nullptr) {
        previous->mpNext = target->mpNext;
    } else {
        mpHead = target->mpNext;
    }
    // Removing the tail moves it back to the predecessor, which is null when the list had a single
    // node.
    if (mpTail == target) {
        mpTail = previous;
    }
    --mLength;
    // The node is already unlinked here, but its element is still intact for the callback.
    if (destructor != nullptr) {
        destructor->Destroy(target->GetDataPtr());
    }
    FreeNode(target);
    return 0;
}

// Removes the first match only and returns -1 when there is none.
int32_t SList::Remove(void* data, IComparator* comparator, IDestructor* destructor) {
    IListNode* node = FindNode(data, comparator);
    return node != nullptr ? Remove(node, destructor) : -1;
}

void SList::Clear(IDestructor* destructor) {
    SNode* node = mpHead;
    while (node != nullptr) {
        // The link is saved first because the node's memory is gone after the free.
        SNode* next = node->mpNext;
        if (destructor != nullptr) {
            destructor->Destroy(node->GetDataPtr());
        }
        FreeNode(node);
        node = next;
    }
    mpHead = nullptr;
    mpTail = nullptr;
    mLength = 0;
}

void SList::Reverse() {
    SNode* previous = nullptr;
    SNode* node = mpHead;
    while (node != nullptr) {
        SNode* next = node->mpNext;
        node->mpNext = previous;
        previous = node;
        node = next;
    }
    // The old head becomes the tail and must be saved before the head is overwritten. On an empty
    // list both stay null.
    mpTail = mpHead;
    mpHead = previous;
}

// Lists of fewer than two elements succeed even without a sorter or comparator.
int32_t SList::Sort(ISorter* sorter, IComparator* comparator) {
    if (mLength < 2) {
        return 0;
    }
    if (sorter == nullptr || comparator == nullptr || mpAllocator == nullptr) {
        return -1;
    }
    const unsigned long bytes = sizeof(void*) * mLength;
    void** entries =
        static_cast<void**>(mpAllocator->Alloc(bytes, "SList::Sort temp", 0, alignof(void*), 0));
    if (entries == nullptr) {
        return -1;
    }
    uint32_t count = 0;
    for (SNode* node = mpHead; node != nullptr; node = node->mpNext) {
        entries[count++] = node;
    }
    SListSortExtractor extractor;
    const int32_t result = sorter->Sort(entries, count, &extractor, comparator);
    // The sorter only reorders the array, so on failure the links still describe the old order.
    if (result == 0) {
        for (uint32_t index = 0; index + 1 < count; ++index) {
            static_cast<SNode*>(entries[index])->mpNext = static_cast<SNode*>(entries[index + 1]);
        }
        mpHead = static_cast<SNode*>(entries[0]);
        mpTail = static_cast<SNode*>(entries[count - 1]);
        // The last node may have come from the middle and still point onward; without this the
        // list could loop.
        mpTail->mpNext = nullptr;
    }
    mpAllocator->Free(entries, bytes);
    return result == 0 ? 0 : -1;
}

// Each entry gives the new position of the node now at that place, and the array needs one entry
// per node. For A, B, C the indices 2, 0, 1 give B, C, A.
int32_t SList::Permute(const uint32_t* indices) {
    if (mLength < 2) {
        return 0;
    }
    if (indices == nullptr || mpAllocator == nullptr) {
        return -1;
    }
    const unsigned long bytes = sizeof(void*) * mLength;
    SNode** placed = static_cast<SNode**>(
        mpAllocator->Alloc(bytes, "SList::Permute temp", 0, alignof(void*), 0));
    if (placed == nullptr) {
        return -1;
    }
    for (uint32_t index = 0; index < mLength; ++index) {
        placed[index] = nullptr;
    }
    // Every slot is checked before a link changes, so a bad index array
    // leaves the list as it was.
    bool valid = true;
    uint32_t position = 0;
    for (SNode* node = mpHead; node != nullptr; node = node->mpNext, ++position) {
        const uint32_t target = indices[position];
        // Rejects positions out of range or used twice. As many distinct positions as there are
        // nodes fill every slot, so no null is left when relinking.
        if (target >= mLength || placed[target] != nullptr) {
            valid = false;
            break;
        }
        placed[target] = node;
    }
    if (valid) {
        for (uint32_t index = 0; index + 1 < mLength; ++index) {
            placed[index]->mpNext = placed[index + 1];
        }
        mpHead = placed[0];
        mpTail = placed[mLength - 1];
        mpTail->mpNext = nullptr;
    }
    mpAllocator->Free(placed, bytes);
    return valid ? 0 : -1;
}

}  // namespace qz
