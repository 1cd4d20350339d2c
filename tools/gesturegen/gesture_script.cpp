/*
 * Writes each sample as a remote pose (values 0-2) and a nunchuk pose (values 3-5) at the same
 * time, then steps one sample on.
 */
#include "gesture_script.h"

namespace gesturegen {

void AddToScript(inputgen::ScriptWriter& script, OSTime at, int32_t channel,
                 const std::vector<Sample>& samples) {
    OSTime time = at;
    for (const Sample& s : samples) {
        script.HoldPose(time, channel, KPADVec3{s.values[0], s.values[1], s.values[2]});
        script.HoldNunchukPose(time, channel, KPADVec3{s.values[3], s.values[4], s.values[5]});
        time += inputgen::Samples(1);
    }
}

}  // namespace gesturegen
