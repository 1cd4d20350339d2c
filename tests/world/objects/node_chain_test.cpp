// The node chain and the update buckets: creation numbers, the flags a
// deleted node puts back, still part matrices, and walks that survive nodes
// deleting themselves or their neighbours.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "object_stand_ins.h"
#include "world/cInstanceNode.h"
#include "world/cSortObjNode.h"

namespace {

// Nodes of the plain bucket join its main list at once, at the front. In the sorted bucket they
// wait until mergeBucket places them by sort index.
constexpr int kPlainBucket = 2;
constexpr int kSortedBucket = 1;

// A node that logs its update and then runs an action.
class WalkNode : public cObjNode {
public:
    WalkNode(int id, std::vector<int>* log) : cObjNode(kPlainBucket), m_id(id), m_log(log) {}
    void update() override {
        // Logged before the action, as the action may delete this very node.
        m_log->push_back(m_id);
        if (m_action) {
            m_action();
        }
    }
    int m_id;
    std::vector<int>* m_log;
    std::function<void()> m_action;
};

// A sorted node whose index the test chooses, so that merges can meet equals.
class IndexedNode : public cSortObjNode {
public:
    IndexedNode(uint32_t index, bool* deleted = nullptr)
        : cSortObjNode(kSortedBucket, kObjNodeWorldAnimated), m_deleted(deleted) {
        // Replaces the number the base class took from the global counter. It has to be set before
        // the merge, which orders nodes by it.
        m_sortIndex = index;
    }
    ~IndexedNode() override {
        if (m_deleted != nullptr) {
            *m_deleted = true;
        }
    }
    bool* m_deleted;
};

std::vector<uint32_t> MainIndices(int bucket) {
    std::vector<uint32_t> indices;
    for (cObjNode* node = gBucketMan.first(bucket); node != nullptr;
         node = gBucketMan.next(node, bucket)) {
        indices.push_back(node->getSortIndex());
    }
    return indices;
}

class NodeChainTest : public ObjectWorldTest {};

TEST_F(NodeChainTest, SortIndicesCountFromTheCounterAndAreNeverReset) {
    const uint32_t before = cSortObjNode::ObjNodeSortIndex;
    tInstanceRecord record;
    auto* first = new cInstanceNode(kSortedBucket, kObjNodeWorldAnimated, &record);
    EXPECT_EQ(first->getSortIndex(), before);
    // A new game: buckets purged and made again; the counter goes on.
    gBucketMan.mergeBucket(kSortedBucket);
    gBucketMan.purge();
    gBucketMan.init(7);
    gBucketMan.setsortflag(kSortedBucket);
    auto* second = new cInstanceNode(kSortedBucket, kObjNodeWorldAnimated, &record);
    EXPECT_EQ(second->getSortIndex(), before + 1);
    EXPECT_TRUE(second->compare(second));
    EXPECT_TRUE(second->equal(second));
    EXPECT_TRUE(second->isType(kObjNodeWorldAnimated));
    EXPECT_FALSE(second->isType(3));
    // The node writes its record back when it goes: it goes before the
    // record does.
    delete second;
}

TEST_F(NodeChainTest, CountsFollowLiveNodesPerKind) {
    const int32_t kind = cTypeObjNode::ObjNodeCount[kObjNodeWorldAnimated];
    const int32_t total = cTypeObjNode::ObjNodeTotalCount;
    tInstanceRecord a;
    tInstanceRecord b;
    auto* one = new cInstanceNode(kPlainBucket, kObjNodeWorldAnimated, &a);
    auto* two = new cInstanceNode(kPlainBucket, kObjNodeWorldAnimated, &b);
    EXPECT_EQ(cTypeObjNode::ObjNodeCount[kObjNodeWorldAnimated], kind + 2);
    EXPECT_EQ(cTypeObjNode::ObjNodeTotalCount, total + 2);
    delete one;
    delete two;
    EXPECT_EQ(cTypeObjNode::ObjNodeCount[kObjNodeWorldAnimated], kind);
    EXPECT_EQ(cTypeObjNode::ObjNodeTotalCount, total);
}

// The live flags a deleted node leaves on its record.
TEST_F(NodeChainTest, DeletionRestoresTheInitialFlagsUnlessKept) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t expected;
    };
    // The upper 16 bits hold the initial flags and the lower 16 the live ones. For 0x0009D0FF the
    // live half 0xD0FF loses bits 0-5 and 11-15, leaving 0xC0, and the initial 0x0009 laid over
    // gives 0xC9. In the third row 0x201 first becomes 0x200, then 0x208 from the initial half,
    // and bit 0 returns as it was: 0x209.
    const Case cases[] = {
        // Bits 0-5 and 11-15 cleared, the initial half laid over the live half.
        {"restore", 0x0009'D0FFu, 0x0009'00C9u},
        // Keep bit: only 0x800 goes.
        {"keep", 0x0009'08FFu, 0x0009'00FFu},
        // 0x200 keeps bit 0 as it was (set here, though the initial half has it clear).
        {"keep bit 0", 0x0008'0201u, 0x0008'0209u},
        {"keep bit 0 clear", 0x0001'0200u, 0x0001'0200u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tInstanceRecord record;
        record.m_flags = c.flags;
        auto* node = new cInstanceNode(kPlainBucket, kObjNodeWorldAnimated, &record);
        EXPECT_EQ(ActiveNode(&record), node);
        delete node;
        EXPECT_EQ(record.m_flags, c.expected);
        EXPECT_EQ(record.m_objectNode, nullptr);
    }
}

