// Overlap queries on hand-built hashes: which cells the walk visits, what
// each collector accepts, the counts that mark lists not filled, the purges
// and the capacity of the lists.

#include <vector>

#include "object_stand_ins.h"
#include "world/cInstanceNode.h"
#include "world/cOverlapList.h"

namespace {

tLightRecord Light(const tBoundBox& box, tResourceID id = 0) {
    tLightRecord light;
    light.m_box = box;
    light.m_id = id;
    return light;
}

class OverlapTest : public ObjectWorldTest {
protected:
    void fileTyped(nash::Node& node, const tBoundBox& box) {
        ASSERT_TRUE(m_nash->insert(nash::kNashTyped, &node, box));
    }
    std::vector<nash::Node*> typed(const cOverlapList& list) {
        return {list.m_typed, list.m_typed + list.m_numTyped};
    }
};

// A root of level 12 at the origin (made by a large record) with a light in
// its level-11 child 0, whose loose bounds end at hi on x.
TEST_F(OverlapTest, TouchingCountsAtTheRootButNotBelowIt) {
    tLightRecord large = Light(Box(0.0f, 0.0f, 0.0f, 3000.0f, 3000.0f, 3000.0f));
    tLightRecord small = Light(Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f));
    fileTyped(large.m_node, large.m_box);
    fileTyped(small.m_node, small.m_box);
    ASSERT_EQ(m_nash->octant(0).m_key.level, 12);
    float childLo = 0.0f;
    float childHi = 0.0f;
    nash::LooseBounds(0, 11, childLo, childHi);
    float rootLo = 0.0f;
    float rootHi = 0.0f;
    nash::LooseBounds(0, 12, rootLo, rootHi);

    cOverlapList list(m_nash.get());
    // The query touches the child's loose bounds: the child is not visited.
    list.geteverything(Box(childHi, 100.0f, 100.0f, 4000.0f, 200.0f, 200.0f));
    EXPECT_EQ(typed(list), std::vector<nash::Node*>{&large.m_node});
    // Just inside: both come back, the root's records first.
    list.geteverything(Box(childHi - 1.0f, 100.0f, 100.0f, 4000.0f, 200.0f, 200.0f));
    EXPECT_EQ(typed(list), (std::vector<nash::Node*>{&large.m_node, &small.m_node}));
    // Touching the root's loose bounds from outside still visits it.
    list.geteverything(Box(rootHi, 100.0f, 100.0f, rootHi + 500.0f, 200.0f, 200.0f));
    EXPECT_EQ(typed(list), std::vector<nash::Node*>{&large.m_node});
    list.geteverything(Box(rootHi + 1.0f, 100.0f, 100.0f, rootHi + 500.0f, 200.0f, 200.0f));
    EXPECT_EQ(list.m_numTyped, 0);
}

TEST_F(OverlapTest, SubtreesWithinTheBoxAreTakenWhole) {
    tLightRecord large = Light(Box(0.0f, 0.0f, 0.0f, 3000.0f, 3000.0f, 3000.0f));
    tInstanceRecord inside;
    inside.m_flags = 0x11;
    inside.m_box = Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f);
    fileTyped(large.m_node, large.m_box);
    file(inside);
    cOverlapList list(m_nash.get());
    // Covers child 0's loose bounds but not the root's: the child is taken
    // through the inside walk, whose records are still tested by their boxes.
    list.geteverything(Box(-500.0f, -500.0f, -500.0f, 2500.0f, 2500.0f, 2500.0f));
    ASSERT_EQ(list.m_numInstances, 1);
    EXPECT_EQ(list.m_instances[0], &inside);
    list.geteverything(Box(-500.0f, -500.0f, -500.0f, 2500.0f, 2500.0f, 50.0f));
    EXPECT_EQ(list.m_numInstances, 0);
}

TEST_F(OverlapTest, CollectorsAcceptByKind) {
    const tBoundBox query = Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f);
    // Face touch on x, accepted.
    tPatchRecord touching;
    touching.m_box = Box(200.0f, 150.0f, 150.0f, 260.0f, 160.0f, 160.0f);
    tPatchRecord apart;
    apart.m_box = Box(201.0f, 150.0f, 150.0f, 260.0f, 160.0f, 160.0f);
    // A light far off its query in the same cell is returned regardless.
    tLightRecord light = Light(Box(1500.0f, 1500.0f, 1500.0f, 1600.0f, 1600.0f, 1600.0f));
    tSplineSegment near;
    near.m_box = Box(600.0f, 150.0f, 150.0f, 700.0f, 160.0f, 160.0f);  // 400 beyond
    tSplineSegment far;
    far.m_box = Box(800.0f, 150.0f, 150.0f, 900.0f, 160.0f, 160.0f);  // 600 beyond
    ASSERT_TRUE(m_nash->insert(nash::kNashPatch, &touching.m_node, touching.m_box));
    ASSERT_TRUE(m_nash->insert(nash::kNashPatch, &apart.m_node, apart.m_box));
    fileTyped(light.m_node, light.m_box);
    fileTyped(near.m_node, near.m_box);
    fileTyped(far.m_node, far.m_box);

    cOverlapList list(m_nash.get());
    list.geteverything(query);
    ASSERT_EQ(list.m_numPatches, 1);
    EXPECT_EQ(list.m_patches[0], &touching);
    // The most recently filed first.
    EXPECT_EQ(typed(list), (std::vector<nash::Node*>{&near.m_node, &light.m_node}));
}

