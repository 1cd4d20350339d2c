#pragma once

// One hull of the world: its place, its streaming state and, while it holds
// records, its resource tables (one per record type, a user count and the
// block of each record) and the list of resources it uses.

#include <array>
#include <cstdint>
#include <vector>

#include "core/math/BoundBox.h"
#include "world/cOverlapList.h"
#include "world/world_format.h"

class tStreamDataBlock;
class cHullNode;

// The hull as the spatial hash files it: the hash's hull record, and the way
// back to its hull.
struct tHullNashRecord : tNashHullRecord {
    cHullNode* m_hull = nullptr;
};

struct cHullLink {
    cHullNode* m_next = nullptr;
    cHullNode* m_prev = nullptr;
};

struct tResourceEntry {
    uint32_t m_users = 0;
    tStreamDataBlock* m_data = nullptr;
};

enum eHullState : int32_t {
    kHullIdle = 0,
    kHullWanted = 1,
    kHullLoading = 2,
    kHullLoaded = 64,
    kHullLeaving = 128,
    kHullUnloading = 256,
    kHullUnloaded = 512,
    kHullFinished = 1024,
};

class cHullNode {
public:
    struct tResourceReference {
        uint32_t m_type = 0;
        tResourceID m_id = kNoResourceID;
    };

    // Bit 27 of the pass flags: wanted in the current list pass.
    static constexpr uint32_t kPassWanted = 1u << 27;

    cHullNode() = default;
    ~cHullNode();
    cHullNode(const cHullNode&) = delete;
    cHullNode& operator=(const cHullNode&) = delete;

    // The tables of every type with a count and no table; with the
    // references flag, the reference list and the light-page table.
    void allocResources();
    // Frees the reference list, the light-page table and every table.
    void freeResources();
    bool hasTables() const { return m_hasTables; }
    // The entry of INDEX in the table of TYPE; null without that table or
    // outside it.
    tResourceEntry* entry(uint32_t type, uint32_t index);
    void addReference(uint32_t type, tResourceID id);
    // Releases the references from the last to the first.
    void releaseReferences();

    void setLoaded();
    void setUnloaded() { m_state = kHullFinished; }
    void unloadHull();
    void restoreState();
    void resetEventPersist() {}
    void runGlobalScripts() {}
    bool listed() const;

    bool isWanted() const { return (m_passFlags & kPassWanted) != 0; }

    tHullNashRecord m_nash;
    cHullLink m_link;
    bool m_references = false;
    uint32_t m_index = 0;
    t4Vector m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    tBoundBox m_box;
    int32_t m_state = kHullIdle;
    int32_t m_unloadDelay = 0;
    bool m_filed = false;
    bool m_far = false;
    int32_t m_kind = 0;
    uint32_t m_file = 0;
    uint32_t m_recordCount = 0;
    uint32_t m_streamOffset = 0;
    bool m_keepLoaded = false;
    std::vector<uint16_t> m_streamExclusions;
    std::vector<uint16_t> m_renderExclusions;
    uint32_t m_variantBits = 0;
    // Failed stream requests in a row; at three the hull is given up.
    uint32_t m_refusals = 0;
    bool m_failed = false;
    std::vector<tResourceReference> m_referenceList;
    std::vector<uint32_t> m_lightPages;
    uint32_t m_passFlags = 0;
    std::array<std::vector<tResourceEntry>, kStreamTypeCount> m_tables;
    std::array<uint16_t, kStreamTypeCount> m_counts{};

private:
    bool m_hasTables = false;
};
