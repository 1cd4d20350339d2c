#include "gameflow/game/cRezivIdudeMgr.h"

#include "gameflow/game/game_population.h"

namespace {

constexpr int32_t kControlStateReset = 1;

}  // namespace

void cRezivIdudeMgr::Setup() {
    iGamePopulation& population = GamePopulation();
    const int32_t count = population.NumPartyFreaks();
    for (int i = 0; i < kMaxFreaks; ++i) {
        m_riders[i] = i < count ? population.PartyFreak(i) : nullptr;
        m_active[i] = false;
    }
    for (int i = 0; i < kMaxFreaks; ++i) {
        if (m_riders[i] != nullptr) {
            takeOut(i);
        }
    }
}

void cRezivIdudeMgr::takeOut(int slot) {
    iGamePopulation& population = GamePopulation();
    m_active[slot] = false;
    population.RemovePeep(m_riders[slot], true);
    population.SetInPopulation(m_riders[slot], false);
}

cRider* cRezivIdudeMgr::AddRezivIdude() {
    iGamePopulation& population = GamePopulation();
    for (int i = 0; i < kMaxFreaks; ++i) {
        if (m_active[i] || m_riders[i] == nullptr) {
            continue;
        }
        m_active[i] = true;
        population.SetPeepIndex(m_riders[i], population.AddPeep(m_riders[i]));
        population.SetInPopulation(m_riders[i], true);
        population.SetControlState(m_riders[i], kControlStateReset);
        return m_riders[i];
    }
    return nullptr;
}

void cRezivIdudeMgr::RemoveRezivIdude(cRider* rider) {
    for (int i = 0; i < kMaxFreaks; ++i) {
        if (rider != nullptr && m_riders[i] == rider) {
            takeOut(i);
            return;
        }
    }
}

void cRezivIdudeMgr::RemoveAll() {
    for (int i = 0; i < kMaxFreaks; ++i) {
        if (m_active[i]) {
            takeOut(i);
        }
    }
}

int cRezivIdudeMgr::GetNumActiveRezivIdudes() const {
    int count = 0;
    for (bool active : m_active) {
        count += active ? 1 : 0;
    }
    return count;
}
