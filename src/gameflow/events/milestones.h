#pragma once

// The game's milestones for tests and tools: module switches, event state
// changes and the start and end of each song, told to a listener as they
// happen. Nothing listens unless a listener is installed (the host program
// installs one that writes them to a file with their virtual times).

#include <cstdint>

class iGameEvent;

class iMilestoneListener {
public:
    virtual ~iMilestoneListener() = default;
    // `name` is the module's name.
    virtual void ModuleSwitch(const char* name) { (void)name; }
    // `kind` names the event class ("dance", "karaoke", "edition").
    virtual void EventState(const char* kind, int32_t gameType, int32_t state) {
        (void)kind;
        (void)gameType;
        (void)state;
    }
    virtual void MusicStarted(int32_t songId) { (void)songId; }
    virtual void MusicEnded(int32_t songId) { (void)songId; }
    // The menus' music (or a cut scene's) started to play the region at
    // map node `node` of the song in `folder`.
    virtual void MusicRegion(const char* folder, int32_t node) {
        (void)folder;
        (void)node;
    }
    // A karaoke sabotage of `kind` announced, to start at `startMs` of the
    // song.
    virtual void SabotageAnnounced(int32_t kind, int32_t startMs) {
        (void)kind;
        (void)startMs;
    }
    // `dancer`'s flourish star level became `level` (0 plain, 1 on fire, 2
    // the top level): raised by a flourish, lost with the gauge.
    virtual void FlourishLevel(int32_t dancer, int32_t level) {
        (void)dancer;
        (void)level;
    }
    // The tutorial entered `stage` (0 to 20) in `phase` (its event's phases:
    // 0 first try, 1 the first failure explained, 2 second try, 3 the
    // failure explained, 4 an explanation); again on each change of phase.
    virtual void TutorialStage(int32_t stage, int32_t phase) {
        (void)stage;
        (void)phase;
    }
    // A contestant's result as the round publishes it; `kind` as above.
    virtual void EventResult(const char* kind, int32_t player, int32_t percent) {
        (void)kind;
        (void)player;
        (void)percent;
    }
};

class cMilestones {
public:
    void ModuleSwitch(const char* name);
    void EventState(const iGameEvent& event);
    void MusicStarted(int32_t songId);
    void MusicEnded(int32_t songId);
    void SabotageAnnounced(int32_t kind, int32_t startMs);
    void TutorialStage(int32_t stage, int32_t phase);
    void FlourishLevel(int32_t dancer, int32_t level);
    void EventResult(bool dance, int32_t player, int32_t percent);
};

cMilestones& Milestones();
// Null: nobody listens. A listener also hears the application's module
// switches, by class name.
void SetMilestoneListener(iMilestoneListener* listener);
// A second listener, heard after the one above whether or not that one is
// installed (the host program's frame pacing follows the game's sections
// with or without --milestones). Null: none.
void SetMilestoneObserver(iMilestoneListener* observer);

// Writes every milestone as a line "<virtual ms> <what>" to `path` (the host
// program's --milestones): "module cGame", "event dance 3", "music start 30",
// "music end 30", "sabotage 10 31500" (kind, start in song ms), "tutorial 8 0"
// (stage, phase), "flourish 0 1" (dancer, star level), "music region
// fe/spotlight 3" (song folder, map node). False (and nothing installed) when
// the file cannot be created.
bool WriteMilestonesTo(const char* path);
// Writes every published result as a line "<virtual ms> result <kind>
// <player> <percent>" ("result dance 0 85") to `path` (the host program's
// --results), apart from the milestones so that their order stays that of
// the game's flow. False when the file cannot be created.
bool WriteResultsTo(const char* path);
