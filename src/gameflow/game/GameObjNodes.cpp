#include "gameflow/game/GameObjNodes.h"

#include "core/shell/stats_man.h"
#include "gameflow/game/game_standins.h"

cVisualEffectsObjNode::cVisualEffectsObjNode() : cObjNode(kBucket) {
    GameStandIns().CreateVisualEffects();
}

cVisualEffectsObjNode::~cVisualEffectsObjNode() {
    GameStandIns().DestroyVisualEffects();
}

void cVisualEffectsObjNode::update() {
    GameStandIns().UpdateVisualEffects();
}

void cVisualEffectsObjNode::render() {
    GameStandIns().RenderVisualEffects();
}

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
