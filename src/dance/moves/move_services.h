#pragma once

// What the dance moves ask of their neighbours: the loaded song's beat grid,
// the dancer's animation controller, the current game event and the cue
// player. Each is reached through a small interface here so that the moves
// work before those services exist and tests can put in their own.

#include <cstdint>

// The soundtrack data of the loaded song as the dance code reads it: the
// nominal tempo and the beat map. Beats are numbered from 0.
class iSongBeats {
public:
    virtual ~iSongBeats() = default;
    // Beats per minute; 0 until the track's beat information sets it.
    virtual float BPM() const = 0;
    virtual int getNumBeats() const = 0;
    // The beat's length in ms: the difference to the previous beat's time.
    virtual float getBeatLength(int beat) const = 0;
    // The beat's time in ms.
    virtual float BeatNumberToMs(int beat) const = 0;
    // The first beat whose time is at or after `ms`, the last beat when none.
    virtual int getBeatNumber(uint32_t ms) const = 0;
};

// A beat grid of constant tempo with beat 0 at time 0. It stands in for the
// song player's soundtrack data until songs load, and the content tools use
// it to turn a choreography's beats into times and back.
class cConstantTempoBeats final : public iSongBeats {
public:
    static constexpr int kDefaultBeats = 65'536 + 64;

    explicit cConstantTempoBeats(float bpm, int numBeats = kDefaultBeats);

    float BPM() const override { return mBpm; }
    int getNumBeats() const override { return mNumBeats; }
    float getBeatLength(int beat) const override;
    float BeatNumberToMs(int beat) const override;
    int getBeatNumber(uint32_t ms) const override;

private:
    float mBpm;
    int mNumBeats;
    double mBeatMs;
};

// Truncates toward zero, saturating at the int range; NaN gives 0.
int SaturateToInt(float value);

// A beat's time as the timelines hold it: whole milliseconds, truncated and
// kept inside the int range.
int BeatToTimelineMs(const iSongBeats& beats, int beat);

// The loaded song's beats. Without a song, a 120 beats-per-minute grid
// answers, so that timelines and grading never divide by a zero beat.
const iSongBeats& SongBeats();
// Installs the loaded song's beats (null: none loaded). The object must
// outlive its use.
void SetSongBeats(const iSongBeats* beats);
// The grid answered while no beats are installed: 120 beats a minute from
// time 0.
const iSongBeats& DefaultSongBeats();

// The part of a dancer's animation controller that the moves drive. Layer 3
// is the dance layer.
class iDancerAnimation {
public:
    static constexpr int kDanceLayer = 3;
    static constexpr int kNoAnimation = 310;

    virtual ~iDancerAnimation() = default;
    // The layer's current AI animation, kNoAnimation when none.
    virtual int getCurrentAnimID(int layer) const = 0;
    // Starts an AI animation unless it is already current and not forced.
    virtual void play(int animId, bool force, float blendTime) = 0;
    // Length in seconds of the layer's current animation (0 when none).
    virtual float getCurrentAnimLength(int layer) const = 0;
    // Played fraction 0..1 of the layer's current animation.
    virtual float getCurrentAnimFramePercent(int layer) const = 0;
    // Position (fraction 0..1) and playback rate of layer 3's animation.
    virtual void setAnimPosition(float fraction) = 0;
    virtual void setAnimTimescale(float scale) = 0;
};

// The game event in force and the sound cues. Until the game flow and the
// sound effects exist nothing is installed: there is no current event and
// cues go nowhere.
struct tMoveHooks {
    // The current event's game type and dance style; false when there is
    // no current event.
    bool (*currentEvent)(int32_t* gameType, int32_t* danceStyle) = nullptr;
    // A cue sound for a dancer; plays nothing on this game.
    void (*playCue)(int cue, int dancer) = nullptr;
};

tMoveHooks& MoveHooks();

// The current event's game type and dance style, false when there is none.
bool GetCurrentEventInfo(int32_t* gameType, int32_t* danceStyle);

// A difference wrapped once into a range of `range` centred on 0.
float WrapDiffToRange(float difference, float range);
