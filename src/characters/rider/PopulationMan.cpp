#include "characters/rider/PopulationMan.h"

#include <algorithm>
#include <utility>

#include "characters/rider/Rider.h"
#include "characters/rider/rider_render.h"
#include "effects/cRenderStateMan.h"
#include "render/painter/cWorldPainterManRender.h"
#include "world/cBucketMan.h"
#include "world/cObjectInterface.h"

namespace Population {

bool cPopulationMan::m_initialized = false;
cPopulationMan* cPopulationMan::m_populationMan = nullptr;
int32_t cPopulationMan::m_maxPeeps = 0;
int32_t cPopulationMan::m_numActivePeeps = 0;
std::unique_ptr<cPeep*[]> cPopulationMan::m_peeps;
int32_t cPopulationMan::m_numFocusPoints = 0;
std::unique_ptr<t4Vector[]> cPopulationMan::m_focusPoints;
cPeep* cPopulationMan::m_peepViewPorts[2] = {};
tPeepList cPopulationMan::m_humans;
tPeepList cPopulationMan::m_computers;
tPeepList cPopulationMan::m_rezividudes;
tPeepList cPopulationMan::m_LODOrderedRiders;

namespace {

// The world's focus manager reads the AI tick as a signed word; it sees
// this copy, refreshed whenever the tick changes.
int32_t gWorldAITick = 0;

void PublishAITick() {
    gWorldAITick = static_cast<int32_t>(cTimerMan::m_AITick & 0x7FFFFFFFu);
    ObjectServices().m_aiTick = &gWorldAITick;
}

// The painter's debug view draws at the first human dancer's height.
bool FirstHumanHeight(float& z) {
    const cPeep* peep = cPopulationMan::getPeepByType<eHuman>(0);
    if (peep == nullptr) {
        return false;
    }
    z = peep->getPosition().z;
    return true;
}

void ResetList(tPeepList& list, int32_t capacity) {
    list.count = 0;
    list.capacity = capacity;
    list.entries =
        capacity > 0 ? std::make_unique<cPeep*[]>(static_cast<size_t>(capacity)) : nullptr;
}

}  // namespace

bool tPeepList::contains(const cPeep* peep) const {
    for (int32_t i = 0; i < count; ++i) {
        if (entries[static_cast<size_t>(i)] == peep) {
            return true;
        }
    }
    return false;
}

bool tPeepList::append(cPeep* peep) {
    if (count >= capacity || contains(peep)) {
        return false;
    }
    entries[static_cast<size_t>(count++)] = peep;
    return true;
}

bool tPeepList::removeUnordered(const cPeep* peep) {
    for (int32_t i = 0; i < count; ++i) {
        if (entries[static_cast<size_t>(i)] == peep) {
            entries[static_cast<size_t>(i)] = entries[static_cast<size_t>(count - 1)];
            --count;
            return true;
        }
    }
    return false;
}

bool tPeepList::removeOrdered(const cPeep* peep) {
    for (int32_t i = 0; i < count; ++i) {
        if (entries[static_cast<size_t>(i)] == peep) {
            for (int32_t j = i; j + 1 < count; ++j) {
                entries[static_cast<size_t>(j)] = entries[static_cast<size_t>(j + 1)];
            }
            --count;
            return true;
        }
    }
    return false;
}

cPopulationMan::cPopulationMan() {
    // The node joins update bucket 6 once the bucket manager has its
    // buckets (the tools run the population without a world).
    if (gBucketMan.m_numBuckets > kBucket) {
        gBucketMan.add(this, kBucket);
    }
}

cPopulationMan* cPopulationMan::create() {
    m_initialized = false;
    delete m_populationMan;
    m_populationMan = new cPopulationMan;
    SetWorldPainterDancerHeightSource(&FirstHumanHeight);
    return m_populationMan;
}

cPopulationMan::~cPopulationMan() {
    purge();
    if (m_populationMan == this) {
        m_populationMan = nullptr;
        SetWorldPainterDancerHeightSource(nullptr);
    }
}

void cPopulationMan::init(int32_t maxPeeps, uint32_t numFocusPoints) {
    const int32_t n = std::clamp(maxPeeps, 0, kMaxPeeps);
    for (tPeepList* list : {&m_humans, &m_computers, &m_rezividudes, &m_LODOrderedRiders}) {
        ResetList(*list, n);
    }
    m_numActivePeeps = 0;
    // At least one focus point: the distances are measured from point 0.
    const uint32_t points = std::max(numFocusPoints, 1u);
    m_numFocusPoints = static_cast<int32_t>(std::min(points, 16u));
    m_maxPeeps = n;
    RiderModelSource().init(n, false);
    m_peeps = std::make_unique<cPeep*[]>(static_cast<size_t>(std::max(n, 1)));
    m_focusPoints = std::make_unique<t4Vector[]>(static_cast<size_t>(m_numFocusPoints));
    for (int32_t i = 0; i < m_numFocusPoints; ++i) {
        m_focusPoints[static_cast<size_t>(i)] = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    }
    m_peepViewPorts[0] = m_peepViewPorts[1] = nullptr;
    m_initialized = true;
    m_timerMan.init();
    m_spawnMan.init();
    m_lodMan.init();
    m_multiplayerMan.init();
    m_stageObjMan.init();
    m_charFXMan.init();
    PublishAITick();
}

tPeepList* cPopulationMan::kindList(const cPeep* peep) {
    const cBaseBrain* brain = peep->getBrain();
    if (brain == nullptr) {
        return nullptr;
    }
    switch (brain->getType()) {
        case kBrainLocalDancer:
        case kBrainSinger:
        case kBrainReplay:
            return &m_humans;
        case kBrainCPU:
        case kBrainExtra:
            return &m_computers;
        case kBrainNPC:
            return &m_rezividudes;
        case kBrainUnset:
            break;
    }
    return nullptr;
}

cRider* cPopulationMan::characterOf(const cPeep* peep) {
    const cBaseBrain* brain = peep != nullptr ? peep->getBrain() : nullptr;
    return brain != nullptr ? brain->getRider() : nullptr;
}

int32_t cPopulationMan::addPeep(cPeep* peep) {
    validate();
    if (peep == nullptr || m_peeps == nullptr) {
        return -1;
    }
    int32_t slot = -1;
    for (int32_t i = 0; i < m_maxPeeps; ++i) {
        if (m_peeps[static_cast<size_t>(i)] == peep) {
            slot = i;
            break;
        }
        if (slot < 0 && m_peeps[static_cast<size_t>(i)] == nullptr) {
            slot = i;
        }
    }
    if (slot < 0) {
        return -1;  // every slot holds another member
    }
    const bool wasActive = !peep->m_removed && m_LODOrderedRiders.contains(peep);
    m_peeps[static_cast<size_t>(slot)] = peep;
    peep->m_removed = false;
    if (tPeepList* list = kindList(peep)) {
        list->append(peep);
    }
    m_LODOrderedRiders.append(peep);
    // A member added again is not counted twice.
    if (!wasActive) {
        ++m_numActivePeeps;
    }
    validate();
    return slot;
}

void cPopulationMan::removePeep(cPeep* peep, bool keep) {
    validate();
    if (peep == nullptr || m_peeps == nullptr) {
        return;
    }
    if (!peep->m_removed) {
        if (tPeepList* list = kindList(peep)) {
            list->removeUnordered(peep);
        }
        if (m_LODOrderedRiders.removeOrdered(peep)) {
            --m_numActivePeeps;
        }
        peep->m_removed = true;
    }
    if (!keep) {
        if (m_populationMan != nullptr) {
            m_populationMan->m_spawnMan.deleteDancer(characterOf(peep));
        }
        const int32_t slot = peep->getPeepIndex();
        if (slot >= 0 && slot < m_maxPeeps && m_peeps[static_cast<size_t>(slot)] == peep) {
            m_peeps[static_cast<size_t>(slot)] = nullptr;
        }
    }
    const int32_t view = peep->getViewIndex();
    if (view >= 0 && view < 2) {
        m_peepViewPorts[view] = nullptr;
    }
    validate();
}

cPeep* cPopulationMan::getActivePeep(uint32_t index) {
    if (index >= static_cast<uint32_t>(m_LODOrderedRiders.count)) {
        return nullptr;
    }
    return m_LODOrderedRiders.entries[index];
}

void cPopulationMan::updateFocusPoints() {
    for (int32_t i = 0; i < m_numFocusPoints; ++i) {
        t4Vector position;
        if (RiderGame().viewCameraPosition(i, position)) {
            m_focusPoints[static_cast<size_t>(i)] = position;
        }
    }
}

void cPopulationMan::updateDistances() {
    if (m_focusPoints == nullptr) {
        return;
    }
    for (int32_t i = 0; i < m_LODOrderedRiders.count; ++i) {
        cPeep* peep = m_LODOrderedRiders.entries[static_cast<size_t>(i)];
        peep->setMinFocusDistance(m_focusPoints[0]);
        for (int32_t j = 1; j < m_numFocusPoints; ++j) {
            peep->updateMinFocusDistance(m_focusPoints[static_cast<size_t>(j)]);
        }
    }
}

void cPopulationMan::sortByDistance() {
    // One backward bubble pass a frame: the nearest reaches the front at
    // once, the rest settles over the next frames; equals never swap.
    cPeep** entries = m_LODOrderedRiders.entries.get();
    for (int32_t i = m_LODOrderedRiders.count - 1; i >= 1; --i) {
        if (entries[i]->m_focusDistance < entries[i - 1]->m_focusDistance) {
            std::swap(entries[i], entries[i - 1]);
        }
    }
}

void cPopulationMan::update() {
    if (!m_initialized) {
        return;
    }
    RiderModelSource().update();
    updateFocusPoints();
    updateDistances();
    sortByDistance();
    m_timerMan.update();
    m_spawnMan.update();
    m_lodMan.update();
    m_multiplayerMan.update();
    m_stageObjMan.update();

    cRider* riders[kMaxPeeps + 1] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < m_LODOrderedRiders.count && count < kMaxPeeps; ++i) {
        if (cRider* rider = characterOf(m_LODOrderedRiders.entries[static_cast<size_t>(i)])) {
            riders[count++] = rider;
        }
    }
    // Each pass runs over every character before the next begins.
    using tPass = void (cRider::*)();
    for (tPass pass : {&cRider::updateSplit2, &cRider::updateSplit5, &cRider::updateSplit6,
                       &cRider::updateSplit7, &cRider::updateSplit8, &cRider::updateSplit9}) {
        for (cRider** rider = riders; *rider != nullptr; ++rider) {
            ((*rider)->*pass)();
        }
    }
    m_charFXMan.update();
    m_timerMan.postUpdate();
    PublishAITick();
}

