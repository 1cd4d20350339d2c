// The spatial hash: cell keys, the octant trees as records come, move and go,
// the cell pool's overflow and purge, and the AI caches beside the hash.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "world/cAIFwdDiffCache.h"
#include "world/cVKNash.h"
#include "world/host_cell_pool.h"
#include "world/nash.h"

namespace {

using nash::CellKey;
using nash::Nash;

tBoundBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    tBoundBox box;
    box.min = t4Vector(x0, y0, z0, 1.0f);
    box.max = t4Vector(x1, y1, z1, 1.0f);
    return box;
}

// A small box around a point.
tBoundBox Around(float x, float y, float z) {
    return Box(x - 10, y - 10, z - 10, x + 10, y + 10, z + 10);
}

int CountCells(const nash::Cell* cell) {
    if (cell == nullptr) {
        return 0;
    }
    int count = 1;
    for (const nash::Cell* child : cell->m_children) {
        count += CountCells(child);
    }
    return count;
}

// The cell holding `node` in `type`'s list, found by a walk of the octant.
const nash::Cell* CellOf(const nash::Cell* cell, nash::NodeType type, const nash::Node* node) {
    if (cell == nullptr) {
        return nullptr;
    }
    for (const nash::Node* n = cell->m_lists[type]; n != nullptr; n = n->m_next) {
        if (n == node) {
            return cell;
        }
    }
    for (const nash::Cell* child : cell->m_children) {
        if (const nash::Cell* found = CellOf(child, type, node)) {
            return found;
        }
    }
    return nullptr;
}

struct KeyCase {
    const char* what;
    tBoundBox box;
    CellKey key;
    int octant;
};

TEST(NashKey, BoxesGetTheirLooseCells) {
    const KeyCase cases[] = {
        {"origin point", Box(0, 0, 0, 0, 0, 0), {0, 0, 0, 11}, 0},
        {"negative quadrant", Box(-5000, -5000, 0, -4000, -4000, 100), {-3, -3, 0, 11}, 6},
        {"straddles zero, climbs", Box(-3000, 0, 0, 3000, 10, 10), {0, 0, 0, 14}, 0},
        {"fits cell 0 loosely", Box(1900, 0, 0, 2100, 10, 10), {0, 0, 0, 11}, 0},
        {"centre in cell 1", Box(2000, 0, 0, 2100, 10, 10), {1, 0, 0, 11}, 0},
        {"too wide for level 11", Box(0, 0, 0, 2867.3f, 10, 10), {0, 0, 0, 12}, 0},
        {"all negative", Box(-100, -100, -100, -90, -90, -90), {-1, -1, -1, 11}, 7},
    };
    for (const KeyCase& c : cases) {
        CellKey key;
        ASSERT_TRUE(Nash::findkey(key, c.box)) << c.what;
        EXPECT_EQ(key, c.key) << c.what << ": got " << key.x << "," << key.y << "," << key.z
                              << " level " << key.level;
        EXPECT_EQ(key.octant(), c.octant) << c.what;
    }
    float lo = 0.0f;
    float hi = 0.0f;
    nash::LooseBounds(0, 14, lo, hi);
    EXPECT_FLOAT_EQ(lo, -3276.8f);
    EXPECT_FLOAT_EQ(hi, 19660.8f);
    nash::LooseBounds(0, 11, lo, hi);
    EXPECT_FLOAT_EQ(lo, -409.6f);
    EXPECT_FLOAT_EQ(hi, 2457.6f);
}

TEST(NashKey, NonFiniteOrFarBoxesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const tBoundBox refused[] = {
        Box(nan, 0, 0, 10, 10, 10),   Box(0, 0, 0, 10, nan, 10), Box(0, 0, 0, 1.0e12f, 10, 10),
        Box(-1.0e12f, 0, 0, 0, 1, 1), Box(0, 0, -inf, 1, 1, 1),  Box(0, 0, 0, 1, 1, 2.0e9f),
    };
    for (const tBoundBox& box : refused) {
        CellKey key;
        EXPECT_FALSE(Nash::findkey(key, box));
    }
    // The limit itself is filed: a box spanning the whole range climbs to a
    // key that covers it.
    CellKey key;
    ASSERT_TRUE(Nash::findkey(key, Box(-1.0e9f, -1.0e9f, -1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f)));
    float lo = 0.0f;
    float hi = 0.0f;
    nash::LooseBounds(key.x, key.level, lo, hi);
    EXPECT_LE(lo, -1.0e9f);
    EXPECT_GE(hi, 1.0e9f);

    nash::HostCellPool pool(8);
    Nash hash(pool);
    nash::Node node;
    EXPECT_FALSE(hash.insert(nash::kNashInstance, &node, Box(nan, 0, 0, 1, 1, 1)));
    for (int octant = 0; octant < 8; ++octant) {
        EXPECT_EQ(hash.octant(octant).m_root, nullptr);
    }
}

