#include "audio/engine/Collection.h"

#include <new>

#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr u32 kBlockHeaderBytes = AlignUp(sizeof(Collection::NodeBlock), 16);

}  // namespace

Collection::ItemNode* Collection::NodeBlock::Nodes() {
    return reinterpret_cast<ItemNode*>(reinterpret_cast<u8*>(this) + kBlockHeaderBytes);
}

int Collection::AddCapacity(int nodes) {
    const u32 count = mCapacity + static_cast<u32>(nodes);
    const u32 bytes = kBlockHeaderBytes + count * static_cast<u32>(sizeof(ItemNode));
    void* memory = System::spInstance->Alloc(bytes, "qz::audio::core::Collection: NodeBlock", 16);
    if (memory == nullptr) {
        return 1;
    }
    NodeBlock* block = new (memory) NodeBlock;
    block->mNodeCount = count;
    ItemNode* first = block->Nodes();
    for (u32 i = 0; i < count; ++i) {
        ItemNode* node = new (first + i) ItemNode;
        mFreeNodes.Push(node);
    }
    mBlocks.Append(block);
    mCapacity += count;
    return 0;
}

int Collection::AddItem(ItemHandle* handle) {
    if (mFreeNodes.IsEmpty()) {
        const int error = AddCapacity(static_cast<int>(mItemCount + 1));
        if (error != 0) {
            return error;
        }
    }
    ItemNode* node = static_cast<ItemNode*>(mFreeNodes.GetHead());
    mFreeNodes.Remove(node);
    node->mpItem = handle;
    node->mUsed = true;
    handle->mpNode = node;
    mUsedNodes.Push(node);
    ++mItemCount;
    return 0;
}

Collection::ItemNode* Collection::RemoveItemDeferred(ItemHandle* handle) {
    ItemNode* node = handle->mpNode;
    handle->mpNode = nullptr;
    if (node != nullptr) {
        node->mpItem = nullptr;
    }
    return node;
}

void Collection::RemoveNode(ItemNode* node) {
    mUsedNodes.Remove(node);
    node->mUsed = false;
    node->mpItem = nullptr;
    mFreeNodes.Push(node);
    --mItemCount;
}

void Collection::Clear() {
    while (ItemNode* node = GetNodes()) {
        if (node->mpItem != nullptr) {
            RemoveItemDeferred(node->mpItem);
        }
        RemoveNode(node);
    }
}

void Collection::Release() {
    while (ListNode* block = mBlocks.Pop()) {
        System::spInstance->Free(block);
    }
    mBlocks.Reset();
    mFreeNodes.Reset();
    mUsedNodes.Reset();
    mItemCount = 0;
    mCapacity = 0;
}

bool Collection::BlockHoldsDeferredNode(NodeBlock* block) {
    ItemNode* nodes = block->Nodes();
    for (u32 i = 0; i < block->mNodeCount; ++i) {
        if (nodes[i].mUsed && nodes[i].mpItem == nullptr) {
            return true;
        }
    }
    return false;
}

int Collection::Defragment() {
    NodeBlock* block = static_cast<NodeBlock*>(mBlocks.GetHead());
    if (block == nullptr || block->mpNext == nullptr) {
        return 0;
    }
    if (block->mNodeCount > mCapacity - mItemCount) {
        return 0;
    }
    // A node whose owner still has to remove it must stay where the owner
    // expects it.
    if (BlockHoldsDeferredNode(block)) {
        return 0;
    }
    ItemNode* nodes = block->Nodes();
    for (u32 i = 0; i < block->mNodeCount; ++i) {
        if (!nodes[i].mUsed) {
            mFreeNodes.Remove(&nodes[i]);
        }
    }
    for (u32 i = 0; i < block->mNodeCount; ++i) {
        ItemNode* node = &nodes[i];
        if (!node->mUsed) {
            continue;
        }
        ItemHandle* item = node->mpItem;
        RemoveItemDeferred(item);
        RemoveNode(node);
        mFreeNodes.Remove(node);
        // The free nodes of the other blocks cover every moved item (checked
        // above), so this cannot need a new block.
        AddItem(item);
    }
    mBlocks.Pop();
    mCapacity -= block->mNodeCount;
    System::spInstance->Free(block);
    return 1;
}

}  // namespace qz::audio::core
