#pragma once

// One remote's rumble record: two strengths that the platform's rumble
// update takes as they are. The host remotes have no motor to drive, so the
// update does nothing, whoever calls it.

class cPadDevice;

struct cGoodVibration {
    float strength = 0.0f;
    float level = 0.0f;
    void update(int /*padDevice*/, bool /*on*/) {}
    void update(cPadDevice* /*device*/, bool /*on*/) {}
};