TEST(NashKey, ChildOrSelfFollowsArithmeticShifts) {
    const CellKey parent{-1, 0, 3, 13};
    EXPECT_TRUE(parent.ischildorself(parent));
    EXPECT_TRUE(parent.ischildorself({-4, 1, 12, 11}));  // -4 >> 2 == -1, 12 >> 2 == 3
    EXPECT_TRUE(parent.ischildorself({-1, 0, 15, 11}));
    EXPECT_FALSE(parent.ischildorself({0, 0, 12, 11}));  // 0 >> 2 == 0, not -1
    EXPECT_FALSE(parent.ischildorself({-1, 0, 3, 14}));  // a higher level is never below
    EXPECT_FALSE(CellKey({-4, 1, 12, 11}).ischildorself(parent));
}

class NashTree : public ::testing::Test {
protected:
    nash::HostCellPool pool{64};
    Nash hash{pool};
    nash::Node a;
    nash::Node b;
    nash::Node c;
};

TEST_F(NashTree, FarApartRecordsGrowTheRootAndRemovalKeepsIt) {
    const tBoundBox nearBox = Around(100, 100, 100);
    const tBoundBox farBox = Around(1.0e6f, 1.0e6f, 1.0e6f);
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &a, nearBox));
    const nash::Octant& octant = hash.octant(0);
    EXPECT_EQ(octant.m_key, (CellKey{0, 0, 0, 11}));
    EXPECT_EQ(CountCells(octant.m_root), 1);

    ASSERT_TRUE(hash.insert(nash::kNashInstance, &b, farBox));
    // 1.0e6 / 2048 = 488: nine halvings bring it to 0, the near record's key.
    EXPECT_EQ(octant.m_key, (CellKey{0, 0, 0, 20}));
    const nash::Cell* grownRoot = octant.m_root;
    EXPECT_EQ(CountCells(grownRoot), 19);  // the root, two paths of nine cells
    EXPECT_NE(CellOf(grownRoot, nash::kNashInstance, &a), nullptr);
    EXPECT_NE(CellOf(grownRoot, nash::kNashInstance, &b), nullptr);

    hash.remnode(nash::kNashInstance, &b, farBox);
    EXPECT_EQ(octant.m_root, grownRoot);
    EXPECT_EQ(octant.m_key.level, 20);
    EXPECT_EQ(CountCells(grownRoot), 10);
    EXPECT_NE(CellOf(grownRoot, nash::kNashInstance, &a), nullptr);
    EXPECT_EQ(CellOf(grownRoot, nash::kNashInstance, &b), nullptr);

    // The last removal frees every cell, root included; the next insertion
    // roots the octant at its own key.
    hash.remnode(nash::kNashInstance, &a, nearBox);
    EXPECT_EQ(octant.m_root, nullptr);
    EXPECT_EQ(pool.freePoolCells(), 64u);
    ASSERT_TRUE(hash.insert(nash::kNashPatch, &c, Around(5000, 3000, 100)));
    EXPECT_EQ(octant.m_key, (CellKey{2, 1, 0, 11}));
    EXPECT_EQ(CountCells(octant.m_root), 1);
    EXPECT_EQ(octant.m_root->m_lists[nash::kNashPatch], &c);
}

TEST_F(NashTree, ListsKeepTheNewestRecordAtTheirHead) {
    const tBoundBox box = Around(100, 100, 100);
    ASSERT_TRUE(hash.insert(nash::kNashTyped, &a, box));
    ASSERT_TRUE(hash.insert(nash::kNashTyped, &b, box));
    ASSERT_TRUE(hash.insert(nash::kNashTyped, &c, box));
    const nash::Cell* cell = hash.octant(0).m_root;
    EXPECT_EQ(cell->m_lists[nash::kNashTyped], &c);
    EXPECT_EQ(c.m_next, &b);
    EXPECT_EQ(b.m_next, &a);
    EXPECT_EQ(a.m_prev, &b);
    EXPECT_EQ(c.m_prev, nullptr);
    // Taking out the middle one relinks its neighbours; the head stays.
    hash.remnode(nash::kNashTyped, &b, box);
    EXPECT_EQ(cell->m_lists[nash::kNashTyped], &c);
    EXPECT_EQ(c.m_next, &a);
    EXPECT_EQ(a.m_prev, &c);
    for (int type = 0; type < nash::kNodeTypeCount; ++type) {
        if (type != nash::kNashTyped) {
            EXPECT_EQ(cell->m_lists[type], nullptr);
        }
    }
}