// A second node may take over a record while the first still lives. Deleting the first must then
// leave m_objectNode alone, or the record would lose its active node; it is cleared when the node
// it names goes.
TEST_F(NodeChainTest, AnotherActiveNodeNamedByTheRecordStaysNamed) {
    tInstanceRecord record;
    auto* old = new cInstanceNode(kPlainBucket, kObjNodeWorldAnimated, &record);
    auto* claimant = new cInstanceNode(kPlainBucket, kObjNodeWorldAnimated, &record);
    delete old;
    EXPECT_EQ(ActiveNode(&record), claimant);
    delete claimant;
    EXPECT_EQ(record.m_objectNode, nullptr);
}

TEST_F(NodeChainTest, CustomInstancesGoBackToTheWorldWithFlagsUntouched) {
    tInstanceRecord record;
    // 0x2000 marks a custom instance. The ordinary clean-up would have cleared all of these low
    // bits to zero, so finding them unchanged shows that the record went to the world without it.
    record.m_flags = 0x2000u | 0x3Fu;
    delete new cInstanceNode(kPlainBucket, kObjNodeWorldAnimated, &record);
    ASSERT_EQ(m_world.m_freed.size(), 1u);
    EXPECT_EQ(m_world.m_freed[0], &record);
    EXPECT_EQ(record.m_flags, 0x2000u | 0x3Fu);
}

TEST_F(NodeChainTest, RootTransformIsTheNodesOwnRecordsWhateverIsAsked) {
    tInstanceRecord own;
    tInstanceRecord other;
    cInstanceNode node(kPlainBucket, kObjNodeWorldAnimated, &own);
    // Compared by address: the node hands out its own record's matrix and not a copy, and the
    // argument has no effect.
    EXPECT_EQ(node.getRootTransform(&other), &own.m_matrix);
    EXPECT_EQ(node.getRootTransform(), &own.m_matrix);
}

TEST_F(NodeChainTest, StillPartMatricesScaleTheLocalTranslationAndChainToTheParent) {
    tModelPart root;
    root.m_parent = -1;
    t4mat local = t4mat::Identity;
    // A quarter turn about z makes the order of multiplication visible: without a rotation both
    // orders would give the child the same offset.
    local.setRotation(t4Vector(0.0f, 0.0f, 1.0f, 0.0f), 1.5707964f);
    local.setOffset(t4Vector(10.0f, 20.0f, 30.0f, 1.0f));
    std::memcpy(root.m_matrix, local.m, sizeof(local.m));
    tModelPart child;
    child.m_parent = 0;
    t4mat childLocal = t4mat::Identity;
    childLocal.setOffset(t4Vector(1.0f, 0.0f, 0.0f, 1.0f));
    std::memcpy(child.m_matrix, childLocal.m, sizeof(childLocal.m));
    m_world.m_model.m_parts = {root, child};

    tInstanceRecord record;
    record.m_modelId = m_world.m_modelId;
    // The scale doubles the offsets and leaves the rotation alone. The root's (10, 20, 30) becomes
    // (20, 40, 60), plus 1000 on x from the root matrix; the child's (2, 0, 0) turns into (0, -2,
    // 0) in its parent's frame, which gives (1020, 38, 60).
    record.m_scale = 2.0f;
    cInstanceNode node(kPlainBucket, kObjNodeWorldAnimated, &record);
    t4Matrix rootMatrix = t4mat::Identity;
    rootMatrix.setOffset(t4Vector(1000.0f, 0.0f, 0.0f, 1.0f));
    t4Matrix out[2];
    node.makeAnimMats(&rootMatrix, out);

    // Part 0: its local (translation doubled) moved by the root.
    const t4Vector offset0 = out[0].getOffset();
    EXPECT_FLOAT_EQ(offset0.x, 1020.0f);
    EXPECT_FLOAT_EQ(offset0.y, 40.0f);
    EXPECT_FLOAT_EQ(offset0.z, 60.0f);
    // The rotation carried over: the rows are the axes turned the other way.
    EXPECT_NEAR(out[0].m[0][1], -1.0f, 1e-5f);
    // Part 1: (2, 0, 0) in part 0's frame (local first, then the parent);
    // the other order would give (1022, 40, 60).
    const t4Vector offset1 = out[1].getOffset();
    EXPECT_NEAR(offset1.x, 1020.0f, 1e-3f);
    EXPECT_NEAR(offset1.y, 38.0f, 1e-3f);
    EXPECT_NEAR(offset1.z, 60.0f, 1e-3f);
}

