/*
 * Lets the tests see what the natives ask of the game and decide what they get back. Each class
 * registers itself through a global setter, so a native under test reaches it as it would the real
 * object. Commands mostly append a text to the class's log in the order of the calls, while most
 * queries just return a field. Some manager calls also change the record they are handed, which
 * shows whether a native keeps its working copy. A test sets the answer fields, calls the native
 * and then compares the logs; since each object has its own log, the order between two objects is
 * not recorded.
 */
#pragma once

// Recording stand-ins of the game flow, the mode managers and the audio
// root for the "Game", "FEOverlay" and "FEAudio" natives' tests. Each
// installs itself while it lives and logs the calls it receives; its
// answers are fields the test sets.

#include <string>
#include <vector>

#include "gamedata/backend/FeRecords.h"
#include "ui/natives/fe_audio_links.h"
#include "ui/natives/fe_game_links.h"
#include "ui/vex/VexValue.h"

namespace nativestest {

// A native's answer of the runtime's undefined value.
inline bool IsUndefined(VexValue* value) {
    // A null pointer gives false, so a check with this also demands that the native answered at
    // all.
    return value != nullptr && value->isUndefined();
}

class RecordingGameLinks final : public iFEGameLinks {
public:
    RecordingGameLinks() { SetFEGameLinks(this); }
    // The link is set to null and not to an earlier object. When two instances overlap, the end of
    // the newer one leaves the older one unregistered.
    ~RecordingGameLinks() override { SetFEGameLinks(nullptr); }

    void SetNextModuleGameLoadScreen() override { log.emplace_back("next-module:game-load"); }
    void ResetLoadScreen() override { log.emplace_back("load-screen:reset"); }
    cVKString GetLoadScreen(int32_t type) override {
        // This query is logged, unlike most others, because tests check when the load screen is
        // asked for and with which type: type 1 gives "load-screen:get:1".
        log.push_back("load-screen:get:" + std::to_string(type));
        return cVKString(loadScreen.c_str());
    }
    int32_t GetLoadScreenTransitionType() override { return transitionType; }
    void ReadyLoadScreenAnimation(int32_t type, bool fromGame) override {
        // The ending tells where the transition starts: type 2 with fromGame false gives
        // "transition:ready:2:fe".
        log.push_back("transition:ready:" + std::to_string(type) + (fromGame ? ":game" : ":fe"));
    }
    void TakeLoadScreenGrab() override { log.emplace_back("transition:grab"); }

    bool HasCurrentEvent() override { return hasEvent; }
    int32_t CurrentEventGameType() override { return eventType; }
    int32_t CurrentEventDanceStyle() override { return eventStyle; }
    // Without an event the answer is 0, whatever the contestants field holds.
    int32_t CurrentEventContestants() override { return hasEvent ? contestants : 0; }
    void SetCurrentEventSkillLevel(int32_t slot, int32_t level) override {
        log.push_back("event:skill:" + std::to_string(slot) + "=" + std::to_string(level));
    }
    void ChangeCurrentEventDanceStyle(int32_t style) override {
        // The new style is kept as well as logged, so a later CurrentEventDanceStyle sees the
        // change.
        eventStyle = style;
        log.push_back("event:style:" + std::to_string(style));
    }
    bool RequestChoreographyReplay() override {
        // A replay is granted only for a current event of type 65. The field is rewritten on every
        // call, so a refused request also clears an earlier granted one.
        replayRequested = hasEvent && eventType == 65;
        return replayRequested;
    }

    bool HasRunningGame() override { return runningGame; }
    void ResumeOverlay() override { log.emplace_back("overlay:resume"); }
    // Kept as numbers in a list of their own, so a test can compare the modes and their order
    // without parsing text.
    void SetOverlayExitModeAndPurge(int32_t mode) override { exitModes.push_back(mode); }
    void SetOverlayAllowPause(bool allow) override { allowPause = allow; }
    void OnUnpauseFocus(bool flag) override {
        log.push_back(std::string("game:unpause-focus:") + (flag ? "1" : "0"));
    }
    void SwitchInGameAntiAliasing(bool on, bool immediate, bool flag) override {
        // The three flags become digits in the order of the parameters: on, not immediate and flag
        // set gives "game:aa:101".
        log.push_back(std::string("game:aa:") + (on ? "1" : "0") + (immediate ? "1" : "0") +
                      (flag ? "1" : "0"));
    }
    int32_t GetPauseController() override { return pauseController; }
    void SetInitialScreenTarget(int32_t screen) override {
        log.push_back("mission:screen:" + std::to_string(screen));
    }

