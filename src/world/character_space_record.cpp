#include "world/character_space_record.h"

#include <cstddef>

#include "world/cObjectInterface.h"
#include "world/cOverlapList.h"

static_assert(offsetof(tCharacterSpaceRecord, m_node) == 0);
static_assert(offsetof(tCharacterSpaceRecord, m_kind) == sizeof(nash::Node));
static_assert(offsetof(tCharacterSpaceRecord, m_id) == sizeof(nash::Node) + 4);

bool FileCharacterRecord(tCharacterSpaceRecord& record, cVKNash* nash, const tBoundBox& box) {
    if (nash == nullptr || record.m_nash != nullptr) {
        return false;
    }
    if (!nash->insert(nash::kNashTyped, &record.m_node, box)) {
        return false;
    }
    record.m_box = box;
    record.m_nash = nash;
    return true;
}

void MoveCharacterRecord(tCharacterSpaceRecord& record, const tBoundBox& box) {
    cVKNash* nash = record.m_nash;
    if (nash == nullptr) {
        // Refused before: try the new box afresh in the game's hash.
        FileCharacterRecord(record, ObjectServices().m_nash, box);
        return;
    }
    if (nash != ObjectServices().m_nash) {
        // The game that filed it is gone; its cells went with it.
        record.m_nash = nullptr;
        return;
    }
    if (nash->movenode(nash::kNashTyped, &record.m_node, box, record.m_box)) {
        record.m_box = box;
    } else {
        record.m_nash = nullptr;
    }
}

void UnfileCharacterRecord(tCharacterSpaceRecord& record) {
    cVKNash* nash = record.m_nash;
    record.m_nash = nullptr;
    if (nash != nullptr && nash == ObjectServices().m_nash) {
        nash->remnode(nash::kNashTyped, &record.m_node, record.m_box);
    }
}

const tCharacterSpaceRecord* CharacterRecordOf(const nash::Node* node) {
    if (node == nullptr || TypedHead(node).m_kind != kSpaceCharacter) {
        return nullptr;
    }
    return reinterpret_cast<const tCharacterSpaceRecord*>(node);
}
