// Parser of input scripts: the plain-text timeline of remote events and
// samples described in docs/input-script.md.

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "host/input.h"
#include "rvl/wpad.h"

namespace host::input {
namespace {

// Values larger than this are certainly mistakes, and keeping them small keeps
// every length and difference computed from them finite.
constexpr float kMaxMagnitude = 1.0e6f;

struct LineParser {
    int32_t line;
    ParseError* error;

    bool Fail(const std::string& message) {
        if (error != nullptr) {
            error->line = line;
            error->message = message;
        }
        return false;
    }
};

// A token as a message shows it: bytes outside printable ASCII (and the
// backslash) are escaped, so a message stays one readable line.
std::string Shown(std::string_view token) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::vector<std::string_view> SplitTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsSpace(text[at])) {
            ++at;
        }
        size_t end = at;
        while (end < text.size() && !IsSpace(text[end])) {
            ++end;
        }
        if (end > at) {
            tokens.push_back(text.substr(at, end - at));
        }
        at = end;
    }
    return tokens;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool ParseInteger(std::string_view text, int64_t* value) {
    if (text.empty()) {
        return false;
    }
    int base = 10;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty() || digits.size() > 12) {
        return false;
    }
    int64_t parsed = 0;
    auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, base);
    if (code != std::errc() || end != digits.data() + digits.size()) {
        return false;
    }
    *value = negative ? -parsed : parsed;
    return true;
}

bool ParseFloat(std::string_view text, float* value) {
    if (text.empty() || text.size() > 40) {
        return false;
    }
    float parsed = 0;
    auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (code != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed) ||
        std::fabs(parsed) > kMaxMagnitude) {
        return false;
    }
    *value = parsed;
    return true;
}

// Parses "x,y" or "x,y,z" into `count` floats.
bool ParseFloats(std::string_view text, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        size_t comma = text.find(',');
        bool last = i == count - 1;
        if (last != (comma == std::string_view::npos)) {
            return false;
        }
        if (!ParseFloat(text.substr(0, comma), &values[i])) {
            return false;
        }
        if (!last) {
            text.remove_prefix(comma + 1);
        }
    }
    return true;
}

// Parses a time: digits with an optional fraction of up to 9 digits and a
// unit (none or "s" seconds, "ms", "f" frames of 60 Hz, "t" ticks). Computed
// exactly in integers so that equal scripts give equal times.
bool ParseTime(std::string_view text, OSTime* ticks) {
    uint64_t unitTicks = OS_TIMER_CLOCK;
    if (text.size() > 2 && text.substr(text.size() - 2) == "ms") {
        unitTicks = OS_TIMER_CLOCK / 1000;
        text.remove_suffix(2);
    } else if (!text.empty() && text.back() == 's') {
        text.remove_suffix(1);
    } else if (!text.empty() && text.back() == 'f') {
        unitTicks = static_cast<uint64_t>(kTicksPerFrame);
        text.remove_suffix(1);
    } else if (!text.empty() && text.back() == 't') {
        unitTicks = 1;
        text.remove_suffix(1);
    }
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // Up to 15 digits, enough for the last tick of a script (about 2.4e13);
    // the product below is computed in 128 bits.
    if (whole.empty() || whole.size() > 15 || fraction.size() > 9 ||
        (dot != std::string_view::npos && fraction.empty())) {
        return false;
    }
    uint64_t units = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') {
            return false;
        }
        units = units * 10 + static_cast<uint64_t>(c - '0');
    }
    uint64_t billionths = 0;
    for (size_t i = 0; i < 9; ++i) {
        char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') {
            return false;
        }
        billionths = billionths * 10 + static_cast<uint64_t>(c - '0');
    }
    if (unitTicks == 1 && billionths != 0) {
        return false;  // no fractions of a tick
    }
    unsigned __int128 total =
        static_cast<unsigned __int128>(units) * unitTicks +
        static_cast<unsigned __int128>(billionths) * unitTicks / 1'000'000'000u;
    if (total >= static_cast<unsigned __int128>(kMaxScriptTime)) {
        return false;
    }
    *ticks = static_cast<OSTime>(total);
    return true;
}

struct ButtonName {
    const char* name;
    uint32_t bit;
};