void cPopulationMan::render() {
    if (!m_initialized) {
        return;
    }
    RiderRenderer().ResetDrawState();
    m_timerMan.render();
    m_spawnMan.render();
    m_lodMan.render();
    m_multiplayerMan.render();
    m_stageObjMan.render();
    m_charFXMan.render();
    for (int32_t i = 0; i < m_LODOrderedRiders.count; ++i) {
        if (cRider* rider = characterOf(m_LODOrderedRiders.entries[static_cast<size_t>(i)])) {
            rider->renderBody();
        }
    }
    RiderModelSource().render();
}

void cPopulationMan::clipAndSkin() {
    for (int32_t i = 0; i < m_LODOrderedRiders.count; ++i) {
        if (cRider* rider = characterOf(m_LODOrderedRiders.entries[static_cast<size_t>(i)])) {
            rider->renderClip();
        }
    }
}

bool cPopulationMan::updateLoad() {
    int32_t resetting = 0;
    int32_t pending = 0;
    for (int32_t i = 0; i < m_LODOrderedRiders.count; ++i) {
        cRider* rider = characterOf(m_LODOrderedRiders.entries[static_cast<size_t>(i)]);
        if (rider == nullptr || rider->getControlState() != kControlReset) {
            continue;
        }
        ++resetting;
        if (cRiderControl* control = rider->getCurrentControl()) {
            control->update();
        }
        if (rider->getControlState() == kControlReset) {
            ++pending;
        }
    }
    if (resetting > 0 && pending == 0) {
        for (int32_t i = 0; i < m_LODOrderedRiders.count; ++i) {
            cPeep* peep = m_LODOrderedRiders.entries[static_cast<size_t>(i)];
            cRider* rider = characterOf(peep);
            if (rider == nullptr) {
                continue;
            }
            cRenderStateMan::update(static_cast<eRenderStateQueryId>(peep->getPeepIndex()),
                                    rider->m_position.x, rider->m_position.y, kWPFreshDistance);
            if (rider->m_viewInfo != nullptr) {
                rider->m_viewInfo->updateVisualTargetPos(rider);
            }
        }
    }
    return pending > 0;
}

