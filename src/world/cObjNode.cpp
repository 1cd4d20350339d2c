/*
 * Links a node into its bucket on construction, unlinks it on destruction, and supplies virtual
 * defaults that do nothing or answer false.
 */
#include "world/cObjNode.h"

#include "world/cBucketMan.h"

cObjNode::cObjNode(int bucket) {
    gBucketMan.add(this, bucket);
}

cObjNode::~cObjNode() {
    gBucketMan.remove(this);
}

void cObjNode::renderModel(const t4Matrix*, int) {}

bool cObjNode::compare(cObjNode*) const {
    return false;
}

bool cObjNode::equal(cObjNode*) const {
    return false;
}

bool cObjNode::isType(int) const {
    return false;
}

void cObjNode::writeToReplayFrame(cVkReplayFrame*) {}

void cObjNode::readFromReplayFrame(cVkReplayFrame*) {}
