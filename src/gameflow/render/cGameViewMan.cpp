/*
 * Gives each view in use a camera effect and ties it to the rider playing in that viewport. The
 * constructor makes the effects, init() links them through viewportCharacter(), and the destructor
 * unlinks and deletes them. The lookup is static and keeps its result in
 * cPopulationMan::m_peepViewPorts, so that cache is shared outside this object. init() has to
 * follow the assignment of peeps to viewports, or it links null.
 */
#include "gameflow/render/cGameViewMan.h"

#include "characters/rider/BaseBrain.h"
#include "characters/rider/PopulationMan.h"
#include "effects/cLensFxMan.h"

namespace {

constexpr float kDefaultWidth = 640.0f;
constexpr float kDefaultHeight = 480.0f;

cRider* RiderOf(const Population::cPeep* peep) {
    const cBaseBrain* brain = peep != nullptr ? peep->getBrain() : nullptr;
    return brain != nullptr ? brain->getRider() : nullptr;
}

}  // namespace

// A count of 0 becomes 1 and a count of 5 becomes 2, which keeps the loops over m_viewCount inside
// the arrays.
cGameViewMan::cGameViewMan(uint32_t viewCount)
    : m_viewCount(viewCount == 0 ? 1 : (viewCount > kMaxViews ? kMaxViews : viewCount)) {
    float width = kDefaultWidth;
    float height = kDefaultHeight;
    if (TheGraphicsMan != nullptr) {
        width = static_cast<float>(TheGraphicsMan->GetScreenWidth());
        height = static_cast<float>(TheGraphicsMan->GetScreenHeight());
    }
    m_viewports[0] = tRect{0.0f, 0.0f, width / static_cast<float>(m_viewCount), height};
    for (uint32_t view = 0; view < m_viewCount; ++view) {
        m_camEffects[view] = new cCamPhysFX();
    }
}

cGameViewMan::~cGameViewMan() {
    for (uint32_t view = 0; view < kMaxViews; ++view) {
        if (m_camEffects[view] != nullptr) {
            m_camEffects[view]->linkToRider(nullptr);
            delete m_camEffects[view];
            m_camEffects[view] = nullptr;
        }
    }
    m_viewCount = 0;
}

cRider* cGameViewMan::viewportCharacter(uint32_t view) {
    using Population::cPopulationMan;
    if (view >= kMaxViews) {
        return nullptr;
    }
    // A reference to the population's own slot, so the assignment in the search below refreshes it
    // for the next call.
    Population::cPeep*& cached = cPopulationMan::m_peepViewPorts[view];
    if (cached != nullptr && cached->getViewIndex() == static_cast<int32_t>(view)) {
        return RiderOf(cached);
    }
    // No count bounds this search: the first null from getActivePeep() ends it.
    for (uint32_t i = 0;; ++i) {
        Population::cPeep* peep = cPopulationMan::getActivePeep(i);
        if (peep == nullptr) {
            return nullptr;
        }
        if (peep->getViewIndex() == static_cast<int32_t>(view)) {
            cached = peep;
            return RiderOf(peep);
        }
    }
}

void cGameViewMan::init() {
    for (uint32_t view = 0; view < m_viewCount; ++view) {
        if (m_camEffects[view] != nullptr) {
            m_camEffects[view]->linkToRider(viewportCharacter(view));
        }
    }
}

void cGameViewMan::registerCamera(QoxCamera* camera) {
    m_cameras[0] = camera;
}

void cGameViewMan::resetAll() {
    for (uint32_t view = 0; view < m_viewCount; ++view) {
        if (m_camEffects[view] != nullptr) {
            m_camEffects[view]->reset();
        }
    }
}
