// Fades of a track's volume, effect send, dry level, pitch and time
// stretch, advanced on every service pass.

#include <cmath>

#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

namespace {

// The new fade begins at the current clock value and overwrites whatever was running in this
// record. A negative curve on a record that also holds a negative one leaves the fade idle,
// because the per-pass setters skip records with a negative curve.
void StartFade(MNDRFADESTATS& fade, int from, int target, int durationMs, int curve) {
    fade.start = milliseconds;
    fade.duration = static_cast<uint32_t>(durationMs);
    // A negative curve keeps the one in force.
    if (curve >= 0) {
        fade.curve = static_cast<int16_t>(curve);
    }
    fade.from = static_cast<int16_t>(from);
    fade.to = static_cast<int16_t>(target);
}

// Wraps to a signed byte instead of clamping: 127 stays 127, but 200 becomes -56.
int8_t LowByte(int value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

}  // namespace

void MNDRI_fade(MNDRTRACK* track, int target, int durationMs, int curve) {
    if (track->implementation == nullptr) {
        return;
    }
    // The fade and the track's stored volume must agree, so both take the same wrapped byte.
    const int8_t stored = LowByte(target);
    StartFade(track->fades[kFadeVolume], track->implementation->GetVolume(), stored, durationMs,
              curve);
    // Set when the fade starts, so the field holds the goal and not the level now heard.
    track->volume = stored;
}

void MNDRI_sfxfade(MNDRTRACK* track, int target, int durationMs, int curve) {
    if (track->implementation != nullptr) {
        StartFade(track->fades[kFadeEffectSend], track->implementation->GetFXSendLevel(0),
                  LowByte(target), durationMs, curve);
    }
}

void MNDRI_drylevelfade(MNDRTRACK* track, int target, int durationMs, int curve) {
    if (track->implementation != nullptr) {
        StartFade(track->fades[kFadeDryLevel], track->implementation->GetDryLevel(),
                  LowByte(target), durationMs, curve);
    }
}

void MNDRI_pitchfade(MNDRTRACK* track, int target, int durationMs, int curve) {
    if (track->implementation != nullptr) {
        // The clamp keeps the target within 16 bits and non-negative, so it survives the cast in
        // StartFade and can't be mistaken for the -1 that means no value.
        StartFade(track->fades[kFadePitch], track->implementation->GetPitchMult(),
                  Map::ClampInt(target, 0, 16384), durationMs, curve);
    }
}

void MNDRI_stretchfade(MNDRTRACK* track, int target, int durationMs, int curve) {
    if (track->implementation != nullptr) {
        StartFade(track->fades[kFadeStretch], track->implementation->GetStretchMult(),
                  Map::ClampInt(target, 2048, 8192), durationMs, curve);
    }
}

// Returns the value for the current moment, or -1 when the curve yields none, in which case the
// setters leave the track alone until a later pass. For a fade from 20 to 100, a quarter of the
// way through, curve 1 gives 40 and curve 2 gives 55.
int MNDRI_calcfade(MNDRFADESTATS& fade) {
    // Durations count modulo 65536, so only the low 16 bits matter.
    const uint32_t duration = fade.duration & 0xFFFF;
    // Unsigned subtraction keeps the elapsed time right when the clock wraps past zero.
    const uint32_t elapsed = milliseconds - fade.start;
    // A fade of no length is over at once.
    double t = duration != 0 ? static_cast<double>(elapsed) / duration : 1.0;
    if (!(t < 1.0)) {
        // The target has to be read before the record is reset to its defaults on the next line.
        const int target = fade.to;
        fade = MNDRFADESTATS{};
        return target;
    }
    const int from = fade.from;
    const int to = fade.to;
    const int difference = to - from;
    // The formulas below describe a fall from the higher value to the lower. A rising fade runs
    // them backwards by flipping t, so at a quarter of the way t becomes 0.75.
    if (difference >= 0) {
        t = 1.0 - t;
    }
    double factor = -1.0;
    switch (fade.curve & 127) {
        case 1:
            factor = 1.0 - t;
            break;
        case 2:
            factor = 1.0 - t * t;
            break;
        case 3:
            // The factor is 0.04 / t, which exceeds 1 while t is below 0.04. A falling fade
            // therefore holds its level at the start, and a rising one gets no new value near the
            // end until the target is set. The test for t above zero avoids a division by zero.
            factor = t > 0.0 ? (1.0 / t) / 25.0 : -1.0;
            break;
        default:
            break;
    }
    // Unknown curves also end up here, so such a fade makes no steps and jumps to its target once
    // the duration is over.
    if (factor < 0.0 || factor > 1.0) {
        return -1;
    }
    const int lower = from < to ? from : to;
    return static_cast<int>(std::abs(difference) * factor + lower);
}

void MNDRI_setfadevolume(MNDRTRACK* track) {
    if (track->fades[kFadeVolume].curve < 0 || track->implementation == nullptr) {
        return;
    }
    const int value = MNDRI_calcfade(track->fades[kFadeVolume]);
    if (value >= 0) {
        // The track's percentage scales the faded value with integer division: 127 at 50 percent
        // gives 63.
        const int volume = value * track->volumePercent / 100;
        // The setter is called only on a change, so passes that compute the same level cost no
        // call.
        if (track->implementation->GetVolume() != volume) {
            track->implementation->SetVolume(volume);
        }
    }
}

void MNDRI_setfadesfxlevel(MNDRTRACK* track) {
    if (track->fades[kFadeEffectSend].curve < 0 || track->implementation == nullptr) {
        return;
    }
    const int value = MNDRI_calcfade(track->fades[kFadeEffectSend]);
    if (value >= 0 && track->implementation->GetFXSendLevel(0) != value) {
        track->implementation->SetFXSendLevel(track->effectBus, value);
    }
}

void MNDRI_setfadedrylevel(MNDRTRACK* track) {
    if (track->fades[kFadeDryLevel].curve < 0 || track->implementation == nullptr) {
        return;
    }
    const int value = MNDRI_calcfade(track->fades[kFadeDryLevel]);
    if (value >= 0 && track->implementation->GetDryLevel() != value) {
        track->implementation->SetDryLevel(value);
    }
}

void MNDRI_setfadepitchmult(MNDRTRACK* track) {
    if (track->fades[kFadePitch].curve < 0 || track->implementation == nullptr) {
        return;
    }
    const int value = MNDRI_calcfade(track->fades[kFadePitch]);
    if (value >= 0 && track->implementation->GetPitchMult() != value) {
        track->implementation->SetPitchMult(value);
    }
}

void MNDRI_setfadetimestretch(MNDRTRACK* track) {
    if (track->fades[kFadeStretch].curve < 0 || track->implementation == nullptr) {
        return;
    }
    const int value = MNDRI_calcfade(track->fades[kFadeStretch]);
    if (value >= 0 && track->implementation->GetStretchMult() != value) {
        track->implementation->SetStretchMult(value);
    }
}
