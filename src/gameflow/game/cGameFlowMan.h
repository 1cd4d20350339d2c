#pragma once

// The running event sequence and the one queued after it, tied to mission
// control. One instance, made on first use by whichever caller comes first
// and never deleted.

class cGameEventSequence;
class iGameEvent;

class alignas(16) cGameFlowMan {
public:
    // The instance, made when absent.
    static cGameFlowMan* get();
    static cGameFlowMan* instance;

    void init();
    void start();
    void update();
    void purge();
    void restart();
    void exit();
    // Leaving the game for the front end: the sequence queued behind the
    // running one is deleted, then the flow exits as `exit` does. A
    // sequence's own end keeps the queue (`exit`).
    void exitToFrontEnd();
    void pause();
    void unpause();
    iGameEvent* getCurrentEvent() const;

    // The sequence becomes the running one (owned from now on); a sequence
    // already running is purged first.
    void setSequence(cGameEventSequence* sequence);

    cGameEventSequence* m_sequence = nullptr;
    cGameEventSequence* m_nextSequence = nullptr;
};