TEST_F(NashTree, MovesRefileOnlyWhenTheKeyChanges) {
    const tBoundBox first = Around(100, 100, 100);
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &a, first));
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &b, first));
    const nash::Cell* root = hash.octant(0).m_root;

    // Same key: nothing moves, not even the list order.
    const tBoundBox nudged = Around(300, 120, 90);
    ASSERT_TRUE(hash.movenode(nash::kNashInstance, &a, nudged, first));
    EXPECT_EQ(hash.octant(0).m_root, root);
    EXPECT_EQ(root->m_lists[nash::kNashInstance], &b);

    // Into the next cell of the same octant: the root grows to hold both keys.
    const tBoundBox nextCell = Around(5000, 100, 100);
    ASSERT_TRUE(hash.movenode(nash::kNashInstance, &a, nextCell, nudged));
    const nash::Cell* moved = CellOf(hash.octant(0).m_root, nash::kNashInstance, &a);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, CellOf(hash.octant(0).m_root, nash::kNashInstance, &b));

    // Across a sign: the record leaves octant 0 for octant 4.
    const tBoundBox negative = Around(-5000, 100, 100);
    ASSERT_TRUE(hash.movenode(nash::kNashInstance, &a, negative, nextCell));
    EXPECT_EQ(CellOf(hash.octant(0).m_root, nash::kNashInstance, &a), nullptr);
    EXPECT_NE(CellOf(hash.octant(4).m_root, nash::kNashInstance, &a), nullptr);
    // b alone is left in octant 0, and the cells a left were freed.
    EXPECT_NE(CellOf(hash.octant(0).m_root, nash::kNashInstance, &b), nullptr);
    hash.remnode(nash::kNashInstance, &b, first);
    EXPECT_EQ(hash.octant(0).m_root, nullptr);
    hash.remnode(nash::kNashInstance, &a, negative);
    EXPECT_EQ(hash.octant(4).m_root, nullptr);
    EXPECT_EQ(pool.freePoolCells(), 64u);
}

TEST_F(NashTree, MovingDownAndUpWithinOneTree) {
    // A big box sits high in the tree; moving it to a small box takes it down
    // the path, and back up again, without leaving cells behind.
    const tBoundBox big = Box(0, 0, 0, 30000, 30000, 30000);
    const tBoundBox small = Around(100, 100, 100);
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &b, Around(20000, 20000, 20000)));
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &a, big));
    const int before = CountCells(hash.octant(0).m_root);
    ASSERT_TRUE(hash.movenode(nash::kNashInstance, &a, small, big));
    EXPECT_NE(CellOf(hash.octant(0).m_root, nash::kNashInstance, &a), nullptr);
    ASSERT_TRUE(hash.movenode(nash::kNashInstance, &a, big, small));
    EXPECT_EQ(CountCells(hash.octant(0).m_root), before);
    hash.remnode(nash::kNashInstance, &a, big);
    hash.remnode(nash::kNashInstance, &b, Around(20000, 20000, 20000));
    EXPECT_EQ(pool.freePoolCells(), 64u);
}

TEST_F(NashTree, TheRemovalCountRisesOnlyOnRemovals) {
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &a, Around(0, 0, 0)));
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &b, Around(9000, 0, 0)));
    EXPECT_EQ(hash.removeCount(), 0u);
    ASSERT_TRUE(hash.movenode(nash::kNashInstance, &a, Around(-9000, 0, 0), Around(0, 0, 0)));
    EXPECT_EQ(hash.removeCount(), 0u);
    hash.remnode(nash::kNashInstance, &a, Around(-9000, 0, 0));
    hash.remnode(nash::kNashInstance, &b, Around(9000, 0, 0));
    EXPECT_EQ(hash.removeCount(), 2u);
}

// Hands out a fixed number of cells, then none.
class LimitedCells final : public nash::CellSource {
public:
    explicit LimitedCells(int left) : m_left(left) {}
    ~LimitedCells() override { EXPECT_EQ(m_out, 0); }
    void* takeCell() override {
        if (m_left == 0) {
            return nullptr;
        }
        --m_left;
        ++m_out;
        return ::operator new(sizeof(nash::Cell));
    }
    void giveCell(void* cell) override {
        ++m_left;
        --m_out;
        ::operator delete(cell);
    }

private:
    int m_left;
    int m_out = 0;
};

