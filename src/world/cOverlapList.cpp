#include "world/cOverlapList.h"

#include <cstddef>
#include <cstring>

#include "world/cInstanceNode.h"
#include "world/character_space_record.h"
#include "world/nash_query.h"
#include "world/world_log.h"
#include "world/world_records.h"

namespace {

constexpr uint32_t kTypedKindOffset = sizeof(nash::Node);
static_assert(offsetof(tLightRecord, m_kind) == kTypedKindOffset);
static_assert(offsetof(tHaloRecord, m_kind) == kTypedKindOffset);
static_assert(offsetof(tSplineSegment, m_kind) == kTypedKindOffset);
static_assert(offsetof(tParticleInstanceRecord, m_kind) == kTypedKindOffset);
static_assert(offsetof(tLightRecord, m_id) == kTypedKindOffset + 4);
static_assert(offsetof(tHaloRecord, m_id) == kTypedKindOffset + 4);
static_assert(offsetof(tParticleInstanceRecord, m_id) == kTypedKindOffset + 4);
static_assert(offsetof(tSplineSegment, m_id) == kTypedKindOffset + 4);

// Splines are found by boxes this much larger than the query.
constexpr float kSplineGrow = 500.0f;

template <typename Record>
const Record* RecordOf(const nash::Node* node) {
    return reinterpret_cast<const Record*>(node);
}

template <typename Record>
Record* RecordOf(nash::Node* node) {
    return reinterpret_cast<Record*>(node);
}

uint32_t HullOf(tResourceID id) {
    return id >> 16;
}

// Keeps, in order, the entries whose hull differs; answers the count kept.
template <typename Record, typename HullOfRecord>
int32_t KeepOtherHulls(Record** entries, int32_t count, unsigned int hull, HullOfRecord hullOf) {
    int32_t kept = 0;
    for (int32_t index = 0; index < count; ++index) {
        if (hullOf(entries[index]) != hull) {
            entries[kept++] = entries[index];
        }
    }
    return kept;
}

}  // namespace

tNashTypedHead TypedHead(const nash::Node* record) {
    tNashTypedHead head;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
    std::memcpy(&head.m_kind, bytes + kTypedKindOffset, sizeof(head.m_kind));
    std::memcpy(&head.m_id, bytes + kTypedKindOffset + 4, sizeof(head.m_id));
    return head;
}