constexpr ButtonName kButtonNames[] = {
    {"a", WPAD_BUTTON_A},       {"b", WPAD_BUTTON_B},         {"1", WPAD_BUTTON_1},
    {"2", WPAD_BUTTON_2},       {"minus", WPAD_BUTTON_MINUS}, {"plus", WPAD_BUTTON_PLUS},
    {"home", WPAD_BUTTON_HOME}, {"up", WPAD_BUTTON_UP},       {"down", WPAD_BUTTON_DOWN},
    {"left", WPAD_BUTTON_LEFT}, {"right", WPAD_BUTTON_RIGHT}, {"c", WPAD_BUTTON_C},
    {"z", WPAD_BUTTON_Z},
};

bool ParseButtons(std::string_view text, uint32_t* buttons) {
    if (EqualsIgnoringCase(text, "none")) {
        *buttons = 0;
        return true;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        int64_t value = 0;
        if (!ParseInteger(text, &value) || value < 0 || value > 0xFFFF) {
            return false;
        }
        *buttons = static_cast<uint32_t>(value);
        return true;
    }
    uint32_t mask = 0;
    while (true) {
        size_t plus = text.find('+');
        std::string_view name = text.substr(0, plus);
        bool known = false;
        for (const ButtonName& button : kButtonNames) {
            if (EqualsIgnoringCase(name, button.name)) {
                mask |= button.bit;
                known = true;
                break;
            }
        }
        if (!known) {
            return false;
        }
        if (plus == std::string_view::npos) {
            break;
        }
        text.remove_prefix(plus + 1);
    }
    *buttons = mask;
    return true;
}

bool ParseDeviceType(std::string_view text, int32_t* type) {
    if (EqualsIgnoringCase(text, "none") || EqualsIgnoringCase(text, "remote")) {
        *type = WPAD_DEVICE_REMOTE;
        return true;
    }
    if (EqualsIgnoringCase(text, "nunchuk")) {
        *type = WPAD_DEVICE_NUNCHUK;
        return true;
    }
    if (EqualsIgnoringCase(text, "classic")) {
        *type = WPAD_DEVICE_CLASSIC;
        return true;
    }
    int64_t value = 0;
    if (!ParseInteger(text, &value) || value < 0 || value > 255 || value == WPAD_DEVICE_NONE) {
        return false;
    }
    *type = static_cast<int32_t>(value);
    return true;
}

