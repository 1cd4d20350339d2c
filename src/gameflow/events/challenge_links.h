#pragma once

// What the challenge events ask of the other mediators and services: the
// character, music, overlay, world, camera and HUD mediators' operations, the
// gesture-classifier archives, the crowd sounds of the sound module, the
// load-screen transition, the unplug monitor and the microphone. The
// defaults of the character, music, overlay, world, camera and HUD
// operations reach the event's own mediators; for what is not built yet the
// default answers keep an event moving and do nothing else. Tests install
// fakes that record the calls.

#include <cstdint>

class cStage;
class iGameEvent;

class iChallengeLinks {
public:
    virtual ~iChallengeLinks() = default;

    // Character mediator: the defaults drive the event's cCharacterMediator
    // (character_event_links.cpp).
    virtual void AddRiderDefinition(iGameEvent& event, int32_t slot);
    virtual void LoadCharacters(iGameEvent& event);
    virtual void LinkToStage(iGameEvent& event);
    virtual void LoadDefaultCharacterPositions(iGameEvent& event);
    virtual void LoadCharacterPositionsFromChoreographies(iGameEvent& event);
    virtual void SetInitialStagePositions(iGameEvent& /*event*/) {}
    virtual void PlacePlayers(iGameEvent& event);
    // The intro of the characters, then of the camera.
    virtual void StartIntro(iGameEvent& event);
    // Whether an entrance animation has completed; an event without
    // characters has no entrance to wait for.
    virtual bool EntryAnimationCompleted(iGameEvent& event);
    virtual void LoadChoreographies(iGameEvent& event);
    virtual void StartGame(iGameEvent& event);
    // Starts the exit animations (the character mediator posts the
    // exit-animation-begin message).
    virtual void StartOutro(iGameEvent& event);
    // The stage the event dances on, which the world mediator owns; without
    // one the characters are neither linked to a stage nor placed on its
    // grid.
    virtual cStage* EventStage(iGameEvent& event);

    // Camera and world mediators.
    virtual void SetCameraType(iGameEvent& event, int32_t type);
    // Targets the contestants' characters and initialises the cameras at the
    // origin looking along the Y axis.
    virtual void InitializeCameras(iGameEvent& event);
    virtual void SetDefaultStagePositions(iGameEvent& event);

    // HUD mediator. The default switches the event's HUD mediator.
    // HUD player 0 follows contestant 0's character and, with more than one
    // contestant, HUD player 1 contestant 1's.
    virtual void LinkHudToRiders(iGameEvent& event);
    virtual void EnableHUD(iGameEvent& event);
    virtual void DisableHUD(iGameEvent& event);

    // Overlay mediator. An empty name counts as an overlay that closes at
    // once.
    virtual void ShowOverlay(iGameEvent& event, bool intro);
    virtual bool IsShowingOverlay(iGameEvent& event);
    // Reports once that the overlay last shown has closed.
    virtual bool IsFinishedShowingOverlay(iGameEvent& event);

    // Music mediator and the gesture-classifier archives.
    virtual void LoadSong(iGameEvent& event);
    virtual void ProcessLoadedSong(iGameEvent& event);
    virtual void StartMusic(iGameEvent& event);
    virtual void EndMusic(iGameEvent& event);
    virtual void EndSFX(iGameEvent& event);
    virtual void LoadSvmBanks(iGameEvent& event);
    virtual void ProcessSvmBanks(iGameEvent& event);

    // The sound schema's classes through the game's shared sound handles:
    // an instance of a class with its member-data words, null when the class
    // is not in the schema or no instance could be made.
    virtual void* CreateSoundInstance(const char* className, const int32_t* memberData,
                                      int32_t words);
    // Binds the class handle to the class's interface id for a retry.
    virtual void BindSoundClass(const char* className);
    virtual void ReleaseSoundInstance(void* instance);

    // The load-screen transition manager's state and its readied-for-
    // leaving-the-game flag; the default reads the application's manager.
    virtual int32_t TransitionState();
    virtual bool TransitionFromGame();

    // The unplug monitor (the default reads the application's monitor) and
    // the microphone (the default drives the game's microphone when made).
    virtual void SetLockedController(int32_t slot, int32_t channel);
    virtual void ClearLockedController(int32_t slot, int32_t channel);
    virtual void ClearLockedControllers();
    virtual void SetMicrophoneRequired(bool required);
    virtual void MuteMicrophone(bool muted);
    virtual void UpdateMicrophone();
};

// The crowd ambience of the sound-class registry ("crowd_persistent") with
// its two member-data words, 10 and the sound effects' crowd wet amount:
// the event's during the entrance, the music's over the end of the song.
struct tPersistentCrowd {
    static constexpr int32_t kFirstWord = 10;
    void* instance = nullptr;
    int32_t memberData[2] = {kFirstWord, 0};
};
// Makes the record (the wet amount clamped to 0..32767) and its instance
// through the links' registry, binding the class and trying once more when
// the first creation fails; after a second failure the record has no
// instance and the crowd stays silent.
tPersistentCrowd* StartPersistentCrowd(int32_t wetAmount);
// Releases the instance, frees the record and clears the pointer; null is
// accepted.
void StopPersistentCrowd(tPersistentCrowd*& crowd);
// A registry instance of `className`, bound and tried once more when the
// first creation fails; null after the second failure.
void* CreateSoundInstanceWithRetry(const char* className, const int32_t* memberData, int32_t words);

iChallengeLinks& ChallengeLinks();
// Null puts the default back.
void SetChallengeLinks(iChallengeLinks* links);
