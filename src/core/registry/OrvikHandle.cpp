#include <cstring>

#include "core/registry/OrvikInternal.h"

namespace Orvik {

using namespace detail;

namespace {

Entry* FindIn(const SystemRecord& system, eEntryKind kind, const InterfaceId& id) {
    const int table = static_cast<int>(kind);
    for (uint32_t i = 0; i < system.counts[table]; ++i) {
        Entry& entry = system.tables[table][i];
        if (entry.entryId == id.entryId && std::strcmp(entry.name, id.name) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

// The newest system is searched first. With `matchSystemId` only systems of
// the id's system id take part.
Entry* Find(eEntryKind kind, const InterfaceId& id, bool matchSystemId) {
    for (CListDNode* node = gSystems.head; node != nullptr; node = node->next) {
        const auto& system = *static_cast<const SystemRecord*>(node);
        if (matchSystemId && system.systemId != id.systemId) {
            continue;
        }
        if (Entry* entry = FindIn(system, kind, id)) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

int32_t HandleBase::Valid() {
    if (mKey < 0) {
        return mKey;
    }
    if (mpEntry == nullptr) {
        return kResultNoEntry;
    }
    if (mKey == mpEntry->KeyWord()) {
        return kResultOk;
    }
    mKey = kResultUnset;
    mpEntry = nullptr;
    return kResultUnset;
}

int32_t HandleBase::BindFast(const InterfaceId& id, eEntryKind kind) {
    if (id.name == nullptr) {
        return kResultNotFound;
    }
    Entry* entry = Find(kind, id, true);
    if (entry == nullptr) {
        // A module built against another system id still finds the entry.
        entry = Find(kind, id, false);
    }
    if (entry == nullptr) {
        return kResultNotFound;
    }
    mpEntry = entry;
    mKey = entry->KeyWord();
    return kResultOk;
}

int32_t HandleBase::Bind(const InterfaceId& id, eEntryKind kind) {
    ScopedLock lock;
    return BindFast(id, kind);
}

}  // namespace Orvik