// One "key=value" of a state line.
bool ParseStateField(std::string_view token, StateChange* state) {
    size_t equals = token.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        return false;
    }
    std::string_view key = token.substr(0, equals);
    std::string_view value = token.substr(equals + 1);
    bool automatic = EqualsIgnoringCase(value, "auto");

    using Assign = void (*)(StateChange*, const float*);
    struct Vector {
        const char* key;
        uint32_t field;
        int count;
        Assign assign;
        float limit = kMaxMagnitude;  // the documented range is -limit..limit
    };
    static constexpr Vector kVectors[] = {
        {"acc", kFieldAcc, 3,
         [](StateChange* s, const float* v) {
             s->acc = {v[0], v[1], v[2]};
         }},
        {"accvalue", kFieldAccValue, 1, [](StateChange* s, const float* v) { s->accValue = v[0]; }},
        {"accspeed", kFieldAccSpeed, 1, [](StateChange* s, const float* v) { s->accSpeed = v[0]; }},
        {"pos", kFieldPos, 2,
         [](StateChange* s, const float* v) {
             s->pos = {v[0], v[1]};
         },
         1.0f},
        {"vec", kFieldVec, 2,
         [](StateChange* s, const float* v) {
             s->vec = {v[0], v[1]};
         }},
        {"speed", kFieldSpeed, 1, [](StateChange* s, const float* v) { s->speed = v[0]; }},
        {"horizon", kFieldHorizon, 2,
         [](StateChange* s, const float* v) {
             s->horizon = {v[0], v[1]};
         }},
        {"horivec", kFieldHoriVec, 2,
         [](StateChange* s, const float* v) {
             s->horiVec = {v[0], v[1]};
         }},
        {"horispeed", kFieldHoriSpeed, 1,
         [](StateChange* s, const float* v) { s->horiSpeed = v[0]; }},
        {"dist", kFieldDist, 1, [](StateChange* s, const float* v) { s->dist = v[0]; }},
        {"distvec", kFieldDistVec, 1, [](StateChange* s, const float* v) { s->distVec = v[0]; }},
        {"distspeed", kFieldDistSpeed, 1,
         [](StateChange* s, const float* v) { s->distSpeed = v[0]; }},
        {"nacc", kFieldNunchukAcc, 3,
         [](StateChange* s, const float* v) {
             s->nunchukAcc = {v[0], v[1], v[2]};
         }},
        {"naccvalue", kFieldNunchukAccValue, 1,
         [](StateChange* s, const float* v) { s->nunchukAccValue = v[0]; }},
        {"naccspeed", kFieldNunchukAccSpeed, 1,
         [](StateChange* s, const float* v) { s->nunchukAccSpeed = v[0]; }},
        {"stick", kFieldStick, 2,
         [](StateChange* s, const float* v) {
             s->stick = {v[0], v[1]};
         },
         1.0f},
    };
    for (const Vector& vector : kVectors) {
        if (!EqualsIgnoringCase(key, vector.key)) {
            continue;
        }
        if (automatic && (vector.field & kDerivedFields) != 0) {
            state->automatic |= vector.field;
            state->set &= ~vector.field;
            return true;
        }
        float parsed[3] = {};
        if (!ParseFloats(value, parsed, vector.count)) {
            return false;
        }
        for (int i = 0; i < vector.count; ++i) {
            if (std::fabs(parsed[i]) > vector.limit) {
                return false;
            }
        }
        vector.assign(state, parsed);
        state->set |= vector.field;
        state->automatic &= ~vector.field;
        return true;
    }

    if (EqualsIgnoringCase(key, "buttons") || EqualsIgnoringCase(key, "press") ||
        EqualsIgnoringCase(key, "release")) {
        uint32_t buttons = 0;
        if (!ParseButtons(value, &buttons)) {
            return false;
        }
        if (EqualsIgnoringCase(key, "buttons")) {
            state->buttons = buttons;
            state->press = 0;
            state->release = 0;
            state->set = (state->set | kFieldButtons) & ~(kFieldPress | kFieldRelease);
        } else if (EqualsIgnoringCase(key, "press")) {
            state->press |= buttons;
            state->release &= ~buttons;
            state->set |= kFieldPress;
        } else {
            state->release |= buttons;
            state->press &= ~buttons;
            state->set |= kFieldRelease;
        }
        return true;
    }
    if (EqualsIgnoringCase(key, "valid")) {
        int64_t parsed = 0;
        if (!ParseInteger(value, &parsed) || parsed < -128 || parsed > 127) {
            return false;
        }
        state->valid = static_cast<int8_t>(parsed);
        state->set |= kFieldValid;
        return true;
    }
    if (EqualsIgnoringCase(key, "error")) {
        int64_t parsed = 0;
        if (!ParseInteger(value, &parsed) || parsed < WPAD_RESULT_INVALID || parsed > 0) {
            return false;
        }
        state->error = static_cast<int8_t>(parsed);
        state->set |= kFieldError;
        return true;
    }
    return false;
}

}  // namespace

