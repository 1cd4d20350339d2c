#include "gameflow/events/milestones.h"

#include "gameflow/game/iGameEvent.h"

namespace {

iMilestoneListener* gListener = nullptr;
cMilestones gMilestones;

const char* KindOf(const iGameEvent& event) {
    const int32_t type = static_cast<int32_t>(event.getGameType());
    if ((type & 64) != 0) {
        return "edition";
    }
    if ((type & 2) != 0) {
        return "karaoke";
    }
    if ((type & 1) != 0) {
        return "dance";
    }
    return "event";
}

}  // namespace

cMilestones& Milestones() {
    return gMilestones;
}

void SetMilestoneListener(iMilestoneListener* listener) {
    gListener = listener;
}

void cMilestones::ModuleSwitch(const char* name) {
    if (gListener != nullptr) {
        gListener->ModuleSwitch(name);
    }
}

void cMilestones::EventState(const iGameEvent& event) {
    if (gListener != nullptr) {
        gListener->EventState(KindOf(event), static_cast<int32_t>(event.getGameType()),
                              event.getState());
    }
}

void cMilestones::MusicStarted(int32_t songId) {
    if (gListener != nullptr) {
        gListener->MusicStarted(songId);
    }
}

void cMilestones::MusicEnded(int32_t songId) {
    if (gListener != nullptr) {
        gListener->MusicEnded(songId);
    }
}
