#pragma once

// What the audio layer asks of the game above it: the message bus's audio
// events, the microphone-needed monitor, the karaoke scorer's tables, the
// UI's movie player and voice-over flag, the application's modules and the
// main game camera. The audio library does not link the game, so these are
// answered by the game's audio-root link; by default they do nothing (tests
// install recording ones).

#include <cstdint>

namespace Audio {

// Calls on the absent parts, in the words of the parts themselves.
enum class eStandInCall : int {
    // Calls of game code on the sound effects that reach them through here;
    // the game's audio-root link hands them to the root's cSfx.
    kSfxSystemPause,
    kSfxSystemResume,
    kSfxInGameStart,
    kLoadScoreTables,
    kUnloadScoreTables,
};

// The UI's movie player answers whether a movie is active through this
// query while it exists; null: no movie.
using MovieActiveQuery = bool (*)();
inline MovieActiveQuery& MovieActiveQuerySlot() {
    static MovieActiveQuery query = nullptr;
    return query;
}
inline void SetMovieActiveQuery(MovieActiveQuery query) {
    MovieActiveQuerySlot() = query;
}

class iAudioStandIns {
public:
    virtual ~iAudioStandIns() = default;
    virtual void Call(eStandInCall /*call*/) {}
    // The next audio event read from the bus this frame (0 start, 1 stop,
    // 2 restart); false when there is none. The game reads them from its
    // message bus; the stand-in has none.
    virtual bool NextAudioEvent(int32_t* /*event*/) { return false; }
    // The microphone is required and not plugged in (the game asks its
    // unplug monitor; the audio area does not reach the console shell).
    virtual bool IsMicrophoneNeeded() { return false; }
    // The UI's full-screen movie player has a movie.
    virtual bool IsMovieActive() {
        const MovieActiveQuery query = MovieActiveQuerySlot();
        return query != nullptr && query();
    }
    // The application's modules; the game has only its front end so far.
    virtual bool HasFrontEndModule() { return true; }
    virtual bool HasGameModule() { return false; }
    virtual void* GetGameModule() { return nullptr; }
    // The world-to-camera matrix of the running game's main camera (row
    // vectors: a point times the matrix); false, leaving `matrix` alone,
    // when there is none.
    virtual bool GetMainCameraMatrix(float (&/*matrix*/)[4][4]) { return false; }
    // The sound effects' voice-over countdown ran out: the UI's voice-over
    // flag is cleared.
    virtual void VoiceOverEnded() {}
};

// The stand-ins in use; null puts back the ones that do nothing.
void SetAudioStandIns(iAudioStandIns* standIns);
iAudioStandIns& AudioStandIns();

}  // namespace Audio