bool ParseScript(std::string_view text, Script* script, ParseError* error) {
    Script parsed;
    OSTime previous = 0;
    int32_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // A NUL byte means a binary file or a damaged one, not a typing slip.
        if (const size_t nul = line.find('\0'); nul != std::string_view::npos) {
            return LineParser{lineNumber, error}.Fail("a NUL byte at column " +
                                                      std::to_string(nul + 1));
        }
        size_t hash = line.find('#');
        if (hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        std::vector<std::string_view> tokens = SplitTokens(line);
        if (tokens.empty()) {
            continue;
        }
        LineParser parser{lineNumber, error};
        // The console's buttons belong to no remote: their lines have no
        // channel, and a word never reads as one.
        bool console = tokens.size() >= 2 && (EqualsIgnoringCase(tokens[1], "reset") ||
                                              EqualsIgnoringCase(tokens[1], "power"));
        const bool answer = tokens.size() >= 2 && EqualsIgnoringCase(tokens[1], "answer");
        if (console && tokens.size() > 2) {
            return parser.Fail(Shown(tokens[1]) + " takes no argument");
        }
        int64_t choice = 0;
        if (answer && (tokens.size() != 3 || !ParseInteger(tokens[2], &choice) || choice < 1 ||
                       choice > 2)) {
            return parser.Fail("answer takes the dialog's choice: 1 or 2");
        }
        console = console || answer;
        if (!console && tokens.size() < 3) {
            return parser.Fail("expected: time channel command [arguments], or time reset|power");
        }

        ScriptEvent event;
        event.line = lineNumber;
        std::string_view timeText = tokens[0];
        bool relative = timeText.front() == '+';
        if (relative) {
            timeText.remove_prefix(1);
        }
        OSTime time = 0;
        if (!ParseTime(timeText, &time)) {
            return parser.Fail("bad time '" + Shown(tokens[0]) + "'");
        }
        if (relative) {
            time += previous;
        }
        if (time < previous) {
            return parser.Fail("time goes backwards");
        }
        if (time >= kMaxScriptTime) {
            return parser.Fail("time beyond the end of any script");
        }
        event.time = time;
        previous = time;

        if (console) {
            event.channel = kConsoleChannel;
            if (answer) {
                event.command = ScriptCommand::Answer;
                event.value = static_cast<int32_t>(choice);
            } else {
                event.command = EqualsIgnoringCase(tokens[1], "reset") ? ScriptCommand::Reset
                                                                       : ScriptCommand::Power;
            }
            parsed.events.push_back(event);
            continue;
        }

        int64_t channel = 0;
        if (!ParseInteger(tokens[1], &channel) || channel < 0 || channel >= WPAD_MAX_CHANNELS) {
            return parser.Fail("bad channel '" + Shown(tokens[1]) + "' (0-3)");
        }
        event.channel = static_cast<int32_t>(channel);

        std::string_view command = tokens[2];
        size_t arguments = tokens.size() - 3;
        if (EqualsIgnoringCase(command, "connect")) {
            event.command = ScriptCommand::Connect;
            event.value = WPAD_DEVICE_REMOTE;
            if (arguments > 1 || (arguments == 1 && !ParseDeviceType(tokens[3], &event.value))) {
                return parser.Fail("connect takes one device: remote, nunchuk, classic or 0-255");
            }
        } else if (EqualsIgnoringCase(command, "disconnect")) {
            event.command = ScriptCommand::Disconnect;
            if (arguments != 0) {
                return parser.Fail("disconnect takes no argument");
            }
        } else if (EqualsIgnoringCase(command, "extension")) {
            event.command = ScriptCommand::Extension;
            if (arguments != 1 || !ParseDeviceType(tokens[3], &event.value)) {
                return parser.Fail("extension takes one device: none, nunchuk, classic or 0-255");
            }
        } else if (EqualsIgnoringCase(command, "battery")) {
            event.command = ScriptCommand::Battery;
            int64_t level = 0;
            if (arguments != 1 || !ParseInteger(tokens[3], &level) || level < 0 || level > 4) {
                return parser.Fail("battery takes a level 0-4");
            }
            event.value = static_cast<int32_t>(level);
        } else if (EqualsIgnoringCase(command, "probe")) {
            event.command = ScriptCommand::Probe;
            int64_t result = 0;
            if (arguments != 1 || !ParseInteger(tokens[3], &result) ||
                result < WPAD_RESULT_INVALID || result > 0) {
                return parser.Fail("probe takes a result 0 to -4");
            }
            event.value = static_cast<int32_t>(result);
        } else if (EqualsIgnoringCase(command, "state")) {
            event.command = ScriptCommand::State;
            if (arguments == 0) {
                return parser.Fail("state needs at least one field=value");
            }
            for (size_t i = 3; i < tokens.size(); ++i) {
                if (!ParseStateField(tokens[i], &event.state)) {
                    return parser.Fail("bad field '" + Shown(tokens[i]) + "'");
                }
            }
        } else {
            return parser.Fail("unknown command '" + Shown(command) + "'");
        }
        parsed.events.push_back(event);
    }
    *script = std::move(parsed);
    return true;
}

}  // namespace host::input