    const char* StageName(int32_t index) override {
        // The lower bound is tested before the cast, since -1 as a size_t would be a huge index.
        // Every index without a name gives null, so an empty list means null for all stages.
        return index >= 0 && index < int32_t(stageNames.size()) ? stageNames[size_t(index)]
                                                                : nullptr;
    }

    bool GetMoveHint(int32_t, t2Vector& hint) override {
        // The hint is written even when the answer is false, so a caller has to go by the return
        // value. The dancer's number is ignored, and both dancers get the same answers.
        hint = moveHint;
        return hasMoves;
    }
    bool IsInOkPosition(int32_t) override { return inOkPosition; }
    int32_t GetGroovyStatus(int32_t) override { return groovyStatus; }
    bool HasValidTargetGroovy(int32_t) override { return validTargetGroovy; }

    std::vector<std::string> log;
    std::vector<int32_t> exitModes;
    std::string loadScreen = "loading/imageloader1";
    int32_t transitionType = 2;
    // There is no event by default, so a test of an event native has to switch one on and choose
    // its type.
    bool hasEvent = false;
    int32_t eventType = -1;
    int32_t eventStyle = 0;
    int32_t contestants = 1;
    bool replayRequested = false;
    bool runningGame = false;
    bool allowPause = true;
    int32_t pauseController = 0;
    // Only the pointers are stored. The names must outlive this object, as string literals do.
    std::vector<const char*> stageNames;
    bool hasMoves = true;
    t2Vector moveHint{0.0f, 0.0f};
    bool inOkPosition = true;
    int32_t groovyStatus = 0;
    bool validTargetGroovy = false;
};

class RecordingManagers final : public iFEModeManagers {
public:
    RecordingManagers() { SetFEModeManagers(this); }
    ~RecordingManagers() override { SetFEModeManagers(nullptr); }

    // Free play queues what it is given unless the test refuses it.
    bool QueueFreePlayEvent(const tFEFreePlaySetup& setup, cVKString& refusal) override {
        // The set-up is recorded before the answer is given, so a refused one also appears in the
        // list and in the log.
        freePlay.push_back(setup);
        log.emplace_back("free-play");
        if (!freePlayAnswer) {
            // The text is set only on a refusal; StartGame repeats it in its line on the error
            // output.
            refusal = cVKString("the test refuses it");
        }
        return freePlayAnswer;
    }
    void QueuePracticeEvent(const tFEPracticeSetup& setup) override {
        practice.push_back(setup);
        log.emplace_back("practice");
    }
    void QueueTutorialEvent(const tFEPracticeSetup& setup) override {
        // Tutorials share the list with practice events. Only the log tells which of the two calls
        // was made.
        practice.push_back(setup);
        log.emplace_back("tutorial");
    }
    void ContinueTutorial() override { log.emplace_back("tutorial:continue"); }
    void PrepareTrial(tTrialFlow& flow) override {
        log.emplace_back("trial:prepare");
        // The fields get values a test can tell from its own starting values, so a copy that was
        // not written back shows in whichever field is compared.
        flow.slotId = 4;
        flow.currentTrialEvent = 0;
        flow.trialEvents[0] = {11, 30};
        flow.trialEvents[1] = {12, 7};
        flow.previousFlow = 6;
    }
    void SetupTrialDanceEvent(const tTrialFlow&) override { log.emplace_back("trial:dance"); }
    void SetupTrialKaraokeEvent(const tTrialFlow&) override { log.emplace_back("trial:karaoke"); }
    void SetupChoreographyEvent(tChoreographyFlow& flow) override {
        log.emplace_back("choreography:setup");
        // The flow comes in by reference, and these two changes reveal whether the calling native
        // stores its copy or drops it.
        flow.level = 4;
        flow.choreographyName = cVKString("edited");
    }

