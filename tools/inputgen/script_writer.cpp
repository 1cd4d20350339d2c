#include "inputgen/script_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>

namespace inputgen {
namespace {

std::string DeviceName(uint32_t device) {
    switch (device) {
        case WPAD_DEVICE_REMOTE:
            return "remote";
        case WPAD_DEVICE_NUNCHUK:
            return "nunchuk";
        case WPAD_DEVICE_CLASSIC:
            return "classic";
        default:
            return std::to_string(device);
    }
}

std::string Vector(KPADVec2 v) {
    return FormatFloat(v.x) + "," + FormatFloat(v.y);
}
std::string Vector(KPADVec3 v) {
    return FormatFloat(v.x) + "," + FormatFloat(v.y) + "," + FormatFloat(v.z);
}

}  // namespace

std::string FormatFloat(float value) {
    char buffer[32];
    auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (code != std::errc()) {
        return "0";
    }
    return std::string(buffer, end);
}

std::string ButtonList(uint32_t buttons) {
    struct Name {
        uint32_t bit;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {WPAD_BUTTON_A, "A"},       {WPAD_BUTTON_B, "B"},         {WPAD_BUTTON_1, "1"},
        {WPAD_BUTTON_2, "2"},       {WPAD_BUTTON_MINUS, "MINUS"}, {WPAD_BUTTON_PLUS, "PLUS"},
        {WPAD_BUTTON_HOME, "HOME"}, {WPAD_BUTTON_UP, "UP"},       {WPAD_BUTTON_DOWN, "DOWN"},
        {WPAD_BUTTON_LEFT, "LEFT"}, {WPAD_BUTTON_RIGHT, "RIGHT"}, {WPAD_BUTTON_C, "C"},
        {WPAD_BUTTON_Z, "Z"},
    };
    std::string list;
    uint32_t named = 0;
    for (const Name& name : kNames) {
        if ((buttons & name.bit) != 0) {
            list += list.empty() ? "" : "+";
            list += name.name;
            named |= name.bit;
        }
    }
    // Bits without a name can only be written as a number.
    if ((buttons & ~named) != 0) {
        char buffer[16];
        auto [end, code] = std::to_chars(buffer, buffer + sizeof buffer, buttons & 0xFFFFu, 16);
        (void)code;
        return "0x" + std::string(buffer, end);
    }
    return list.empty() ? "none" : list;
}

void ScriptWriter::Add(OSTime at, int32_t channel, const std::string& command) {
    lines_.push_back({at, order_++, std::to_string(channel) + " " + command, false});
}

void ScriptWriter::Comment(const std::string& text) {
    OSTime at = lines_.empty() ? 0 : lines_.back().time;
    std::string single = text;
    std::replace(single.begin(), single.end(), '\n', ' ');
    lines_.push_back({at, order_++, "# " + single, true});
}

void ScriptWriter::Connect(OSTime at, int32_t channel, uint32_t device) {
    Add(at, channel, "connect " + DeviceName(device));
}

void ScriptWriter::Disconnect(OSTime at, int32_t channel) {
    Add(at, channel, "disconnect");
}

void ScriptWriter::SetExtension(OSTime at, int32_t channel, uint32_t device) {
    Add(at, channel, "extension " + DeviceName(device));
}

void ScriptWriter::SetBattery(OSTime at, int32_t channel, int32_t level) {
    Add(at, channel, "battery " + std::to_string(level));
}

void ScriptWriter::ForceProbe(OSTime at, int32_t channel, int32_t result) {
    Add(at, channel, "probe " + std::to_string(result));
}

void ScriptWriter::Press(OSTime at, int32_t channel, uint32_t buttons, OSTime duration) {
    Add(at, channel, "state press=" + ButtonList(buttons));
    Add(at + duration, channel, "state release=" + ButtonList(buttons));
}

void ScriptWriter::HoldPose(OSTime at, int32_t channel, KPADVec3 acc) {
    Add(at, channel, "state acc=" + Vector(acc));
}

void ScriptWriter::HoldNunchukPose(OSTime at, int32_t channel, KPADVec3 acc) {
    Add(at, channel, "state nacc=" + Vector(acc));
}

void ScriptWriter::SetStick(OSTime at, int32_t channel, KPADVec2 stick) {
    Add(at, channel, "state stick=" + Vector(stick));
}

void ScriptWriter::PointAt(OSTime at, int32_t channel, KPADVec2 pos) {
    Add(at, channel, "state pos=" + Vector(pos) + " valid=2");
}

void ScriptWriter::StopPointing(OSTime at, int32_t channel) {
    Add(at, channel, "state valid=0");
}

void ScriptWriter::Shake(OSTime at, int32_t channel, KPADVec3 base, Axis axis, float amplitude,
                         float hz, OSTime duration) {
    OSTime step = Samples(1);
    for (OSTime offset = 0; offset < duration; offset += step) {
        double seconds = static_cast<double>(offset) / OS_TIMER_CLOCK;
        float swing =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * seconds));
        KPADVec3 acc = base;
        (axis == Axis::X ? acc.x : axis == Axis::Y ? acc.y : acc.z) += swing;
        HoldPose(at + offset, channel, acc);
    }
    HoldPose(at + duration, channel, base);
}

void ScriptWriter::State(OSTime at, int32_t channel, const std::string& fields) {
    Add(at, channel, "state " + fields);
}

std::string ScriptWriter::Text() const {
    std::vector<Line> sorted = lines_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Line& a, const Line& b) { return a.time < b.time; });
    std::string text = "# Encore input script\n";
    for (const Line& line : sorted) {
        if (line.comment) {
            text += line.text + "\n";
        } else {
            // Ticks keep every time exact, whatever unit the caller used.
            text += std::to_string(line.time) + "t " + line.text + "\n";
        }
    }
    return text;
}

bool ScriptWriter::Save(const std::string& path) const {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    std::string text = Text();
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(stream);
}

}  // namespace inputgen
