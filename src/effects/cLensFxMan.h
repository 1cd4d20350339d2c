#pragma once

// Lens effects of light halos: the halo records that carry a lens link are
// kept in a doubly linked list through heap nodes hung on the records, and
// lens drawing is bracketed by a draw state of the manager's own. The game
// makes no manager and no link yet (halos are drawn by the dancer halo and
// the world); the list operations serve a caller that does.
//
// The camera-physics hooks sit beside it: the game's view manager links
// each view's hook to the character of its viewport and resets them; they
// have nothing to do.

#include "world/world_records.h"

class cRider;

// A halo record's lens link: its neighbours in the manager's list.
struct tLensFxNode {
    tHaloRecord* previous = nullptr;
    tHaloRecord* next = nullptr;
};

class cLensFxMan {
public:
    static bool mbDrawSun;

    cLensFxMan() = default;
    virtual ~cLensFxMan();
    cLensFxMan(const cLensFxMan&) = delete;
    cLensFxMan& operator=(const cLensFxMan&) = delete;

    virtual void beginDrawFrame();
    virtual void endDrawFrame();

    // Unlinks the record and frees its link; the record itself stays.
    void DeleteHaloRecord(tHaloRecord* record);
    void DeleteAllHaloRecords();

    tHaloRecord* m_first = nullptr;
};

class cCamPhysFX {
public:
    void linkToRider(cRider* /*rider*/) {}
    void reset() {}
};