TEST_F(OverlapTest, InstancesUseTheirOwnBoxOrTheirNodesBox) {
    const tBoundBox query = Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f);
    const tBoundBox inQuery = Box(150.0f, 150.0f, 150.0f, 160.0f, 160.0f, 160.0f);
    const tBoundBox offQuery = Box(500.0f, 500.0f, 500.0f, 510.0f, 510.0f, 510.0f);
    enum class Node { kNone, kPlain, kBoxedIn, kBoxedOff };
    struct Case {
        const char* name;
        uint32_t flags;
        bool recordBoxIn;
        Node node;
        bool found;
    };
    const Case cases[] = {
        {"0x11 by own box", 0x11, true, Node::kBoxedOff, true},
        {"0x11 own box off, node box in", 0x11, false, Node::kBoxedIn, false},
        {"0x31 prefers own box", 0x31, false, Node::kBoxedIn, false},
        {"0x21 by the node's box", 0x21, false, Node::kBoxedIn, true},
        {"0x21 node box off", 0x21, true, Node::kBoxedOff, false},
        {"0x21 node without a box", 0x21, true, Node::kPlain, false},
        {"0x21 no node", 0x21, true, Node::kNone, false},
        {"0x10 without bit 0", 0x10, true, Node::kNone, false},
        {"0x01 alone", 0x01, true, Node::kBoxedIn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tInstanceRecord record;
        record.m_flags = c.flags;
        record.m_box = c.recordBoxIn ? inQuery : offQuery;
        cInstanceNode* node = nullptr;
        if (c.node == Node::kPlain) {
            node = new cInstanceNode(2, kObjNodeWorldAnimated, &record);
        } else if (c.node != Node::kNone) {
            node = new BoxedNode<cInstanceNode>(2, &record,
                                                c.node == Node::kBoxedIn ? inQuery : offQuery);
        }
        // Filed by a box in the query's cell, whichever box the test uses.
        ASSERT_TRUE(m_nash->insert(nash::kNashInstance, &record.m_node, inQuery));
        cOverlapList list(m_nash.get());
        list.geteverything(query);
        EXPECT_EQ(list.m_numInstances, c.found ? 1 : 0);
        m_nash->remnode(nash::kNashInstance, &record.m_node, inQuery);
        delete node;
    }
}

TEST_F(OverlapTest, UnfilledListsKeepMinusOneThroughPurges) {
    tLightRecord light = Light(Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f), 0x30001);
    tLightRecord other = Light(Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f), 0x40001);
    tNashHullRecord hull;
    hull.m_box = Box(0.0f, 0.0f, 0.0f, 1000.0f, 1000.0f, 1000.0f);
    fileTyped(light.m_node, light.m_box);
    fileTyped(other.m_node, other.m_box);
    ASSERT_TRUE(m_nash->insert(nash::kNashHull, &hull.m_node, hull.m_box));
    const tBoundBox query = Box(0.0f, 0.0f, 0.0f, 300.0f, 300.0f, 300.0f);

    cOverlapList list(m_nash.get());
    EXPECT_EQ(list.m_numInstances, 0);
    list.geteverything(query);
    EXPECT_EQ(list.m_numHulls, -1);
    EXPECT_EQ(list.m_numTyped, 2);
    list.purgehull(3);
    EXPECT_EQ(typed(list), std::vector<nash::Node*>{&other.m_node});
    list.purgetype(kSpaceLight);
    EXPECT_EQ(list.m_numTyped, 0);
    EXPECT_EQ(list.m_numHulls, -1);

    m_nash->remnode(nash::kNashTyped, &other.m_node, other.m_box);
    list.gethulls(query);
    EXPECT_EQ(list.m_removeStamp, m_nash->removeCount());
    ASSERT_EQ(list.m_numHulls, 1);
    EXPECT_EQ(list.m_hulls[0], &hull);
    list.purgehull(3);
    list.purgetype(kSpaceLight);
    EXPECT_EQ(list.m_numInstances, -1);
    EXPECT_EQ(list.m_numPatches, -1);
    EXPECT_EQ(list.m_numTyped, -1);
    EXPECT_EQ(list.m_numHulls, 1);
}

TEST_F(OverlapTest, AnEmptyHashFillsZeroCounts) {
    cOverlapList list(m_nash.get());
    list.gethulls(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list.m_numHulls, 0);
    list.geteverything(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(list.m_numInstances, 0);
    EXPECT_EQ(list.m_numPatches, 0);
    EXPECT_EQ(list.m_numTyped, 0);
}

TEST_F(OverlapTest, AFullListStopsAtItsCapacity) {
    std::vector<tInstanceRecord> records(200);
    for (tInstanceRecord& record : records) {
        record.m_flags = 0x11;
        record.m_box = Box(100.0f, 100.0f, 100.0f, 200.0f, 200.0f, 200.0f);
        file(record);
    }
    cOverlapList list(m_nash.get());
    list.geteverything(Box(0.0f, 0.0f, 0.0f, 300.0f, 300.0f, 300.0f));
    ASSERT_EQ(list.m_numInstances, cOverlapList::kMaxInstances);
    // List order: the most recently filed first.
    for (int32_t index = 0; index < cOverlapList::kMaxInstances; ++index) {
        EXPECT_EQ(list.m_instances[index], &records[199 - static_cast<size_t>(index)]);
    }
}

}  // namespace
