#pragma once

// The intrusive double-linked stack used for every list of the interface
// registry: subscribed systems and every kind of subscriber. Nodes live in the
// objects that are listed, so pushing and removing never allocates.

struct CListDNode {
    CListDNode* next = nullptr;
    CListDNode* previous = nullptr;
};

struct CListDStack {
    CListDNode* head = nullptr;

    // The node becomes the new head.
    void Push(CListDNode* node);
    // Unlinks the node from its neighbours. The node's own links are left as
    // they are, so a walker that already read `next` can carry on.
    void Remove(CListDNode* node);
    bool IsEmpty() const { return head == nullptr; }
};