    // Every show step marks its copy, so a test sees whether it was kept.
    void GenerateEvents(tStarShow& show) override { Mark(show, "generate"); }
    void LaunchNextChallenge(tStarShow& show) override { Mark(show, "launch-challenge"); }
    bool GoToNextEvent(tStarShow& show) override {
        // The show is marked before the answer is given, so even a false answer leaves a trace in
        // the record.
        Mark(show, "next-event");
        return nextEventAnswer;
    }
    void SaveData(tStarShow& show) override { Mark(show, "save"); }
    void LaunchIntroCutScene(tStarShow& show) override { Mark(show, "intro"); }
    void LaunchOutroCutScene(tStarShow& show) override { Mark(show, "outro"); }
    void PushEventSongAndChoreography(const tStarShow&, int32_t event) override {
        log.push_back("push-event:" + std::to_string(event));
    }
    // The show's tables answer from the test's own: the types as set, a
    // computer contestant's level 10 * character + style.
    int32_t AllowedGameTypes(int32_t* table, int32_t players, int32_t remotes) override {
        // The counts are logged as received, so 3 players and 1 remote give "allowed:3:1".
        log.push_back("allowed:" + std::to_string(players) + ":" + std::to_string(remotes));
        // The interface passes no capacity, so a test must keep allowedTypes within the size of
        // the caller's table.
        for (size_t i = 0; i < allowedTypes.size(); ++i) {
            table[i] = allowedTypes[i];
        }
        return static_cast<int32_t>(allowedTypes.size());
    }
    int32_t CpuStyleLevel(const tStarShow&, const tContestant& contestant, int32_t style) override {
        return 10 * contestant.index + style;
    }
    void SetContestantStats(int32_t dancer, int32_t level, int32_t skill, bool flag) override {
        // The parts follow the parameters: "stats:1:2:3:1" is dancer 1, level 2, skill 3 with the
        // flag set.
        log.push_back("stats:" + std::to_string(dancer) + ":" + std::to_string(level) + ":" +
                      std::to_string(skill) + ":" + (flag ? "1" : "0"));
    }

    std::vector<std::string> log;
    std::vector<tFEPracticeSetup> practice;
    std::vector<tFEFreePlaySetup> freePlay;
    bool freePlayAnswer = true;
    bool nextEventAnswer = true;
    std::vector<int32_t> allowedTypes;

private:
    void Mark(tStarShow& show, const char* step) {
        // Each step adds 100 to numRemotes. A count of 1 reads 101 after one kept step and stays 1
        // when the native dropped its copy.
        log.emplace_back(step);
        show.numRemotes += 100;
    }
};

class RecordingAudioLinks final : public iFEAudioLinks {
public:
    RecordingAudioLinks() { SetFEAudioLinks(this); }
    ~RecordingAudioLinks() override { SetFEAudioLinks(nullptr); }

    void MusicLoadTrack(const char* folder, bool synchronous) override {
        // The folder is appended to a std::string, so it must not be null.
        log.push_back(std::string("music:load:") + folder + (synchronous ? ":sync" : ":async"));
    }
    void MusicFePause() override { log.emplace_back("music:fe-pause"); }
    void MusicFeResume() override { log.emplace_back("music:fe-resume"); }
    void SetPreviewFade(bool faded) override {
        log.push_back(std::string("fade:") + (faded ? "1" : "0"));
    }
    void PreviewStart(int32_t id) override { log.push_back("preview:" + std::to_string(id)); }
    void PreviewEnd() override { log.emplace_back("preview:end"); }
    bool SongIsPlaying() override { return songPlaying; }
    void SongGotoEnd() override { log.emplace_back("song:goto-end"); }
    float SongTimeSeconds() override { return songTime; }
    // The same answer is given for every song id; the default of -1 stays until a test sets
    // another.
    int32_t AltTrackId(int32_t) override { return altTrack; }
    void MuteMicrophone(bool muted) override {
        log.push_back(std::string("mic:mute:") + (muted ? "1" : "0"));
    }
    void SpeechStart(const char16_t* text, int32_t tone, int32_t speaker, float) override {
        // The text is copied, so it remains readable after the caller's buffer is gone. Only the
        // last speech is kept, while the log holds the tone and speaker of each one; the final
        // parameter is not recorded.
        speech = text;
        log.push_back("speech:" + std::to_string(tone) + ":" + std::to_string(speaker));
    }
    tFESoundEntry* FindSound(eFESoundMap map, const char* name) override {
        // Every map other than kSingle is looked up in the persistent list.
        std::vector<tFESoundEntry>& entries = map == eFESoundMap::kSingle ? single : persistent;
        for (tFESoundEntry& entry : entries) {
            if (std::string(entry.name) == name) {
                // The pointer leads into the test's own vector, so changes made through it can be
                // checked there. Adding entries afterwards may move them and leave the pointer
                // invalid.
                return &entry;
            }
        }
        return nullptr;
    }

    std::vector<std::string> log;
    std::vector<tFESoundEntry> single;
    std::vector<tFESoundEntry> persistent;
    std::u16string speech;
    bool songPlaying = false;
    float songTime = 0.0f;
    int32_t altTrack = -1;
};

}  // namespace nativestest
