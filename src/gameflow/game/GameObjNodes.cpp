/*
 * Passes a bucket node's update and render on to the scene effects or the statistics manager that
 * the node owns, so deleting the node ends its manager too.
 */
#include "gameflow/game/GameObjNodes.h"

#include "core/shell/stats_man.h"
#include "effects/cVisualEffectsMan.h"

// A null manager is accepted; update and render then do nothing.
cVisualEffectsObjNode::cVisualEffectsObjNode(cVisualEffectsMan* manager)
    : cObjNode(kBucket), m_manager(manager) {}

cVisualEffectsObjNode::~cVisualEffectsObjNode() {
    delete m_manager;
    m_manager = nullptr;
}

void cVisualEffectsObjNode::update() {
    if (m_manager != nullptr) {
        m_manager->update();
    }
}

void cVisualEffectsObjNode::render() {
    if (m_manager != nullptr) {
        m_manager->render();
    }
}

// Makes its own manager, where the effects node is handed one.
cKVTStatsObjNode::cKVTStatsObjNode() : cObjNode(kBucket), m_stats(cKVTStatsMan::construct()) {}

cKVTStatsObjNode::~cKVTStatsObjNode() {
    delete m_stats;
    m_stats = nullptr;
}

void cKVTStatsObjNode::update() {
    if (m_stats != nullptr) {
        m_stats->update();
    }
}

void cKVTStatsObjNode::render() {
    if (m_stats != nullptr) {
        m_stats->render();
    }
}
