#pragma once

// Up to two extra party dancers of the population that can be taken out of
// the scene and brought back during a song. No game mode makes one yet.

#include <cstdint>

class cRider;

class cRezivIdudeMgr {
public:
    static constexpr int kMaxFreaks = 2;

    void Setup();
    cRider* AddRezivIdude();
    void RemoveRezivIdude(cRider* rider);
    void RemoveAll();
    void RemoveAllPickupFreaks() { RemoveAll(); }
    int GetNumActiveRezivIdudes() const;
    int GetRequiredNumberOfFreaks() const { return 0; }

    cRider* m_riders[kMaxFreaks] = {};
    bool m_active[kMaxFreaks] = {};

private:
    void takeOut(int slot);
};
