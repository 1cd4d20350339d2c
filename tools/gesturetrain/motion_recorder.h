#pragma once

// encore-tool gestures record-motion: a real controller's accelerometer
// readings for some seconds, as a sensor stream file (sensor_stream.h),
// through SDL's public game-controller sensor API.

#include <string>

namespace gesturetrain {

// Records from the first game controller that reports an accelerometer
// (and its nunchuk's, where it has one). False with a reason when there is
// no such controller or the file cannot be written.
bool RecordMotion(const std::string& path, double seconds, int* readings, std::string* error);

}  // namespace gesturetrain
