#include "core/system/system_thread.h"

#include "core/system/mem_util.h"
#include "core/system/system_timer.h"
#include "host/machine.h"

namespace {

// The main thread belongs to the running machine.
struct tMainThread {
    OSThread* g_thMain = nullptr;
};

void SignalAlarmHandler(OSAlarm* alarm, OSContext*) {
    SIGNAL_set(static_cast<SIGNAL*>(OSGetAlarmUserData(alarm)));
}

}  // namespace

void THREAD_init() {
    host::State<tMainThread>().g_thMain = OSGetCurrentThread();
}

OSThread* THREAD_getmain() {
    return host::State<tMainThread>().g_thMain;
}

bool THREAD_iscurrent(const THREAD* thread) {
    if (thread == THREAD_CURRENT) {
        return true;
    }
    if (thread == nullptr) {
        thread = THREAD_getmain();
    }
    return thread != nullptr && OSGetCurrentThread() == thread;
}

void THREAD_yield64(int64_t ticks) {
    if (ticks <= 0) {
        OSYieldThread();
        return;
    }
    SIGNAL signal;
    OSAlarm alarm;
    SIGNAL_create(&signal);
    OSCreateAlarm(&alarm);
    OSSetAlarmUserData(&alarm, &signal);
    OSSetAlarm(&alarm, ticks, SignalAlarmHandler);
    SIGNAL_wait(&signal);
    OSCancelAlarm(&alarm);
    SIGNAL_destroy(&signal);
}

void THREAD_yield(int32_t milliseconds) {
    THREAD_yield64(static_cast<int64_t>(milliseconds) * (OS_TIMER_CLOCK / 1000));
}

void THREAD_yieldticks(int32_t timerTicks) {
    const int32_t frequency = TIMER_getfrequency();
    if (frequency <= 0) {
        // Without a running timer there is no tick length; yield only.
        THREAD_yield64(0);
        return;
    }
    THREAD_yield64(static_cast<int64_t>(timerTicks) * OS_TIMER_CLOCK / frequency);
}

int SIGNAL_create(SIGNAL* signal) {
    OSInitMessageQueue(&signal->queue, &signal->slot, 1);
    return 1;
}

void SIGNAL_set(SIGNAL* signal) {
    OSSendMessage(&signal->queue, nullptr, OS_MESSAGE_NOBLOCK);
}

void SIGNAL_wait(SIGNAL* signal) {
    OSMessage message = nullptr;
    OSReceiveMessage(&signal->queue, &message, OS_MESSAGE_BLOCK);
}

void SIGNAL_destroy(SIGNAL* signal) {
    MEM_fill(signal, 0xDEADBEEF, static_cast<int32_t>(sizeof(SIGNAL)));
}
