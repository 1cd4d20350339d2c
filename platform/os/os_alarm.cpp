// Alarms: one-shot and periodic timeline events whose handlers run in
// interrupt context.

#include "host/machine_internal.h"
#include "rvl/os.h"

namespace {

void Arm(OSAlarm* alarm);

void Fire(OSAlarm* alarm) {
    alarm->eventId = 0;
    if (alarm->period > 0) {
        // The next period is armed before the handler runs, so a handler may
        // cancel its own periodic alarm.
        alarm->fire += alarm->period;
        Arm(alarm);
    }
    if (alarm->handler != nullptr) {
        alarm->handler(alarm, nullptr);
    }
}

void Arm(OSAlarm* alarm) {
    alarm->eventId = host::Sched().scheduleEvent(
        alarm->fire, [alarm] { Fire(alarm); }, "alarm");
}

void Cancel(OSAlarm* alarm) {
    if (alarm->eventId != 0) {
        host::Sched().cancelEvent(alarm->eventId);
        alarm->eventId = 0;
    }
}

}  // namespace

void OSCreateAlarm(OSAlarm* alarm) {
    host::Tick();
    *alarm = OSAlarm{};
}

void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler) {
    host::Tick();
    Cancel(alarm);
    alarm->handler = handler;
    alarm->period = 0;
    alarm->start = 0;
    alarm->fire = host::Sched().now() + tick;
    Arm(alarm);
}

void OSSetAbsAlarm(OSAlarm* alarm, OSTime time, OSAlarmHandler handler) {
    host::Tick();
    Cancel(alarm);
    alarm->handler = handler;
    alarm->period = 0;
    alarm->start = 0;
    alarm->fire = time;
    Arm(alarm);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    host::Tick();
    Cancel(alarm);
    if (period <= 0) {
        host::Misuse("OSSetPeriodicAlarm with a period of %lld ticks",
                     static_cast<long long>(period));
    }
    alarm->handler = handler;
    alarm->period = period;
    alarm->start = start;
    // The first firing is the first point of start + k * period not in the past.
    const OSTime now = host::Sched().now();
    OSTime fire = start;
    if (fire < now) {
        fire += ((now - fire + period - 1) / period) * period;
    }
    alarm->fire = fire;
    Arm(alarm);
}

void OSCancelAlarm(OSAlarm* alarm) {
    host::Tick();
    Cancel(alarm);
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) {
    host::Tick();
    alarm->userData = data;
}

void* OSGetAlarmUserData(const OSAlarm* alarm) {
    host::Tick();
    return alarm->userData;
}
