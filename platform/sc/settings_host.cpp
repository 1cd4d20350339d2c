// The host's console settings and the parsing of their option values.

#include <array>

#include "host/settings.h"
#include "rvl/sc.h"

namespace host::settings {

namespace {

ConsoleSettings& Current() { return detail::Storage(); }

bool Valid(const ConsoleSettings& settings) {
    return settings.language <= SC_LANG_DUTCH && settings.aspectRatio <= SC_ASPECT_RATIO_16x9 &&
           settings.progressiveMode <= SC_PROGRESSIVE_MODE_ON &&
           settings.soundMode <= SC_SOUND_MODE_SURROUND;
}

bool Apply(const ConsoleSettings& settings) {
    if (!Valid(settings)) {
        return false;
    }
    Current() = settings;
    return true;
}

}  // namespace

bool Set(const ConsoleSettings& settings) { return Apply(settings); }

bool SetLanguage(uint8_t language) {
    ConsoleSettings next = Current();
    next.language = language;
    return Apply(next);
}

bool SetAspectRatio(uint8_t aspectRatio) {
    ConsoleSettings next = Current();
    next.aspectRatio = aspectRatio;
    return Apply(next);
}

bool SetProgressiveMode(uint8_t progressiveMode) {
    ConsoleSettings next = Current();
    next.progressiveMode = progressiveMode;
    return Apply(next);
}

bool SetSoundMode(uint8_t soundMode) {
    ConsoleSettings next = Current();
    next.soundMode = soundMode;
    return Apply(next);
}

void SetRumble(bool enabled) { Current().rumble = enabled; }

void ResetHostSettings() { Current() = ConsoleSettings{}; }

bool ParseLanguage(std::string_view text, uint8_t* language) {
    struct Name {
        std::string_view code;
        std::string_view name;
    };
    // In the order of the SC_LANG_* values.
    constexpr std::array<Name, 7> kNames = {{{"ja", "japanese"},
                                             {"en", "english"},
                                             {"de", "german"},
                                             {"fr", "french"},
                                             {"es", "spanish"},
                                             {"it", "italian"},
                                             {"nl", "dutch"}}};
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (text == kNames[i].code || text == kNames[i].name ||
            (text.size() == 1 && text[0] == static_cast<char>('0' + i))) {
            *language = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

bool ParseAspectRatio(std::string_view text, uint8_t* aspectRatio) {
    if (text == "4:3") {
        *aspectRatio = SC_ASPECT_RATIO_4x3;
        return true;
    }
    if (text == "16:9") {
        *aspectRatio = SC_ASPECT_RATIO_16x9;
        return true;
    }
    return false;
}

bool ParseSoundMode(std::string_view text, uint8_t* soundMode) {
    constexpr std::array<std::string_view, 3> kModes = {"mono", "stereo", "surround"};
    for (size_t i = 0; i < kModes.size(); ++i) {
        if (text == kModes[i]) {
            *soundMode = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

bool ParseSwitch(std::string_view text, bool* enabled) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") {
        *enabled = true;
        return true;
    }
    if (text == "off" || text == "no" || text == "false" || text == "0") {
        *enabled = false;
        return true;
    }
    return false;
}

}  // namespace host::settings
