/*
 * Keeps kInstanceInFocus set on instances, up to a fixed number, whose hash cells meet a
 * registered box. update walks the octants, collects instances into a FocusQuery, flags them and
 * clears the flag on those that dropped out since the previous pass. The state is static, so
 * cFocusMan objects share it, and one must exist before boxes are added. Selection goes by cell,
 * so a flagged instance can lie outside the boxes, while inFocus tests a point against the boxes
 * themselves.
 */
#include "world/cFocusMan.h"

#include <cstdint>

#include "world/cInstanceNode.h"
#include "world/cObjectInterface.h"
#include "world/cVKNash.h"
#include "world/nash_query.h"
#include "world/world_log.h"
#include "world/world_records.h"

// Subtracted for the minimum and added for the maximum: at z 1000 the box reaches from -13000 to
// 4500.
const t4Vector cFocusBox::kRiderBoxOffsetMin(14000.0f, 14000.0f, 14000.0f, 0.0f);
const t4Vector cFocusBox::kRiderBoxOffsetMax(14000.0f, 14000.0f, 3500.0f, 0.0f);

void cFocusBox::setPosition(const t4Vector& position) {
    m_position = position;
    m_bounds.min = position - kRiderBoxOffsetMin;
    m_bounds.max = position + kRiderBoxOffsetMax;
}

bool FocusQuery::m_reportedFull = false;
bool cFocusMan::m_initialized = false;
cFocusMan::tFocusRecord* cFocusMan::m_records = nullptr;
int32_t cFocusMan::m_numBoxes = 0;
int32_t cFocusMan::m_lastUpdateTick = -1;
bool cFocusMan::m_isEven = true;
tInstanceRecord** cFocusMan::m_focusInstances = nullptr;
int32_t cFocusMan::m_numFocusInstances = 0;

// Further objects change nothing once the state is set up, but the first one destroyed frees it
// for the others too.
cFocusMan::cFocusMan() {
    if (m_initialized) {
        return;
    }
    m_lastUpdateTick = -1;
    m_isEven = true;
    m_numBoxes = 0;
    m_numFocusInstances = 0;
    m_focusInstances = new tInstanceRecord*[kMaxFocusInstances];
    m_records = new tFocusRecord[kMaxBoxes];
    FocusQuery::m_reportedFull = false;
    m_initialized = true;
}

cFocusMan::~cFocusMan() {
    if (!m_initialized) {
        return;
    }
    m_initialized = false;
    m_numBoxes = 0;
    m_numFocusInstances = 0;
    delete[] m_focusInstances;
    m_focusInstances = nullptr;
    delete[] m_records;
    m_records = nullptr;
}

void cFocusMan::addbox(cFocusBox* box) {
    if (m_numBoxes >= kMaxBoxes) {
        WorldReport("focus: already %d focus boxes; another is not registered\n", kMaxBoxes);
        return;
    }
    // A negative tick makes the next update rebuild the list even if no box moved.
    m_lastUpdateTick = -1;
    // The pointer is kept, not a copy: the box must live until removebox.
    m_records[m_numBoxes].m_box = box;
    m_records[m_numBoxes].m_lastPosition = box->m_position;
    ++m_numBoxes;
}

void cFocusMan::removebox(cFocusBox* box) {
    m_lastUpdateTick = -1;
    for (int32_t index = 0; index < m_numBoxes; ++index) {
        if (m_records[index].m_box == box) {
            for (int32_t later = index + 1; later < m_numBoxes; ++later) {
                m_records[later - 1] = m_records[later];
            }
            --m_numBoxes;
            return;
        }
    }
}

// Strict on both sides: a point on a face is outside, and without boxes the answer is false.
bool cFocusMan::inFocus(const t4Vector& point) {
    for (int32_t index = 0; index < m_numBoxes; ++index) {
        const tBoundBox& box = m_records[index].m_box->getBox();
        if (box.min.x < point.x && point.x < box.max.x && box.min.y < point.y &&
            point.y < box.max.y && box.min.z < point.z && point.z < box.max.z) {
            return true;
        }
    }
    return false;
}

void FocusQuery::addcell(const nash::Cell* cell, bool whole) {
    for (nash::Node* node = cell->m_lists[nash::kNashInstance]; node != nullptr;
         node = node->m_next) {
        // update copies the result into m_focusInstances, so that array needs room for
        // kMaxInstances entries.
        if (m_count >= kMaxInstances) {
            if (!m_reportedFull) {
                WorldReport(
                    "focus: more than %d instances in focus; the rest are left out "
                    "(reported once per game)\n",
                    kMaxInstances);
                m_reportedFull = true;
            }
            break;
        }
        // The cast relies on the hash node lying at the very start of tInstanceRecord.
        m_instances[m_count++] = reinterpret_cast<tInstanceRecord*>(node);
    }
    if (whole) {
        for (const nash::Cell* child : cell->m_children) {
            if (child != nullptr) {
                addcell(child, true);
            }
        }
    }
}

namespace {

// Cells of this level (8192 units) or smaller are handed over whole.
constexpr int32_t kWholeLevel = 13;

struct FocusCallback {
    FocusQuery* m_query;
    int32_t m_numBoxes;
    const cFocusMan::tFocusRecord* m_records;

