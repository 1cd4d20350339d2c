#pragma once

// Host side of the console settings: the values the SC calls and the remote's
// rumble setting answer, set from the host program's options (--lang,
// --aspect, --progressive, --sound, --rumble). They belong to the host and
// last across machines.

#include <cstdint>
#include <string_view>

namespace host::settings {

struct ConsoleSettings {
    uint8_t language = 1;         // SC_LANG_ENGLISH
    uint8_t aspectRatio = 0;      // SC_ASPECT_RATIO_4x3
    uint8_t progressiveMode = 0;  // SC_PROGRESSIVE_MODE_OFF
    uint8_t soundMode = 1;        // SC_SOUND_MODE_STEREO
    bool rumble = true;           // what WPADIsMotorEnabled answers
};

// Each setter refuses (false, nothing changed) a value the console cannot
// hold: a language above 6, an aspect ratio or progressive mode above 1, a
// sound mode above 2.
bool Set(const ConsoleSettings& settings);
bool SetLanguage(uint8_t language);
bool SetAspectRatio(uint8_t aspectRatio);
bool SetProgressiveMode(uint8_t progressiveMode);
bool SetSoundMode(uint8_t soundMode);
void SetRumble(bool enabled);

namespace detail {
// Kept in the header so that any console library may read the settings
// without linking the settings library.
inline ConsoleSettings& Storage() {
    static ConsoleSettings settings;
    return settings;
}
}  // namespace detail

inline const ConsoleSettings& Get() { return detail::Storage(); }
// The rumble setting, for the remote library's WPADIsMotorEnabled.
inline bool IsRumbleEnabled() { return detail::Storage().rumble; }

// Restores the defaults above (for tests).
void ResetHostSettings();

// Option values: false when the text names no value.
// Language: "ja", "en", "de", "fr", "es", "it", "nl", the English names
// ("japanese" ... "dutch") or the number 0-6.
bool ParseLanguage(std::string_view text, uint8_t* language);
// Aspect ratio: "4:3" or "16:9".
bool ParseAspectRatio(std::string_view text, uint8_t* aspectRatio);
// Sound mode: "mono", "stereo" or "surround".
bool ParseSoundMode(std::string_view text, uint8_t* soundMode);
// Switches (--progressive, --rumble): "on", "off", "yes", "no", "true",
// "false", "1", "0".
bool ParseSwitch(std::string_view text, bool* enabled);

}  // namespace host::settings
