#pragma once

// A human player's brain: the player's input object and remote, bound by the
// character mediator, and the remote's rumble record.

#include "characters/rider/BaseBrain.h"
#include "dance/pad/GoodVibration.h"

class cInput;
class cPadDevice;
class cVkReplayFrame;

class cPlayer : public cBaseBrain {
public:
    explicit cPlayer(eBrainType type) : cBaseBrain(type) {}

    void generateDanceInput() override = 0;
    void vibrationUpdate() override;
    void vibrationReset() override;
    // The stronger of the current and the new bump.
    void vibrationBump(float strength) override;
    void vibrationRumble(float strength) override;

    virtual cInput* getInput() { return m_input; }
    // Replays carry no dance input: both are empty.
    virtual void writeToReplayFrame(cVkReplayFrame*) {}
    virtual void readFromReplayFrame(cVkReplayFrame*) {}

    // The character mediator binds the player's input object and remote.
    void bindInput(cInput* input, cPadDevice* remote) {
        m_input = input;
        m_remote = remote;
    }
    cPadDevice* getRemote() const { return m_remote; }
    float getBump() const { return m_vibration.strength; }
    float getRumble() const { return m_vibration.level; }

protected:
    cInput* m_input = nullptr;
    cPadDevice* m_remote = nullptr;
    // strength: the bump, level: the rumble.
    cGoodVibration m_vibration;
};