TEST_F(NodeChainTest, BoundBoxInfoTakesTheFarthestCorner) {
    tInstanceRecord record;
    record.m_box = Box(-1.0f, -2.0f, 0.0f, 3.0f, 2.0f, 4.0f);
    record.m_matrix = t4mat::Identity;
    cInstanceNode node(kPlainBucket, kObjNodeWorldAnimated, &record);
    tBoundBox box;
    // Starts at a value no radius can have, so a call that left it unset would fail. The farthest
    // corner takes the larger size on each axis: 3, 2 and 4, giving the root of 29, about 5.39.
    float radius = -1.0f;
    node.getBoundBoxInfo(box, radius);
    EXPECT_EQ(box.min.w, 1.0f);
    EXPECT_EQ(box.max.w, 1.0f);
    EXPECT_FLOAT_EQ(radius, std::sqrt(9.0f + 4.0f + 16.0f));
}

TEST_F(NodeChainTest, ANodeInNoListDeletesSafely) {
    std::vector<int> log;
    auto* member = new WalkNode(0, &log);
    delete new cObjNode();  // both links none: removal does nothing
    EXPECT_EQ(gBucketMan.first(kPlainBucket), member);
    EXPECT_EQ(gBucketMan.next(member, kPlainBucket), nullptr);
}

