// Writer of input scripts: the text form of parsed or recorded events, exact
// enough that reading it back gives the same events.

#include <charconv>
#include <string>

#include "host/input.h"
#include "rvl/wpad.h"

namespace host::input {
namespace {

// The reader takes at most this many characters per number.
constexpr size_t kMaxNumberLength = 40;

// The shortest plain decimal that reads back as the same float; the rare
// value whose plain form is too long for the reader gets an exponent.
std::string Number(float value) {
    char buffer[64];
    auto [end, code] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (code == std::errc() && static_cast<size_t>(end - buffer) <= kMaxNumberLength) {
        return std::string(buffer, end);
    }
    auto [shortEnd, shortCode] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return shortCode == std::errc() ? std::string(buffer, shortEnd) : std::string("0");
}

std::string Vector(KPADVec2 v) {
    return Number(v.x) + "," + Number(v.y);
}

std::string Vector(KPADVec3 v) {
    return Number(v.x) + "," + Number(v.y) + "," + Number(v.z);
}

std::string Buttons(uint32_t buttons) {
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
    if (buttons == 0) {
        return "none";
    }
    std::string list;
    uint32_t named = 0;
    for (const Name& name : kNames) {
        if ((buttons & name.bit) != 0) {
            list += list.empty() ? "" : "+";
            list += name.name;
            named |= name.bit;
        }
    }
    if (named == buttons) {
        return list;
    }
    // Bits without a name can only be written as a number.
    char buffer[16] = "0x";
    auto [end, code] = std::to_chars(buffer + 2, buffer + sizeof buffer, buttons & 0xFFFFu, 16);
    return code == std::errc() ? std::string(buffer, end) : std::string("none");
}

std::string Device(int32_t type) {
    switch (type) {
        case WPAD_DEVICE_REMOTE:
            return "remote";
        case WPAD_DEVICE_NUNCHUK:
            return "nunchuk";
        case WPAD_DEVICE_CLASSIC:
            return "classic";
        default:
            return std::to_string(type);
    }
}

std::string StateFields(const StateChange& state) {
    std::string fields;
    auto add = [&fields](const char* key, const std::string& value) {
        fields += ' ';
        fields += key;
        fields += '=';
        fields += value;
    };
    // "buttons" first: the reader lets it clear the press and release lists.
    if ((state.set & kFieldButtons) != 0)
        add("buttons", Buttons(state.buttons));
    if ((state.set & kFieldPress) != 0)
        add("press", Buttons(state.press));
    if ((state.set & kFieldRelease) != 0)
        add("release", Buttons(state.release));
    if ((state.set & kFieldAcc) != 0)
        add("acc", Vector(state.acc));
    if ((state.set & kFieldPos) != 0)
        add("pos", Vector(state.pos));
    if ((state.set & kFieldValid) != 0)
        add("valid", std::to_string(state.valid));
    if ((state.set & kFieldHorizon) != 0)
        add("horizon", Vector(state.horizon));
    if ((state.set & kFieldDist) != 0)
        add("dist", Number(state.dist));
    if ((state.set & kFieldError) != 0)
        add("error", std::to_string(state.error));
    if ((state.set & kFieldNunchukAcc) != 0)
        add("nacc", Vector(state.nunchukAcc));
    if ((state.set & kFieldStick) != 0)
        add("stick", Vector(state.stick));

    struct Derived {
        uint32_t field;
        const char* key;
        std::string value;
    };
    const Derived derived[] = {
        {kFieldAccValue, "accvalue", Number(state.accValue)},
        {kFieldAccSpeed, "accspeed", Number(state.accSpeed)},
        {kFieldVec, "vec", Vector(state.vec)},
        {kFieldSpeed, "speed", Number(state.speed)},
        {kFieldHoriVec, "horivec", Vector(state.horiVec)},
        {kFieldHoriSpeed, "horispeed", Number(state.horiSpeed)},
        {kFieldDistVec, "distvec", Number(state.distVec)},
        {kFieldDistSpeed, "distspeed", Number(state.distSpeed)},
        {kFieldNunchukAccValue, "naccvalue", Number(state.nunchukAccValue)},
        {kFieldNunchukAccSpeed, "naccspeed", Number(state.nunchukAccSpeed)},
    };
    for (const Derived& field : derived) {
        if ((state.set & field.field) != 0) {
            add(field.key, field.value);
        } else if ((state.automatic & field.field) != 0) {
            add(field.key, "auto");
        }
    }
    return fields;
}

}  // namespace

std::string FormatScript(const Script& script) {
    std::string text;
    for (const ScriptEvent& event : script.events) {
        text += std::to_string(event.time) + "t ";
        if (event.command == ScriptCommand::Answer) {
            text += "answer " + std::to_string(event.value) + "\n";
            continue;
        }
        if (event.command == ScriptCommand::Reset || event.command == ScriptCommand::Power) {
            // The console's buttons have no channel.
            text += event.command == ScriptCommand::Reset ? "reset\n" : "power\n";
            continue;
        }
        text += std::to_string(event.channel) + ' ';
        switch (event.command) {
            case ScriptCommand::Connect:
                text += "connect " + Device(event.value);
                break;
            case ScriptCommand::Disconnect:
                text += "disconnect";
                break;
            case ScriptCommand::Extension:
                text += "extension " + Device(event.value);
                break;
            case ScriptCommand::Battery:
                text += "battery " + std::to_string(event.value);
                break;
            case ScriptCommand::Probe:
                text += "probe " + std::to_string(event.value);
                break;
            case ScriptCommand::State: {
                std::string fields = StateFields(event.state);
                // A state line needs a field; an event that sets nothing is
                // written as a harmless "press=none".
                text += "state" + (fields.empty() ? std::string(" press=none") : fields);
                break;
            }
            case ScriptCommand::Reset:
            case ScriptCommand::Power:
            case ScriptCommand::Answer:
                break;  // written above
        }
        text += '\n';
    }
    return text;
}

}  // namespace host::input