TEST(NashCells, AnInsertionWithoutCellsFailsAndTheRecordCanStillBeRemoved) {
    LimitedCells cells(3);
    Nash hash(cells);
    nash::Node filed;
    nash::Node unfiled;
    const tBoundBox nearBox = Around(100, 100, 100);
    const tBoundBox farBox = Around(1.0e6f, 100, 100);
    ASSERT_TRUE(hash.insert(nash::kNashInstance, &filed, nearBox));
    EXPECT_FALSE(hash.insert(nash::kNashInstance, &unfiled, farBox));
    EXPECT_EQ(CellOf(hash.octant(0).m_root, nash::kNashInstance, &unfiled), nullptr);
    // Removing the record that never got a cell walks into missing cells and
    // stops there; the filed record is untouched.
    hash.remnode(nash::kNashInstance, &unfiled, farBox);
    EXPECT_NE(CellOf(hash.octant(0).m_root, nash::kNashInstance, &filed), nullptr);
    EXPECT_FALSE(hash.movenode(nash::kNashInstance, &unfiled, Around(2.0e6f, 100, 100), farBox));
    hash.remnode(nash::kNashInstance, &unfiled, Around(2.0e6f, 100, 100));
    hash.remnode(nash::kNashInstance, &filed, nearBox);
    EXPECT_EQ(hash.octant(0).m_root, nullptr);
}

TEST(NashCells, OverflowCellsComeFromTheHeapAndThePurgeFreesThemAll) {
    nash::HostCellPool pool(4);
    cVKNash* hash = new cVKNash(pool);
    std::vector<nash::Node> nodes(6);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Far apart along x: every record needs cells of its own.
        ASSERT_TRUE(hash->insert(nash::kNashInstance, &nodes[i],
                                 Around(100.0f + 50000.0f * static_cast<float>(i), 100, 100)));
    }
    EXPECT_EQ(pool.freePoolCells(), 0u);
    const uint32_t overflow = pool.overflowCount();
    EXPECT_GT(overflow, 0u);
    EXPECT_EQ(CountCells(hash->octant(0).m_root), static_cast<int>(4 + overflow));
    // Removing one record gives some overflow cells back one by one.
    hash->remnode(nash::kNashInstance, &nodes[5], Around(250100.0f, 100, 100));
    EXPECT_LT(pool.overflowCount(), overflow);
    // The purge walks no cells and frees everything, overflow included (the
    // sanitizer build sees any cell left behind).
    hash->initTheAIFwdDiffCache();
    PurgeGameNash(hash, pool);
    EXPECT_EQ(hash, nullptr);
    EXPECT_EQ(pool.overflowCount(), 0u);
    EXPECT_EQ(pool.freePoolCells(), 4u);
}

TEST(AIFwdDiffCache, InitBuildsARingOfFortyAndATableOf93) {
    cAIFwdDiffCache cache;
    ASSERT_TRUE(cache.Init(40));
    EXPECT_EQ(cache.m_count, 40);
    EXPECT_EQ(cache.m_tableSize, 93);
    EXPECT_EQ(cache.m_head, &cache.m_recordArray[0]);
    EXPECT_EQ(cache.m_recordArray[0].m_prev, &cache.m_recordArray[39]);
    EXPECT_EQ(cache.m_recordArray[39].m_next, &cache.m_recordArray[0]);
    const tAIFwdDiff* record = cache.m_head;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(record, &cache.m_recordArray[i]);
        EXPECT_EQ(record->m_key, -1);
        EXPECT_EQ(record->m_next->m_prev, record);
        record = record->m_next;
    }
    EXPECT_EQ(record, cache.m_head);
    for (int i = 0; i < 93; ++i) {
        EXPECT_EQ(cache.m_table[i], nullptr) << i;
    }
}

TEST(AIFwdDiffCache, TheHashCreatesAndPurgesItsCacheAnyNumberOfTimes) {
    nash::HostCellPool pool(4);
    cVKNash hash(pool);
    EXPECT_EQ(hash.m_fwdDiffCache, nullptr);
    hash.purgeTheAIFwdDiffCache();  // before any track load
    hash.initTheAIFwdDiffCache();
    ASSERT_NE(hash.m_fwdDiffCache, nullptr);
    EXPECT_EQ(hash.m_fwdDiffCache->m_tableSize, 93);
    hash.purgeTheAIFwdDiffCache();
    EXPECT_EQ(hash.m_fwdDiffCache, nullptr);
    hash.purgeTheAIFwdDiffCache();
    EXPECT_EQ(hash.m_fwdDiffCache, nullptr);
}

TEST(SphereTree, IndicesStartEmptyAndAxesFollowTheirBits) {
    const cRiderSphereTree tree;
    EXPECT_EQ(tree.m_first, -1);
    EXPECT_EQ(tree.m_second, -1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(gSphTreeAlignAxis[i].x, (i & 4) ? 1.0f : -1.0f) << i;
        EXPECT_EQ(gSphTreeAlignAxis[i].y, (i & 2) ? 1.0f : -1.0f) << i;
        EXPECT_EQ(gSphTreeAlignAxis[i].z, (i & 1) ? 1.0f : -1.0f) << i;
        EXPECT_EQ(gSphTreeAlignAxis[i].w, 0.0f) << i;
    }
}

}  // namespace
