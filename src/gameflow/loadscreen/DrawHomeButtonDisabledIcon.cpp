/*
 * Steps the home button notice through its fade in, hold and fade out, once per call, and queues
 * the icon at the resulting opacity. All state lives in the application's notice record, so
 * progress depends on the time elapsed since the phase began and not on the number of calls.
 */
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreenTransBase.h"
#include "rvl/os.h"
#include "shell/home_disabled_icon.h"

namespace {

constexpr uint32_t kFadeMilliseconds = 250;
constexpr uint32_t kHoldMilliseconds = 1000;
constexpr float kAlphaScale = 255.9f;

uint8_t FadeAlpha(uint32_t milliseconds) {
    // Halfway, 125 ms gives 127.95, cut to 127. At 250 ms the value is 255.9, which the return
    // below caps at 255.
    const float value =
        kAlphaScale * static_cast<float>(milliseconds) / static_cast<float>(kFadeMilliseconds);
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

void DrawHomeButtonDisabledIcon() {
    if (KVTApp == nullptr) {
        return;
    }
    tHomeUnavailableNotice& notice = KVTApp->getHomeNotice();
    const uint32_t now = OSGetTick();
    // Unsigned arithmetic keeps the difference right across a wrap of the
    // tick counter.
    const uint32_t elapsed = (now - notice.phaseStartTick) / (OS_BUS_CLOCK / 4000);
    switch (notice.phase) {
        case 0:
            notice.alpha = FadeAlpha(elapsed);
            if (elapsed >= kFadeMilliseconds) {
                // The next phase is timed from now, so a late call does not shorten it.
                notice.phaseStartTick = now;
                notice.phase = 1;
                notice.alpha = 255;
            }
            break;
        case 1:
            if (elapsed >= kHoldMilliseconds) {
                notice.phaseStartTick = now;
                notice.phase = 2;
            }
            break;
        default:
            // The fade in run backwards: 100 ms in, FadeAlpha(150) gives 153. The test also keeps
            // the unsigned subtraction from wrapping below zero.
            notice.alpha =
                elapsed >= kFadeMilliseconds ? 0 : FadeAlpha(kFadeMilliseconds - elapsed);
            if (elapsed >= kFadeMilliseconds) {
                notice.alpha = 0;
                notice.active = false;
            }
            break;
    }
    // Half a step more, so that the helper's truncation gives back the byte.
    QueueHomeButtonDisabledIcon((static_cast<float>(notice.alpha) + 0.5f) / 255.0f);
}
