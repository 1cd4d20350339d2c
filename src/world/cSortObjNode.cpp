#include "world/cSortObjNode.h"

#include <cassert>

int32_t cTypeObjNode::ObjNodeCount[kObjNodeTypeCount] = {};
int32_t cTypeObjNode::ObjNodeTotalCount = 0;
uint32_t cSortObjNode::ObjNodeSortIndex = 0;

cTypeObjNode::cTypeObjNode(int bucket, tObjNodeType type) : cObjNode(bucket) {
    assert(type >= 0 && type < kObjNodeTypeCount);
    m_type = type;
    m_flags = 0;
    if (m_type >= 0 && m_type < kObjNodeTypeCount) {
        ++ObjNodeCount[m_type];
    }
    ++ObjNodeTotalCount;
}

cTypeObjNode::~cTypeObjNode() {
    if (m_type >= 0 && m_type < kObjNodeTypeCount) {
        --ObjNodeCount[m_type];
    }
    --ObjNodeTotalCount;
}

void cTypeObjNode::writeToReplayFrame(cVkReplayFrame* frame) {
    cObjNode::writeToReplayFrame(frame);
    const cTypeObjNodeState& state = *this;
    frame->writeBytes(&state, sizeof(state));
}

cSortObjNode::cSortObjNode(int bucket, tObjNodeType type) : cTypeObjNode(bucket, type) {
    m_sortIndex = ObjNodeSortIndex++;
}

bool cSortObjNode::compare(cObjNode* other) const {
    return other->getSortIndex() >= m_sortIndex;
}

bool cSortObjNode::equal(cObjNode* other) const {
    return other->getSortIndex() == m_sortIndex;
}

void cSortObjNode::writeToReplayFrame(cVkReplayFrame* frame) {
    cTypeObjNode::writeToReplayFrame(frame);
    const cSortObjNodeState& state = *this;
    frame->writeBytes(&state, sizeof(state));
}
