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
};

class cMilestones {
public:
    void ModuleSwitch(const char* name);
    void EventState(const iGameEvent& event);
    void MusicStarted(int32_t songId);
    void MusicEnded(int32_t songId);
};

cMilestones& Milestones();
// Null: nobody listens.
void SetMilestoneListener(iMilestoneListener* listener);