void cPopulationMan::reset() {
    RiderModelSource().reset();
    m_timerMan.reset();
    // The characters queued for deletion are destroyed here: their effect
    // records stop first (the others' run on until the next set-up).
    for (int32_t i = 0; i < m_spawnMan.pendingCount(); ++i) {
        m_charFXMan.release(m_spawnMan.pending(i));
    }
    m_spawnMan.reset();
    m_lodMan.reset();
    m_multiplayerMan.reset();
    m_stageObjMan.reset();
    m_charFXMan.reset();
    for (int32_t i = 0; i < m_LODOrderedRiders.count; ++i) {
        if (cRider* rider = characterOf(m_LODOrderedRiders.entries[static_cast<size_t>(i)])) {
            rider->m_aiTickStamp = cTimerMan::m_AITick;
        }
    }
    PublishAITick();
}

void cPopulationMan::purge() {
    // The effect records go before the characters they hold.
    m_charFXMan.purge();
    m_spawnMan.purge();
    m_timerMan.purge();
    m_spawnMan.purge();
    m_lodMan.purge();
    m_multiplayerMan.purge();
    m_stageObjMan.purge();
    if (m_initialized) {
        for (tPeepList* list : {&m_humans, &m_computers, &m_rezividudes, &m_LODOrderedRiders}) {
            ResetList(*list, 0);
        }
        m_peeps.reset();
        m_focusPoints.reset();
        m_numActivePeeps = 0;
        m_maxPeeps = 0;
        m_initialized = false;
    }
    if (ObjectServices().m_aiTick == &gWorldAITick) {
        ObjectServices().m_aiTick = nullptr;
    }
}

}  // namespace Population
