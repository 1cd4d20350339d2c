#pragma once

// What the audio root asks of parts and services that are not built yet:
// the sound effects, the speech, the message bus, the
// microphone-needed monitor, the karaoke scorer's tables, the UI's movie
// player and the application's modules. Each
// part replaces its calls here when it lands; until then the root calls these
// stand-ins, which do nothing (tests install recording ones). The game
// answers the score-table calls with the karaoke scorer's tables.

#include <cstdint>

namespace Audio {

// Calls on the absent parts, in the words of the parts themselves.
enum class eStandInCall : int {
    kSfxPause,
    kSfxVoiceOverPause,
    kSfxSystemPause,
    kSfxResume,
    kSfxVoiceOverResume,
    kSfxSystemResume,
    kSfxInGameStart,
    kSfxInGameStop,
    kSfxInit,
    kSfxInitOplxAudioEngine,
    kSfxFeLoad,
    kSfxFeInit,
    kSfxFePurge,
    kSfxFeDeInit,
    kSfxInGameLoad,
    kSfxInGameInit,
    kSfxInGameDeInit,
    kSfxInGamePurge,
    kSfxCutsceneLoad,
    kSfxCutscenePurge,
    kSpeechLoadAnnouncer,
    kSpeechUnloadAllSpeakers,
    kSpeechInit,
    kSpeechDeInit,
    kLoadScoreTables,
    kUnloadScoreTables,
};

class iAudioStandIns {
public:
    virtual ~iAudioStandIns() = default;
    virtual void Call(eStandInCall /*call*/) {}
    // The user's volume for the sound effects.
    virtual void SetSfxVolume(float /*volume*/) {}
    // The next audio event read from the bus this frame (0 start, 1 stop,
    // 2 restart); false when there is none. The game reads them from its
    // message bus; the stand-in has none.
    virtual bool NextAudioEvent(int32_t* /*event*/) { return false; }
    // The microphone is required and not plugged in (the game asks its
    // unplug monitor; the audio area does not reach the console shell).
    virtual bool IsMicrophoneNeeded() { return false; }
    // The UI's full-screen movie player is playing.
    virtual bool IsMovieActive() { return false; }
    // The application's modules; the game has only its front end so far.
    virtual bool HasFrontEndModule() { return true; }
    virtual bool HasGameModule() { return false; }
    virtual void* GetGameModule() { return nullptr; }
};

// The stand-ins in use; null puts back the ones that do nothing.
void SetAudioStandIns(iAudioStandIns* standIns);
iAudioStandIns& AudioStandIns();

}  // namespace Audio
