#pragma once

// A set of items held in intrusive nodes. Node memory comes in blocks; a
// removed item's node goes back on the free list, and Defragment gives the
// oldest block back once its items fit elsewhere.

#include "audio/engine/Lists.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Collection {
public:
    struct ItemNode;

    // Embedded in the item: its node, or null when the item is not held.
    struct ItemHandle {
        ItemNode* mpNode = nullptr;
    };

    struct ItemNode : ListDNode {
        ItemHandle* mpItem = nullptr;  // null while free or awaiting removal
        bool mUsed = false;            // on the used list
    };

    struct NodeBlock : ListNode {
        u32 mNodeCount = 0;
        ItemNode* Nodes();
    };

    // 0, or 1 when the block cannot be allocated.
    int AddCapacity(int nodes);
    // 0, or AddCapacity's error when a new block was needed and failed.
    int AddItem(ItemHandle* handle);
    // Detaches the item; its node stays on the used list until RemoveNode.
    ItemNode* RemoveItemDeferred(ItemHandle* handle);
    // Moves a used node to the free list.
    void RemoveNode(ItemNode* node);
    // Head of the used list (newest item first).
    ItemNode* GetNodes() const { return static_cast<ItemNode*>(mUsedNodes.GetHead()); }
    static ItemNode* Next(const ItemNode* node) { return static_cast<ItemNode*>(node->mpNext); }
    void Clear();
    void Release();
    // 1 when the oldest block was freed, else 0.
    int Defragment();

    ListQueue mBlocks;
    ListDStack mFreeNodes;
    ListDStack mUsedNodes;
    u32 mItemCount = 0;
    u32 mCapacity = 0;

private:
    bool BlockHoldsDeferredNode(NodeBlock* block);
};

}  // namespace qz::audio::core
