#include "sensor_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace gesturetrain {
namespace {

constexpr double kLongestStream = 3600.0;  // seconds
// Far beyond any hand (about 100 g): a value above it is not a reading.
constexpr double kLargestReading = 1000.0;
constexpr size_t kMostReadings = 4'000'000;

}  // namespace

bool ParseSensorStream(const std::string& text, SensorStream* stream, std::string* error) {
    SensorStream parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) {
            line.erase(comment);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream fields(line);
        double seconds = 0.0;
        std::string sensor;
        double x = 0.0, y = 0.0, z = 0.0;
        std::string extra;
        if (!(fields >> seconds >> sensor >> x >> y >> z) || (fields >> extra)) {
            *error = where + "expected SECONDS SENSOR X Y Z";
            return false;
        }
        if (!(seconds >= 0.0 && seconds <= kLongestStream)) {
            *error = where + "the time must be 0 to 3600 seconds";
            return false;
        }
        if (!(std::fabs(x) <= kLargestReading && std::fabs(y) <= kLargestReading &&
              std::fabs(z) <= kLargestReading)) {
            *error = where + "a reading beyond 1000 m/s²";
            return false;
        }
        if (sensor != "accel" && sensor != "accel_l") {
            *error = where + "the sensor is accel or accel_l, not " + sensor;
            return false;
        }
        if (parsed.remote.size() + parsed.nunchuk.size() >= kMostReadings) {
            *error = where + "too many readings";
            return false;
        }
        host::input::SensorReading reading{
            static_cast<OSTime>(std::llround(seconds * static_cast<double>(OS_TIMER_CLOCK))),
            static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        (sensor == "accel" ? parsed.remote : parsed.nunchuk).push_back(reading);
    }
    if (parsed.remote.empty()) {
        *error = "no remote (accel) readings";
        return false;
    }
    *stream = std::move(parsed);
    return true;
}

std::string FormatSensorReading(double seconds, bool nunchuk, float x, float y, float z) {
    char line[128];
    std::snprintf(line, sizeof line, "%.6f %s %.4f %.4f %.4f\n", seconds,
                  nunchuk ? "accel_l" : "accel", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
    return line;
}

host::input::Script SensorStreamScript(const SensorStream& stream, OSTime at, size_t* samples) {
    OSTime last = 0;
    for (const auto* readings : {&stream.remote, &stream.nunchuk}) {
        for (const host::input::SensorReading& reading : *readings) {
            last = std::max(last, reading.time);
        }
    }
    const size_t count = static_cast<size_t>(last / host::input::kTicksPerSample) + 1;
    const std::vector<KPADVec3> remote = host::input::ResampleReadings(stream.remote, 0, count);
    const std::vector<KPADVec3> nunchuk =
        stream.nunchuk.empty() ? std::vector<KPADVec3>(count, KPADVec3{0.0f, -1.0f, 0.0f})
                               : host::input::ResampleReadings(stream.nunchuk, 0, count);
    host::input::Script script;
    host::input::ScriptEvent connect;
    connect.command = host::input::ScriptCommand::Connect;
    connect.value = WPAD_DEVICE_NUNCHUK;
    script.events.push_back(connect);
    for (size_t k = 0; k < count; ++k) {
        host::input::ScriptEvent event;
        event.time = at + static_cast<OSTime>(k) * host::input::kTicksPerSample;
        event.command = host::input::ScriptCommand::State;
        event.state.set = host::input::kFieldAcc | host::input::kFieldNunchukAcc;
        event.state.acc = remote[k];
        event.state.nunchukAcc = nunchuk[k];
        script.events.push_back(event);
    }
    if (samples != nullptr) {
        *samples = count;
    }
    return script;
}

}  // namespace gesturetrain
