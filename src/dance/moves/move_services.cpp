#include "dance/moves/move_services.h"

#include <cmath>

namespace {

const iSongBeats* sSongBeats = nullptr;

}  // namespace

cConstantTempoBeats::cConstantTempoBeats(float bpm, int numBeats)
    : mBpm(bpm > 0.0f && std::isfinite(bpm) ? bpm : 120.0f),
      mNumBeats(numBeats > 0 ? numBeats : 1),
      mBeatMs(60'000.0 / static_cast<double>(mBpm)) {}

float cConstantTempoBeats::BeatNumberToMs(int beat) const {
    return static_cast<float>(static_cast<double>(beat) * mBeatMs);
}

float cConstantTempoBeats::getBeatLength(int) const {
    // The grid reaches back before time 0, so the first beat is as long as
    // any other.
    return static_cast<float>(mBeatMs);
}

int cConstantTempoBeats::getBeatNumber(uint32_t ms) const {
    // The first beat at or after `ms`, checked against the float times the
    // grid answers so that both directions agree.
    const double estimate = std::ceil(static_cast<double>(ms) / mBeatMs);
    int beat =
        estimate >= static_cast<double>(mNumBeats - 1) ? mNumBeats - 1 : static_cast<int>(estimate);
    while (beat > 0 && static_cast<double>(BeatNumberToMs(beat - 1)) >= static_cast<double>(ms)) {
        --beat;
    }
    while (beat < mNumBeats - 1 &&
           static_cast<double>(BeatNumberToMs(beat)) < static_cast<double>(ms)) {
        ++beat;
    }
    return beat;
}

int SaturateToInt(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return 2147483647;
    }
    if (value < -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

int BeatToTimelineMs(const iSongBeats& beats, int beat) {
    return SaturateToInt(beats.BeatNumberToMs(beat));
}

const iSongBeats& DefaultSongBeats() {
    static const cConstantTempoBeats beats(120.0f);
    return beats;
}

const iSongBeats& SongBeats() {
    return sSongBeats != nullptr ? *sSongBeats : DefaultSongBeats();
}

void SetSongBeats(const iSongBeats* beats) {
    sSongBeats = beats;
}

tMoveHooks& MoveHooks() {
    static tMoveHooks hooks;
    return hooks;
}

bool GetCurrentEventInfo(int32_t* gameType, int32_t* danceStyle) {
    int32_t type = 0;
    int32_t style = 4;
    if (MoveHooks().currentEvent == nullptr || !MoveHooks().currentEvent(&type, &style)) {
        return false;
    }
    if (gameType != nullptr) {
        *gameType = type;
    }
    if (danceStyle != nullptr) {
        *danceStyle = style;
    }
    return true;
}

float WrapDiffToRange(float difference, float range) {
    const float half = range * 0.5f;
    if (difference > half) {
        return difference - range;
    }
    if (difference < -half) {
        return difference + range;
    }
    return difference;
}
