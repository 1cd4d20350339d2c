#pragma once

// The front end's flow state: which menu flow is active, the records that
// remember the player's choices in each flow, the demo states and 20 slots
// for objects the front end may park here.

#include <cstdint>

#include "gamedata/backend/BETypes.h"
#include "gamedata/backend/FeRecords.h"

// An object the front end parks in a user slot; destroyed with the slot.
class cFeUserObject {
public:
    virtual ~cFeUserObject() = default;
};

class cFeBE {
public:
    static constexpr int kUserSlotCount = 20;
    static constexpr int kDemoStateCount = 15;
    static constexpr int kRememberedProfileCount = 4;

    struct tFeData {
        bool demo;
        bool secondFlag;  // read by the game loader and the sabotage manager
        bool thirdFlag;
        cFeUserObject* users[kUserSlotCount];
        bool afterUsers;
        int32_t demoStates[kDemoStateCount];
        int32_t lastDemo;
        tMainFlow mainFlow;
        tChoreographyFlow choreographyFlow;
        tAcademyFlow academyFlow;
        tPrepareFlow prepareFlow;
        tTrialFlow trialFlow;
        tAuditionFlow auditionFlow;
        eFEFlow currentFlow;
        // Profile slots the character screens keep between visits.
        int32_t rememberedProfiles[kRememberedProfileCount];
    };

    static tFeData Data;

    static void init();
    static void purge();
    static void purgeUser(int slot);
    // The options menu's reset: the defaults, with the last applied options kept.
    static void initNewOptions();
};
