#pragma once

// What the karaoke lane, its sparks, the bubble and the sabotage icon read
// of the rest of the game: the song player's clock, chart and soundtrack
// data, the microphone, the karaoke scorer, the frame counter, the effect
// textures and the move query. The default reads the real song player,
// microphone, application and graphics manager, the chunk scores the game
// flow installs and the dancers' move queries through the HUD's dance links
// (the next sequence begin on the dancer's target timeline). Tests install
// scripted stand-ins.

#include <cstdint>

namespace Audio {
class cSongInfo;
}

class iHudKaraoke {
public:
    static constexpr float kNoVoice = -10000.0f;

    virtual ~iHudKaraoke() = default;
    // The song player's song time in seconds.
    virtual float SongTime() = 0;
    // The loaded chart, or null when there is none or it is still loading.
    virtual Audio::cSongInfo* Chart() = 0;
    // The soundtrack's karaoke display time; 0 without soundtrack data.
    virtual float KaraokeTimeDisplayed() = 0;
    virtual float MicrophoneRms() = 0;
    // Signed semitones from the target note; kNoVoice when nobody sings.
    virtual float PitchMatchLevel() = 0;
    // The first scorer's chunk score of a vertex; negative when unscored.
    virtual float ChunkScore(int vertex) = 0;
    // The application's frame number.
    virtual uint32_t FrameNumber() = 0;
    // The renderer texture of an effect-texture slot; -1 while unbound.
    virtual int EffectTexture(int slot) = 0;
    // The time in ms of the dancer's next sequence begin after `nowMs`;
    // false when no sequence lies ahead.
    virtual bool NextSequenceBeginMs(int32_t dancer, int32_t nowMs, int32_t& at) = 0;
};

iHudKaraoke& HudKaraoke();
// Null puts the default back.
void SetHudKaraoke(iHudKaraoke* karaoke);
// Where the default reads the chunk scores: the game flow installs the
// karaoke scorer's; null (the start) counts every chunk as unscored.
using HudChunkScores = float (*)(int32_t vertex);
void SetHudChunkScores(HudChunkScores scores);
