#pragma once

// A motion controller's readings as a text file, in SDL's units and axes, so
// that a person can check a real controller's swings with the classifier
// (encore-tool gestures classify-motion; record one with gestures
// record-motion). One reading a line:
//
//   SECONDS SENSOR X Y Z
//
// SECONDS from the stream's start (0 to 3600), SENSOR "accel" (the remote)
// or "accel_l" (the nunchuk), X Y Z in m/s² in the controller's axes
// (gravity included: a controller lying still reads about 0 9.81 0). '#'
// starts a comment.

#include <cstdint>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/motion_sensor.h"

namespace gesturetrain {

struct SensorStream {
    std::vector<host::input::SensorReading> remote;   // times in ticks from the start
    std::vector<host::input::SensorReading> nunchuk;  // empty: no nunchuk readings
};

// False with the line and reason for anything that is not such a file.
bool ParseSensorStream(const std::string& text, SensorStream* stream, std::string* error);
std::string FormatSensorReading(double seconds, bool nunchuk, float x, float y, float z);

// The stream as channel 0 of an input script: a remote with a nunchuk from
// `at`, one state line per 200 Hz sample through the same conversion the
// window uses (no delay: the whole stream is known). A stream without
// nunchuk readings leaves the nunchuk at rest. `samples` gets the count.
host::input::Script SensorStreamScript(const SensorStream& stream, OSTime at, size_t* samples);

}  // namespace gesturetrain
