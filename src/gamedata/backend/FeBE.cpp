#include "gamedata/backend/FeBE.h"

#include "gamedata/backend/OptionsBE.h"

cFeBE::tFeData cFeBE::Data{};

void cFeBE::init() {
    Data.demo = false;
    Data.secondFlag = false;
    Data.thirdFlag = false;
    for (auto& user : Data.users) {
        user = nullptr;
    }
    Data.afterUsers = false;
    Data.demoStates[0] = 0;
    Data.lastDemo = -1;

    VexConvert::Init_tMainFlow(Data.mainFlow);
    Data.mainFlow.slotId = -1;
    VexConvert::Init_tChoreographyFlow(Data.choreographyFlow);
    Data.choreographyFlow.slotId[0] = -1;
    Data.choreographyFlow.slotId[1] = -1;
    VexConvert::Init_tAcademyFlow(Data.academyFlow);
    Data.academyFlow.slotId = -1;
    VexConvert::Init_tPrepareFlow(Data.prepareFlow);
    Data.prepareFlow.slotId = -1;
    VexConvert::Init_tTrialFlow(Data.trialFlow);
    Data.trialFlow.slotId = -1;
    VexConvert::Init_tAuditionFlow(Data.auditionFlow);
    Data.auditionFlow.slotId = -1;
    Data.currentFlow = kFEFlowNone;
}

void cFeBE::purge() {
    for (int slot = 0; slot < kUserSlotCount; ++slot) {
        purgeUser(slot);
    }
}

void cFeBE::purgeUser(int slot) {
    if (slot < 0 || slot >= kUserSlotCount) {
        return;
    }
    delete Data.users[slot];
    Data.users[slot] = nullptr;
}

void cFeBE::initNewOptions() {
    cOptionsBE::resetToDefault(false);
}
