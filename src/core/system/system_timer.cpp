#include "core/system/system_timer.h"

#include <memory>
#include <vector>

#include "core/system/system_services.h"
#include "host/machine.h"
#include "rvl/os.h"

namespace {

enum : uintptr_t {
    kMessageTick = 0,
    kMessageStop = 2,
};

constexpr uint32_t kTimerStackSize = 4096;
constexpr int32_t kTimerThreadPriority = 4;
constexpr int32_t kTimerQueueSlots = 32;

// The console keeps these as statics; here they belong to the running machine,
// so every boot starts with a stopped timer.
struct tSystemTimer {
    int32_t TIMERhz = 0;
    bool bIsTimerInited = false;
    OSAlarm Alarm{};
    // Counted in unsigned arithmetic so that a wrap after years of ticks stays
    // defined; read back as the signed counters the callers expect.
    uint32_t ticks = 0;
    uint32_t libticks = 0;
    OSMessageQueue TimerThreadMsgQ{};
    OSMessage messages[kTimerQueueSlots] = {};
    int32_t TimesInited = 0;
    // One thread record per start: the host scheduler does not take a record
    // of an ended thread for a new one.
    std::vector<std::unique_ptr<OSThread>> threads;
    uint8_t stack[kTimerStackSize] = {};
};

tSystemTimer& Timer() {
    return host::State<tSystemTimer>();
}

void* TimerThreadFunc(void*) {
    tSystemTimer& timer = Timer();
    for (;;) {
        OSMessage message = nullptr;
        OSReceiveMessage(&timer.TimerThreadMsgQ, &message, OS_MESSAGE_BLOCK);
        const auto value = reinterpret_cast<uintptr_t>(message);
        if (value == kMessageStop) {
            return nullptr;
        }
        if (value == kMessageTick) {
            timer.ticks += 1;
            timer.libticks += 1;
        }
    }
}

void AlarmHandler(OSAlarm*, OSContext*) {
    // A full queue drops the tick: the timer thread is behind anyway.
    OSSendMessage(&Timer().TimerThreadMsgQ, reinterpret_cast<OSMessage>(kMessageTick),
                  OS_MESSAGE_NOBLOCK);
}

void ttInit() {
    tSystemTimer& timer = Timer();
    if (timer.TimesInited == 0) {
        OSThread* thread = timer.threads.emplace_back(std::make_unique<OSThread>()).get();
        OSCreateThread(thread, TimerThreadFunc, nullptr, timer.stack + kTimerStackSize,
                       kTimerStackSize, kTimerThreadPriority, OS_THREAD_ATTR_DETACH);
        host::SetThreadName(thread, "system timer");
        OSInitMessageQueue(&timer.TimerThreadMsgQ, timer.messages, kTimerQueueSlots);
        OSResumeThread(thread);
    }
    timer.TimesInited += 1;
}

void ttKill() {
    tSystemTimer& timer = Timer();
    timer.TimesInited -= 1;
    if (timer.TimesInited == 0) {
        OSSendMessage(&timer.TimerThreadMsgQ, reinterpret_cast<OSMessage>(kMessageStop),
                      OS_MESSAGE_NOBLOCK);
    }
}

}  // namespace

int32_t TIMER_init(int32_t rate) {
    tSystemTimer& timer = Timer();
    if (timer.bIsTimerInited) {
        return timer.TIMERhz;
    }
    if (rate == 0) {
        rate = 100;
    }
    timer.TIMERhz = rate;
    const OSTime start = OSGetTime();
    // The period is computed in single precision, as the console does.
    const float periodTicks =
        static_cast<float>(OS_TIMER_CLOCK) * (1.0f / static_cast<float>(rate));
    const OSTime period = periodTicks >= 1.0f ? static_cast<OSTime>(periodTicks) : 1;
    ttInit();
    OSCreateAlarm(&timer.Alarm);
    OSSetPeriodicAlarm(&timer.Alarm, start, period, AlarmHandler);
    timer.bIsTimerInited = true;
    SYSTEM_addexit(TIMER_restore);
    return timer.TIMERhz;
}

void TIMER_restore() {
    tSystemTimer& timer = Timer();
    if (!timer.bIsTimerInited) {
        return;
    }
    timer.bIsTimerInited = false;
    OSCancelAlarm(&timer.Alarm);
    ttKill();
}

int32_t TIMER_gettick() {
    return static_cast<int32_t>(Timer().ticks);
}

int32_t TIMER_getfrequency() {
    return Timer().TIMERhz;
}

int32_t TIMER_getlibtick() {
    return static_cast<int32_t>(Timer().libticks);
}
