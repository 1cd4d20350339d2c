#include "core/system/sync_task.h"

#include "core/system/system_thread.h"
#include "core/system/system_timer.h"
#include "host/machine.h"
#include "rvl/os.h"

namespace {

struct tSyncTask {
    SYNCTASKFUNC function = nullptr;  // null: the slot is free
    void* user = nullptr;
    int32_t period = 0;
    uint32_t due = 0;
    int32_t busy = 0;
};

struct tSyncTasks {
    tSyncTask systemtasksubs[kSyncTaskSlots];
};

tSyncTasks& Tasks() {
    return host::State<tSyncTasks>();
}

uint32_t LibTicks() {
    return static_cast<uint32_t>(TIMER_getlibtick());
}

}  // namespace

bool SYNCTASK_add(SYNCTASKFUNC function, int32_t period, int32_t delay, void* user) {
    if (function == nullptr) {
        return false;
    }
    if (period == -1) {
        period = 0;
    } else if (period == 0) {
        period = 1;
    }
    tSyncTask* slots = Tasks().systemtasksubs;
    tSyncTask* slot = nullptr;
    for (int i = 0; i < kSyncTaskSlots && slot == nullptr; ++i) {
        if (slots[i].function == function) {
            slot = &slots[i];
        }
    }
    for (int i = 0; i < kSyncTaskSlots && slot == nullptr; ++i) {
        if (slots[i].function == nullptr) {
            slot = &slots[i];
        }
    }
    if (slot == nullptr) {
        OSReport("SYNCTASK_add: all %d slots are taken; task refused\n", kSyncTaskSlots);
        return false;
    }
    slot->function = function;
    slot->user = user;
    slot->period = period;
    slot->due = LibTicks() + static_cast<uint32_t>(delay);
    slot->busy = 0;
    return true;
}

void SYNCTASK_run() {
    if (!THREAD_iscurrent(nullptr)) {
        return;
    }
    tSyncTask* slots = Tasks().systemtasksubs;
    for (int i = 0; i < kSyncTaskSlots; ++i) {
        tSyncTask& task = slots[i];
        if (task.function == nullptr || task.busy) {
            continue;
        }
        // The difference keeps the comparison right across a wrap of the
        // counter.
        const int32_t late = static_cast<int32_t>(LibTicks() - task.due);
        if (late < 0) {
            continue;
        }
        task.busy = 1;
        task.function(task.user, late);
        task.due = LibTicks() + static_cast<uint32_t>(task.period);
        task.busy = 0;
    }
}
