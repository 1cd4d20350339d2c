#include "core/memory/AllocatorInterfacePtr.h"

namespace Memory {

namespace {
uintptr_t addressOf(const char* p) {
    return reinterpret_cast<uintptr_t>(p);
}

tAllocatorInterfacePtr* builtMarker() {
    return reinterpret_cast<tAllocatorInterfacePtr*>(~uintptr_t{0});
}
}  // namespace

tAllocatorInterfacePtr* tAllocatorInterfacePtr::m_globalConstructorInitList = nullptr;

bool tAllocatorInterfacePtr::treeBuilt() {
    return m_globalConstructorInitList == builtMarker();
}

tAllocatorInterfacePtr::tAllocatorInterfacePtr(tAllocatorInterfacePtr* parent) : m_parent(parent) {
    if (parent == nullptr) {
        return;
    }
    if (treeBuilt()) {
        linkBelowParent();
    } else {
        m_nextSibling = m_globalConstructorInitList;
        m_globalConstructorInitList = this;
    }
}

tAllocatorInterfacePtr::~tAllocatorInterfacePtr() {
    if (m_parent == nullptr) {
        return;
    }
    if (!treeBuilt()) {
        // Still pending: take it off the pending list.
        tAllocatorInterfacePtr** link = &m_globalConstructorInitList;
        while (*link != nullptr && *link != this) {
            link = &(*link)->m_nextSibling;
        }
        if (*link == this) {
            *link = m_nextSibling;
        }
        return;
    }
    if (m_parent->m_firstChild == this) {
        m_parent->m_firstChild = m_nextSibling;
    }
    if (m_prevSibling != nullptr) {
        m_prevSibling->m_nextSibling = m_nextSibling;
    }
    if (m_nextSibling != nullptr) {
        m_nextSibling->m_prevSibling = m_prevSibling;
    }
}

void tAllocatorInterfacePtr::linkBelowParent() {
    m_prevSibling = nullptr;
    m_nextSibling = m_parent->m_firstChild;
    if (m_nextSibling != nullptr) {
        m_nextSibling->m_prevSibling = this;
    }
    m_parent->m_firstChild = this;
}

void tAllocatorInterfacePtr::drainPendingList() {
    // Popping from the head and pushing each node at its parent's front
    // leaves siblings in construction order.
    tAllocatorInterfacePtr* node = m_globalConstructorInitList;
    while (node != nullptr) {
        tAllocatorInterfacePtr* next = node->m_nextSibling;
        node->linkBelowParent();
        node = next;
    }
    m_globalConstructorInitList = builtMarker();
}

void tAllocatorInterfacePtr::initAllocatorTree() {
    if (!treeBuilt()) {
        drainPendingList();
    }
    initAllocator();
    if (m_firstChild != nullptr) {
        m_firstChild->initAllocatorTree();
    }
    if (m_nextSibling != nullptr) {
        m_nextSibling->initAllocatorTree();
    }
}

void tAllocatorInterfacePtr::validateAllocatorTree() {
    validateAllocator();
    if (m_firstChild != nullptr) {
        m_firstChild->validateAllocatorTree();
    }
    if (m_nextSibling != nullptr) {
        m_nextSibling->validateAllocatorTree();
    }
}

void tAllocatorInterfacePtr::printStatsTree(eDisplayLevel level, eBlockFilterType filter,
                                            const char* name) {
    virtualPrintStats(level, filter, name);
    if (m_firstChild != nullptr) {
        m_firstChild->printStatsTree(level, filter, name);
    }
    if (m_nextSibling != nullptr) {
        m_nextSibling->printStatsTree(level, filter, name);
    }
}

tAllocatorInterfacePtr* tAllocatorInterfacePtr::getInterfacePtr(const char* p) {
    if (virtualIsIn(p)) {
        if (m_firstChild != nullptr && addressOf(p) < addressOf(m_childrenEnd)) {
            if (tAllocatorInterfacePtr* owner = m_firstChild->getInterfacePtr(p)) {
                return owner;
            }
        }
        return this;
    }
    return m_nextSibling != nullptr ? m_nextSibling->getInterfacePtr(p) : nullptr;
}

void tAllocatorInterfacePtr::raiseParentChildrenEnd(const char* end) {
    if (m_parent != nullptr && addressOf(end) > addressOf(m_parent->m_childrenEnd)) {
        m_parent->m_childrenEnd = end;
    }
}

void tAllocatorInterfacePtr::recomputeParentChildrenEnd() {
    if (m_parent == nullptr) {
        return;
    }
    const char* highest = nullptr;
    for (tAllocatorInterfacePtr* child = m_parent->m_firstChild; child != nullptr;
         child = child->m_nextSibling) {
        const char* start = child->virtualGetMemoryStartAddress();
        if (start != nullptr) {
            const char* end = start + child->virtualGetTotalMemorySize();
            if (addressOf(end) > addressOf(highest)) {
                highest = end;
            }
        }
    }
    m_parent->m_childrenEnd = highest;
}

}  // namespace Memory
