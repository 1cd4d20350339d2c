#include "gameflow/LoadTimer.h"

#include <algorithm>
#include <cmath>

#include "core/app/app_man.h"

void cLoadTimer::update() {
    const uint32_t frame = cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0;
    updateAt(frame);
}

void cLoadTimer::updateAt(uint32_t frame) {
    updatestate();
    if (runningDuration > 0.0f) {
        updatepercent(frame);
    }
}

void cLoadTimer::updatestate() {
    const float announced = duration;
    if (runningDuration <= 0.0f) {
        if (announced > 0.0f) {
            runningDuration = announced;
            percent = 0.0f;
            milestone = 0.0f;
            base = 0.0f;
            span = 0.0f;
            rate = 0.0f;
        }
    } else if (announced < 0.0f) {
        runningDuration = 0.0f;
        base = 100.0f;
        span = 0.0f;
        percent = 100.0f;
    }
}

void cLoadTimer::updatepercent(uint32_t frame) {
    float next = target;
    target = -1.0f;
    if (next >= 0.0f) {
        next = std::min(next, 100.0f);
        const float stageSeconds = runningDuration * (next - milestone) / 100.0f;
        span = percent - next;
        milestoneFrame = frame;
        previousMilestone = milestone;
        milestone = next;
        base = next;
        if (stageSeconds > 0.0f) {
            rate = kRateScale / stageSeconds;
        } else {
            // A stage of no time (a target at or below the milestone) shows
            // its target at once; the curve would give 0 x infinity there.
            span = 0.0f;
            rate = 0.0f;
        }
    }
    const float elapsed = static_cast<float>(frame - milestoneFrame) * kStepSeconds;
    percent = base + span * std::exp(rate * elapsed);
}
