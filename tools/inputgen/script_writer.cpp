#include "inputgen/script_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace inputgen {

using host::input::ScriptCommand;
using host::input::StateChange;

void ScriptWriter::Add(OSTime at, int32_t channel, const std::string& command) {
    lines_.push_back(
        {at, order_++, std::to_string(at) + "t " + std::to_string(channel) + " " + command + "\n"});
}

// Commands and state fields go through the remotes' own script formatter, so
// that a generated script is written exactly as a recorded one would be.
void ScriptWriter::AddEvent(OSTime at, int32_t channel, ScriptCommand command, int32_t value) {
    host::input::Script script;
    host::input::ScriptEvent& event = script.events.emplace_back();
    event.time = at;
    event.channel = channel;
    event.command = command;
    event.value = value;
    lines_.push_back({at, order_++, host::input::FormatScript(script)});
}

void ScriptWriter::AddState(OSTime at, int32_t channel, const StateChange& state) {
    host::input::Script script;
    host::input::ScriptEvent& event = script.events.emplace_back();
    event.time = at;
    event.channel = channel;
    event.command = ScriptCommand::State;
    event.state = state;
    lines_.push_back({at, order_++, host::input::FormatScript(script)});
}

void ScriptWriter::Comment(const std::string& text) {
    OSTime at = lines_.empty() ? 0 : lines_.back().time;
    std::string single = text;
    std::replace(single.begin(), single.end(), '\n', ' ');
    lines_.push_back({at, order_++, "# " + single + "\n"});
}

void ScriptWriter::Connect(OSTime at, int32_t channel, uint32_t device) {
    AddEvent(at, channel, ScriptCommand::Connect, static_cast<int32_t>(device));
}

void ScriptWriter::Disconnect(OSTime at, int32_t channel) {
    AddEvent(at, channel, ScriptCommand::Disconnect);
}

void ScriptWriter::SetExtension(OSTime at, int32_t channel, uint32_t device) {
    AddEvent(at, channel, ScriptCommand::Extension, static_cast<int32_t>(device));
}

void ScriptWriter::SetBattery(OSTime at, int32_t channel, int32_t level) {
    AddEvent(at, channel, ScriptCommand::Battery, level);
}

void ScriptWriter::ForceProbe(OSTime at, int32_t channel, int32_t result) {
    AddEvent(at, channel, ScriptCommand::Probe, result);
}

void ScriptWriter::Press(OSTime at, int32_t channel, uint32_t buttons, OSTime duration) {
    StateChange press;
    press.set = host::input::kFieldPress;
    press.press = buttons;
    AddState(at, channel, press);
    StateChange release;
    release.set = host::input::kFieldRelease;
    release.release = buttons;
    AddState(at + duration, channel, release);
}

void ScriptWriter::HoldPose(OSTime at, int32_t channel, KPADVec3 acc) {
    StateChange state;
    state.set = host::input::kFieldAcc;
    state.acc = acc;
    AddState(at, channel, state);
}

void ScriptWriter::HoldNunchukPose(OSTime at, int32_t channel, KPADVec3 acc) {
    StateChange state;
    state.set = host::input::kFieldNunchukAcc;
    state.nunchukAcc = acc;
    AddState(at, channel, state);
}

void ScriptWriter::SetStick(OSTime at, int32_t channel, KPADVec2 stick) {
    StateChange state;
    state.set = host::input::kFieldStick;
    state.stick = stick;
    AddState(at, channel, state);
}

void ScriptWriter::PointAt(OSTime at, int32_t channel, KPADVec2 pos) {
    StateChange state;
    state.set = host::input::kFieldPos | host::input::kFieldValid;
    state.pos = pos;
    state.valid = 2;
    AddState(at, channel, state);
}

void ScriptWriter::StopPointing(OSTime at, int32_t channel) {
    StateChange state;
    state.set = host::input::kFieldValid;
    state.valid = 0;
    AddState(at, channel, state);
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
    // Every line carries its time in ticks, exact whatever unit the caller used.
    for (const Line& line : sorted) {
        text += line.text;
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
