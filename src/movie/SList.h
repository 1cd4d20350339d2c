#pragma once

// A singly linked list of fixed-size elements, each copied by value into its
// own node allocated from the list's allocator. The movie core keeps its frame
// pointers in these; the element size is whatever the owner sets.
//
// Results are 0 on success and -1 on failure; look-ups return null when
// nothing is found.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"

namespace qz {

// Copies one element into a node (or out of it); -1 refuses the copy.
class ICloner {
public:
    virtual ~ICloner() = default;
    virtual int32_t Copy(void* destination, const void* source, uint32_t size) = 0;
};

// 0 when a and b are equal, -1 when a comes first, 1 otherwise.
class IComparator {
public:
    virtual int32_t Compare(const void* a, const void* b) = 0;
    virtual ~IComparator() = default;
};

// Called on an element just before its node is freed.
class IDestructor {
public:
    virtual ~IDestructor() = default;
    virtual void Destroy(void* element) = 0;
};

// Hands a sorter the element an entry of its work array stands for.
class ISortExtractor {
public:
    virtual ~ISortExtractor() = default;
    virtual const void* Extract(const void* entry) = 0;
};

// Sorts `count` pointer-sized entries in place, comparing the elements the
// extractor returns for them; 0 when sorted.
class ISorter {
public:
    virtual ~ISorter() = default;
    virtual int32_t Sort(void** entries, uint32_t count, ISortExtractor* extractor,
                         IComparator* comparator) = 0;
};

class IListNode {
public:
    virtual void* GetDataPtr() = 0;
    virtual int32_t SetData(const void* data, uint32_t size, ICloner* cloner) = 0;
    virtual int32_t GetData(void* out, uint32_t size, ICloner* cloner) = 0;
    virtual IListNode* GetNext() = 0;
    virtual void SetNext(IListNode* next) = 0;
    virtual ~IListNode() = default;
};

class IList {
public:
    virtual void SetAllocator(JX::Allocator::ICoreAllocator* allocator) = 0;
    virtual JX::Allocator::ICoreAllocator* GetAllocator() const = 0;
    virtual void SetElementSize(uint32_t size) = 0;
    virtual uint32_t GetElementSize() const = 0;
    virtual void SetElementAlignment(uint32_t alignment) = 0;
    virtual uint32_t GetElementAlignment() const = 0;
    virtual void SetAllocHint(uint32_t hint) = 0;
    virtual uint32_t GetAllocHint() const = 0;
    virtual void LockMemory(uint32_t flags) = 0;
    virtual void UnlockMemory() = 0;
    virtual IListNode* GetHead() const = 0;
    virtual IListNode* GetTail() const = 0;
    virtual IListNode* GetNode(uint32_t index) const = 0;
    virtual IListNode* FindNode(const void* data, IComparator* comparator) const = 0;
    virtual bool IsMember(const IListNode* node) const = 0;
    virtual uint32_t GetLength() const = 0;
    virtual int32_t Append(const void* data, ICloner* cloner) = 0;
    virtual int32_t Prepend(const void* data, ICloner* cloner) = 0;
    virtual int32_t Append(const IList* other, ICloner* cloner) = 0;
    virtual int32_t Prepend(const IList* other, ICloner* cloner) = 0;
    virtual int32_t InsertBefore(const void* data, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertAfter(const void* data, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertBefore(const IList* other, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertAfter(const IList* other, IListNode* node, ICloner* cloner) = 0;
    virtual int32_t InsertAt(const void* data, uint32_t index, ICloner* cloner) = 0;
    virtual int32_t InsertAt(const IList* other, uint32_t index, ICloner* cloner) = 0;
    virtual int32_t InsertSorted(const void* data, IComparator* comparator, ICloner* cloner) = 0;
    virtual int32_t Merge(const IList* other, IComparator* comparator, ICloner* cloner) = 0;
    virtual int32_t Remove(IListNode* node, IDestructor* destructor) = 0;
    virtual int32_t Remove(void* data, IComparator* comparator, IDestructor* destructor) = 0;
    virtual void Clear(IDestructor* destructor) = 0;
    virtual void Reverse() = 0;
    virtual int32_t Sort(ISorter* sorter, IComparator* comparator) = 0;
    virtual int32_t Permute(const uint32_t* indices) = 0;
    virtual ~IList() = default;
};

// A node and its element share one block; the element's bytes follow the
// node at a fixed offset.
class SNode final : public IListNode {
public:
    static constexpr uint32_t kDataOffset = 32;

    void* GetDataPtr() override;
    int32_t SetData(const void* data, uint32_t size, ICloner* cloner) override;
    int32_t GetData(void* out, uint32_t size, ICloner* cloner) override;
    IListNode* GetNext() override { return mpNext; }
    void SetNext(IListNode* next) override { mpNext = static_cast<SNode*>(next); }
    ~SNode() override = default;

    SNode* mpNext = nullptr;
};

class SList : public IList {
public:
    explicit SList(JX::Allocator::ICoreAllocator* allocator = nullptr,
                   uint32_t elementSize = sizeof(void*),
                   uint32_t elementAlignment = alignof(void*));
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    ~SList() override;

    void SetAllocator(JX::Allocator::ICoreAllocator* allocator) override {
        mpAllocator = allocator;
    }
    JX::Allocator::ICoreAllocator* GetAllocator() const override { return mpAllocator; }
    void SetElementSize(uint32_t size) override { mElementSize = size; }
    uint32_t GetElementSize() const override { return mElementSize; }
    void SetElementAlignment(uint32_t alignment) override { mElementAlignment = alignment; }
    uint32_t GetElementAlignment() const override { return mElementAlignment; }
    void SetAllocHint(uint32_t) override {}
    uint32_t GetAllocHint() const override { return 1; }
    void LockMemory(uint32_t) override {}
    void UnlockMemory() override {}
    IListNode* GetHead() const override { return mpHead; }
    IListNode* GetTail() const override { return mpTail; }
    IListNode* GetNode(uint32_t index) const override;
    IListNode* FindNode(const void* data, IComparator* comparator) const override;
    bool IsMember(const IListNode* node) const override;
    uint32_t GetLength() const override { return mLength; }
    int32_t Append(const void* data, ICloner* cloner) override;
    int32_t Prepend(const void* data, ICloner* cloner) override;
    int32_t Append(const IList* other, ICloner* cloner) override;
    int32_t Prepend(const IList* other, ICloner* cloner) override;
    int32_t InsertBefore(const void* data, IListNode* node, ICloner* cloner) override;
    int32_t InsertAfter(const void* data, IListNode* node, ICloner* cloner) override;
    int32_t InsertBefore(const IList* other, IListNode* node, ICloner* cloner) override;
    int32_t InsertAfter(const IList* other, IListNode* node, ICloner* cloner) override;
    int32_t InsertAt(const void* data, uint32_t index, ICloner* cloner) override;
    int32_t InsertAt(const IList* other, uint32_t index, ICloner* cloner) override;
    int32_t InsertSorted(const void* data, IComparator* comparator, ICloner* cloner) override;
    int32_t Merge(const IList* other, IComparator* comparator, ICloner* cloner) override;
    int32_t Remove(IListNode* node, IDestructor* destructor) override;
    int32_t Remove(void* data, IComparator* comparator, IDestructor* destructor) override;
    void Clear(IDestructor* destructor) override;
    void Reverse() override;
    int32_t Sort(ISorter* sorter, IComparator* comparator) override;
    int32_t Permute(const uint32_t* indices) override;

private:
    SNode* NewNode(const void* data, ICloner* cloner);
    void FreeNode(SNode* node);
    SNode* Predecessor(const IListNode* node) const;  // null for the head
    // Links a new node after `previous` (null: at the head).
    void Link(SNode* node, SNode* previous);
    // Clones `other`'s elements into a detached chain; false when one fails.
    bool CloneChain(const IList* other, ICloner* cloner, SNode** first, SNode** last,
                    uint32_t* count);
    void LinkChain(SNode* first, SNode* last, uint32_t count, SNode* previous);

    SNode* mpHead = nullptr;
    SNode* mpTail = nullptr;
    uint32_t mLength = 0;
    JX::Allocator::ICoreAllocator* mpAllocator;
    uint32_t mElementSize;
    uint32_t mElementAlignment;
};

}  // namespace qz