    // The boxes are tested together in one walk, so a cell that two boxes overlap is handed over
    // once and its instances are not listed twice.
    bool crosses(const nash::CellKey& key) const {
        for (int32_t index = 0; index < m_numBoxes; ++index) {
            if (key.iscrossingbox(m_records[index].m_box->getBox())) {
                return true;
            }
        }
        return false;
    }
};

void TraverseBelow(const FocusCallback& callback, const nash::Cell& cell,
                   const nash::CellKey& key) {
    if (key.level <= nash::kMinLevel) {
        return;
    }
    // Each step of this order changes one coordinate.
    static constexpr int kOrder[8] = {0, 4, 6, 2, 3, 7, 5, 1};
    for (const int index : kOrder) {
        const nash::Cell* child = cell.m_children[index];
        if (child == nullptr) {
            continue;
        }
        const nash::CellKey childKey = nash::ChildKey(key, index);
        if (!callback.crosses(childKey)) {
            continue;
        }
        // A child at level 14 gives just its own list here and its children are tested in turn; at
        // level 13 the whole subtree goes in untested.
        callback.m_query->addcell(child, childKey.level <= kWholeLevel);
        if (childKey.level > kWholeLevel) {
            TraverseBelow(callback, *child, childKey);
        }
    }
}

void Traverse(const FocusCallback& callback, const nash::Octant& octant) {
    if (octant.m_root == nullptr || !callback.crosses(octant.m_key)) {
        return;
    }
    callback.m_query->addcell(octant.m_root, octant.m_key.level <= kWholeLevel);
    if (octant.m_key.level > kWholeLevel) {
        TraverseBelow(callback, *octant.m_root, octant.m_key);
    }
}

int32_t CurrentAITick() {
    const int32_t* tick = ObjectServices().m_aiTick;
    // Without a tick source the time stands at 0, and after the first pass a rebuild needs a moved
    // box or a reset m_lastUpdateTick.
    return tick != nullptr ? *tick : 0;
}

}  // namespace

void cFocusMan::update() {
    bool moved = false;
    for (int32_t index = 0; index < m_numBoxes; ++index) {
        const tFocusRecord& record = m_records[index];
        // Measured from the position at the last rebuild, not the last call, so slow movement adds
        // up to the threshold.
        if (~(record.m_lastPosition - record.m_box->m_position) >= kMoveThreshold) {
            moved = true;
        }
    }
    const int32_t tick = CurrentAITick();
    const int64_t elapsed = static_cast<int64_t>(tick) - m_lastUpdateTick;
    if (!moved && m_lastUpdateTick >= 0 && elapsed < kTickInterval) {
        return;
    }

    static FocusQuery query;
    // The static query keeps its old count between calls. Without boxes or a hash it stays empty,
    // and the loops below then clear the flag on the whole previous list.
    query.m_count = 0;
    const cVKNash* hash = cObjectInterface::getNash();
    if (m_numBoxes > 0 && hash != nullptr) {
        const FocusCallback callback{&query, m_numBoxes, m_records};
        for (int index = 0; index < 8; ++index) {
            Traverse(callback, hash->octant(index));
        }
    }

    m_lastUpdateTick = tick;
    for (int32_t index = 0; index < m_numBoxes; ++index) {
        m_records[index].m_lastPosition = m_records[index].m_box->m_position;
    }
    // The parity bit tells this pass's marks from the last one's. Say X and Y were marked with the
    // bit clear, and this pass sets it and finds only Y: X still has it clear and loses the flag.
    // So marking must come before the old list is checked, and copying the new list after.
    m_isEven = !m_isEven;
    const uint32_t parity = m_isEven ? 0u : kInstanceFocusParity;
    for (int32_t index = 0; index < query.m_count; ++index) {
        uint32_t& flags = query.m_instances[index]->m_flags;
        flags = (flags & ~kInstanceFocusParity) | kInstanceInFocus | parity;
    }
    // Those of the last list this pass did not mark have left the focus.
    for (int32_t index = 0; index < m_numFocusInstances; ++index) {
        uint32_t& flags = m_focusInstances[index]->m_flags;
        if ((flags & kInstanceFocusParity) != parity) {
            flags &= ~kInstanceInFocus;
        }
    }
    for (int32_t index = 0; index < query.m_count; ++index) {
        m_focusInstances[index] = query.m_instances[index];
    }
    m_numFocusInstances = query.m_count;
}

void cFocusMan::reset() {
    for (int32_t index = 0; index < m_numFocusInstances; ++index) {
        m_focusInstances[index]->m_flags &= ~kInstanceInFocus;
    }
    m_numFocusInstances = 0;
    m_lastUpdateTick = -1;
}

// The upper 16 bits of an id are the hull: 0x00030007 belongs to hull 3. Call this while the
// hull's records still exist, as their ids are read here; afterwards update and reset no longer
// reach them through the list.
void cFocusMan::purgehull(unsigned int hull) {
    int32_t kept = 0;
    for (int32_t index = 0; index < m_numFocusInstances; ++index) {
        if ((m_focusInstances[index]->m_id >> 16) != hull) {
            m_focusInstances[kept++] = m_focusInstances[index];
        }
    }
    m_numFocusInstances = kept;
}