bool BoxesOverlap(const tBoundBox& a, const tBoundBox& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

template <typename Record>
void OverlapCollector<Record>::take(Record* record) const {
    if (*m_countOut >= m_capacity) {
        if (*m_countOut == m_capacity) {
            WorldReport("overlap: more %s than the list's %d; the rest are left out\n", m_what,
                        m_capacity);
            // Marks the report as made; the list's count goes back below.
            *m_countOut = m_capacity + 1;
        }
        return;
    }
    m_out[(*m_countOut)++] = record;
}

void OverlapInstancesCallback::operator()(const nash::Cell& cell) const {
    for (nash::Node* node = cell.m_lists[nash::kNashInstance]; node != nullptr;
         node = node->m_next) {
        tInstanceRecord* instance = RecordOf<tInstanceRecord>(node);
        const uint32_t flags = instance->m_flags;
        if ((flags & (kInstanceDrawn | kInstanceOwnBox)) == (kInstanceDrawn | kInstanceOwnBox)) {
            if (BoxesOverlap(instance->m_box, *m_queryBox)) {
                take(instance);
            }
        } else if ((flags & (kInstanceDrawn | kInstanceNodeBox)) ==
                   (kInstanceDrawn | kInstanceNodeBox)) {
            cInstanceNode* active = ActiveNode(instance);
            if (active != nullptr && active->hasBoundBox()) {
                const tBoundBox* box = active->getBoundBox();
                if (box != nullptr && BoxesOverlap(*box, *m_queryBox)) {
                    take(instance);
                }
            }
        }
    }
}

void OverlapPatchesCallback::operator()(const nash::Cell& cell) const {
    for (nash::Node* node = cell.m_lists[nash::kNashPatch]; node != nullptr; node = node->m_next) {
        tPatchRecord* patch = RecordOf<tPatchRecord>(node);
        if (BoxesOverlap(patch->m_box, *m_queryBox)) {
            take(patch);
        }
    }
}

void OverlapTypedCallback::operator()(const nash::Cell& cell) const {
    const t4Vector grow(kSplineGrow, kSplineGrow, kSplineGrow, 0.0f);
    for (nash::Node* node = cell.m_lists[nash::kNashTyped]; node != nullptr; node = node->m_next) {
        const uint32_t kind = TypedHead(node).m_kind;
        if (kind == kSpaceCharacter) {
            // A character is near only where the boxes meet.
            if (!BoxesOverlap(RecordOf<tCharacterSpaceRecord>(node)->m_box, *m_queryBox)) {
                continue;
            }
        } else if (kind == kSpaceSplineSegment) {
            tBoundBox grown;
            grown.min = m_queryBox->min - grow;
            grown.max = m_queryBox->max + grow;
            if (!BoxesOverlap(RecordOf<tSplineSegment>(node)->m_box, grown)) {
                continue;
            }
        }
        // Lights, halos and particles are taken whatever their boxes: they
        // reach beyond the cells they are filed in.
        take(node);
    }
}

void OverlapHullsCallback::operator()(const nash::Cell& cell) const {
    for (nash::Node* node = cell.m_lists[nash::kNashHull]; node != nullptr; node = node->m_next) {
        tNashHullRecord* hull = RecordOf<tNashHullRecord>(node);
        if (BoxesOverlap(hull->m_box, *m_queryBox)) {
            take(hull);
        }
    }
}

namespace {

// A collector past its capacity left its count one above to report once.
void ClampCount(int32_t& count, int32_t capacity) {
    if (count > capacity) {
        count = capacity;
    }
}

}  // namespace

void cOverlapList::geteverything(const tBoundBox& box) {
    m_removeStamp = m_nash->removeCount();
    m_numInstances = 0;
    m_numPatches = 0;
    m_numTyped = 0;
    OverlapEverythingCallback callback;
    callback.m_instances = {{m_instances, &m_numInstances, kMaxInstances, &box, "instances"}};
    callback.m_patches = {{m_patches, &m_numPatches, kMaxPatches, &box, "patches"}};
    callback.m_typed = {{m_typed, &m_numTyped, kMaxTyped, &box, "typed records"}};
    m_nash->query(callback, callback, box);
    ClampCount(m_numInstances, kMaxInstances);
    ClampCount(m_numPatches, kMaxPatches);
    ClampCount(m_numTyped, kMaxTyped);
    m_numHulls = -1;
}

void cOverlapList::gethulls(const tBoundBox& box) {
    m_removeStamp = m_nash->removeCount();
    m_numHulls = 0;
    const OverlapHullsCallback callback{{m_hulls, &m_numHulls, kMaxHulls, &box, "hulls"}};
    m_nash->query(callback, callback, box);
    ClampCount(m_numHulls, kMaxHulls);
    m_numInstances = -1;
    m_numPatches = -1;
    m_numTyped = -1;
}

void cOverlapList::purgehull(unsigned int hull) {
    if (m_numInstances != -1) {
        m_numInstances = KeepOtherHulls(m_instances, m_numInstances, hull,
                                        [](const tInstanceRecord* r) { return HullOf(r->m_id); });
    }
    if (m_numPatches != -1) {
        m_numPatches = KeepOtherHulls(m_patches, m_numPatches, hull,
                                      [](const tPatchRecord* r) { return HullOf(r->m_id); });
    }
    if (m_numTyped != -1) {
        m_numTyped = KeepOtherHulls(m_typed, m_numTyped, hull,
                                    [](const nash::Node* r) { return HullOf(TypedHead(r).m_id); });
    }
}

void cOverlapList::purgetype(eSpaceNodeType type) {
    if (m_numTyped == -1) {
        return;
    }
    int32_t kept = 0;
    for (int32_t index = 0; index < m_numTyped; ++index) {
        if (TypedHead(m_typed[index]).m_kind != type) {
            m_typed[kept++] = m_typed[index];
        }
    }
    m_numTyped = kept;
}
