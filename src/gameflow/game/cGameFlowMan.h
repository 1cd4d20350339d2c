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
    // The sequence becomes the running one while the one running so far is
    // kept whole until the overlay has exited: the overlay's script that
    // asks for the change runs inside that sequence's event, whose overlay
    // mediator is the overlay's listener. It is purged at the next restart
    // or exit, or at an update with no overlay exit pending.
    void replaceSequenceFromOverlay(cGameEventSequence* sequence);

    cGameEventSequence* m_sequence = nullptr;
    cGameEventSequence* m_nextSequence = nullptr;
    cGameEventSequence* m_retiredSequence = nullptr;

private:
    void releaseRetiredSequence();
};
