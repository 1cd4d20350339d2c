// The service passes: the service thread's task pass (' ') runs the event
// queues and steps stream tracks; the audio timer's pass ('B') steps bank
// tracks. Both advance fades and timed pauses.

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"

using namespace Mndr;

namespace {

// A pass repeats the queue run until nothing more completes; events that
// keep queueing each other would never let it end, so a pass stops after
// this many runs and the rest waits for the next pass.
constexpr int kMostQueueRunsPerPass = 256;

bool IsActive(const MNDRTRACK* track) {
    return track->currentNode >= 0 && track->sectionNode >= 0;
}

void ForEachImplementation(void (IMndrTrack::*operation)()) {
    for (MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        for (MNDRTRACK* track : project->tracks) {
            if (track != nullptr && track->implementation != nullptr) {
                (track->implementation->*operation)();
            }
        }
    }
}

void ServeProject(char kind) {
    const bool taskPass = kind != 'B';
    const uint32_t period = taskPass ? mdstate->taskPeriod : mdstate->timerPeriod;
    if (taskPass) {
        MNDRI_serviceeventqueue();
    }
    for (int k = 0; k < kTrackSlots; ++k) {
        MNDRTRACK* track = mdstate->tracks[k];
        if (track == nullptr || track->implementation == nullptr) {
            continue;
        }
        if (IsActive(track)) {
            MNDRI_setfadevolume(track);
            MNDRI_setfadesfxlevel(track);
            MNDRI_setfadedrylevel(track);
            MNDRI_setfadepitchmult(track);
            MNDRI_setfadetimestretch(track);
        }
        const uint32_t soon = milliseconds + period / 2;
        if (track->pauseTime != 0 && track->pauseTime <= soon) {
            track->implementation->Pause(1);
            track->paused = 1;
            track->pauseTime = 0;
        }
        if (track->resumeTime != 0 && track->resumeTime <= soon) {
            track->implementation->Pause(0);
            track->paused = 0;
            track->resumeTime = 0;
        }
        if (taskPass && track->loadingBank >= 0) {
            MNDRI_subbankready(track, track->loadingBank);
        }
        const bool bankPass = !taskPass;
        if ((track->bank != 0) != bankPass || !IsActive(track) || track->paused) {
            continue;
        }
        if (track->loadingBank >= 0 || track->implementation->ReadyForNewRequest() == 0) {
            continue;
        }
        if (track->stepTime != 0) {
            if (track->stepTime <= milliseconds) {
                MNDRI_seeknextnode(k);
            }
        } else if (MNDRI_timeremaining(track) < static_cast<int>(track->leadTime)) {
            MNDRI_seeknextnode(k);
        }
    }
    if (taskPass) {
        for (int run = 0; run < kMostQueueRunsPerPass && MNDRI_serviceeventqueue() > 0; ++run) {
        }
    }
}

void ServiceEntry(char kind) {
    if (paused || !MNDRI_lock(kLockTryOnce)) {
        return;
    }
    MNDRI_service(kind);
    MNDRI_unlock();
}

}  // namespace

void MNDRI_service(char kind) {
    bankservice = kind;
    milliseconds = MNDR_milliseconds();
    ForEachImplementation(&IMndrTrack::CheckStatus);
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        if (MNDRI_switchproject(slot, 0xFFFFFFFFu) != 0) {
            MNDRI_getmastertrack();
            ServeProject(kind);
        }
    }
    ForEachImplementation(&IMndrTrack::UpdateStatus);
}

void MNDRI_servicetask() {
    ServiceEntry(' ');
}

void MNDRI_servicetimer() {
    ServiceEntry('B');
}
