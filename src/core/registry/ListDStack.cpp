#include "core/registry/ListDStack.h"

void CListDStack::Push(CListDNode* node) {
    node->next = head;
    node->previous = nullptr;
    if (head != nullptr) {
        head->previous = node;
    }
    head = node;
}

void CListDStack::Remove(CListDNode* node) {
    if (node == head) {
        head = node->next;
    }
    if (node->previous != nullptr) {
        node->previous->next = node->next;
    }
    if (node->next != nullptr) {
        node->next->previous = node->previous;
    }
}