// Update walks where nodes delete themselves or their neighbours. Nodes 0-3
// are in list order.
TEST_F(NodeChainTest, UpdateWalksSurviveDeletions) {
    struct Case {
        const char* name;
        int actor;   // whose update deletes
        int victim;  // which node
        std::vector<int> visited;
        std::vector<int> left;
    };
    // Node 1 deleting node 2 is the hard case: 2 is what the walk would visit next, so the
    // deletion has to move the walk on to 3. When node 2 deletes node 3, nothing is left to move
    // on to and the walk must end.
    const Case cases[] = {
        {"no deletion", -1, -1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"self", 1, 1, {0, 1, 2, 3}, {0, 2, 3}},
        {"next member", 1, 2, {0, 1, 3}, {0, 1, 3}},
        {"second to last deletes last", 2, 3, {0, 1, 2}, {0, 1, 2}},
        {"last deletes itself", 3, 3, {0, 1, 2, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        WalkNode* nodes[4];
        for (int id = 3; id >= 0; --id) {  // each joins at the front
            nodes[id] = new WalkNode(id, &log);
        }
        if (c.actor >= 0) {
            WalkNode* victim = nodes[c.victim];
            nodes[c.actor]->m_action = [victim] { delete victim; };
        }
        gBucketMan.updateBucket(kPlainBucket);
        EXPECT_EQ(log, c.visited);
        // The bucket manager keeps the walk's next node here so that a deletion can move it on;
        // left set after the walk, it could point at a node that has since gone.
        EXPECT_EQ(gBucketMan.m_updateNext, nullptr);
        std::vector<int> left;
        for (cObjNode* node = gBucketMan.first(kPlainBucket); node != nullptr;
             node = gBucketMan.next(node, kPlainBucket)) {
            left.push_back(static_cast<WalkNode*>(node)->m_id);
        }
        EXPECT_EQ(left, c.left);
        gBucketMan.purgeBucket(kPlainBucket);
        EXPECT_EQ(gBucketMan.first(kPlainBucket), nullptr);
    }
}

// Both ends of a walk answer null, for an empty bucket and for a lone node alike, so a loop can
// stop on a null test without knowing how the list is linked.
TEST_F(NodeChainTest, WalkEndsAreNone) {
    EXPECT_EQ(gBucketMan.first(kPlainBucket), nullptr);
    EXPECT_EQ(gBucketMan.last(kPlainBucket), nullptr);
    std::vector<int> log;
    auto* only = new WalkNode(0, &log);
    EXPECT_EQ(gBucketMan.first(kPlainBucket), only);
    EXPECT_EQ(gBucketMan.next(only, kPlainBucket), nullptr);
    EXPECT_EQ(gBucketMan.prev(only, kPlainBucket), nullptr);
}

TEST_F(NodeChainTest, SortedBucketsWaitForTheMergeAndMergeDescending) {
    for (uint32_t index : {3u, 7u, 5u}) {
        new IndexedNode(index);
    }
    EXPECT_TRUE(MainIndices(kSortedBucket).empty());
    gBucketMan.mergeBucket(kSortedBucket);
    EXPECT_EQ(MainIndices(kSortedBucket), (std::vector<uint32_t>{7, 5, 3}));
    // The merge must empty the waiting list, otherwise the next one would insert the same nodes
    // again.
    EXPECT_EQ(gBucketMan.addfirst(kSortedBucket), nullptr);
    // Merging nothing changes nothing.
    gBucketMan.mergeBucket(kSortedBucket);
    EXPECT_EQ(MainIndices(kSortedBucket), (std::vector<uint32_t>{7, 5, 3}));
    // A later node joins by its index.
    new IndexedNode(4);
    gBucketMan.mergeBucket(kSortedBucket);
    EXPECT_EQ(MainIndices(kSortedBucket), (std::vector<uint32_t>{7, 5, 4, 3}));
}

TEST_F(NodeChainTest, AnEqualNewcomerReplacesTheOldNode) {
    bool oldDeleted = false;
    new IndexedNode(9);
    auto* old = new IndexedNode(5, &oldDeleted);
    new IndexedNode(2);
    gBucketMan.mergeBucket(kSortedBucket);
    auto* newcomer = new IndexedNode(5);
    // The old node with index 5 is deleted in this call and its pointer must not be followed
    // afterwards. Both nodes read as 5 in the list, so the last check compares addresses to tell
    // that the newcomer took the place between 9 and 2.
    gBucketMan.mergeBucket(kSortedBucket);
    EXPECT_TRUE(oldDeleted);
    EXPECT_EQ(MainIndices(kSortedBucket), (std::vector<uint32_t>{9, 5, 2}));
    EXPECT_EQ(gBucketMan.next(gBucketMan.first(kSortedBucket), kSortedBucket), newcomer);
    (void)old;
}

TEST_F(NodeChainTest, ANodeDeletedBeforeTheMergeLeavesNoTrace) {
    auto* gone = new IndexedNode(1);
    new IndexedNode(2);
    // The node is still in the waiting list here, not the main one. Its destructor must take it
    // out of that list too, or the merge would follow a pointer to freed memory.
    delete gone;
    gBucketMan.mergeBucket(kSortedBucket);
    EXPECT_EQ(MainIndices(kSortedBucket), (std::vector<uint32_t>{2}));
}

TEST_F(NodeChainTest, ApplyAndRenderVisitMainMembersInOrder) {
    struct Visitor : cObjNode {
        Visitor(int id, std::string* log) : cObjNode(kPlainBucket), m_id(id), m_log(log) {}
        void apply() override { *m_log += "a" + std::to_string(m_id); }
        void render() override { *m_log += "r" + std::to_string(m_id); }
        int m_id;
        std::string* m_log;
    };
    std::string log;
    // Made first but visited last, because newcomers join at the front. Each bucket call is a full
    // walk of its own, so both applies come before the first render.
    new Visitor(1, &log);
    new Visitor(0, &log);
    gBucketMan.applyBucket(kPlainBucket);
    gBucketMan.renderBucket(kPlainBucket);
    EXPECT_EQ(log, "a0a1r0r1");
}

}  // namespace
