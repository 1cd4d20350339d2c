#pragma once

// What the character controls ask of their character and of the game around
// it, behind two seams so that the controls work (and are tested) before
// every neighbour exists:
//  - iControlBody: the controlled character, its animation controller, its
//    brain's remote and its effects. cRiderControlBody answers for a cRider;
//    tests hand a control their own body.
//  - iControlGame: the current event, the results and thresholds the exit
//    animation is chosen by, the HUD, the sound effects and the
//    application's frame counter. The stand-in answers as a game
//    whose event, scoring, HUD and sounds are not there yet: event values
//    from the move hooks, the stage's default intro time (1.0 s), the end
//    thresholds 51/75/80, a 0 % result, sounds that go nowhere, and HUD
//    calls that go through iControlHud.
//  - iControlHud: a player's HUD elements. The HUD installs its own
//    (InstallHudLinks) at the game's start; the stand-in shows
//    nothing.

#include <cstdint>

#include "characters/rider/RiderFacialState.h"
#include "characters/rider/brain_types.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector4.h"
#include "dance/moves/move_services.h"

class cRider;
class cStage;
class GroovyMove;

class iControlBody : public iDancerAnimation {
public:
    static constexpr int kFacialLayer = 2;

    virtual int32_t peepIndex() const = 0;
    // eCharacter; 6 is the practice trainer.
    virtual int32_t character() const = 0;
    virtual bool isGuy() const = 0;
    // The brain's eBrainType, kBrainUnset without a brain.
    virtual int32_t brainType() const = 0;
    virtual int32_t skillLevel() const = 0;
    virtual cStage* stage() const = 0;

    virtual int getCurrentAnimCategory(int layer) const = 0;
    // Time scale 0 on every layer with a current sequence.
    virtual void freezeAnimation() = 0;
    // Controller emptied, blend time scale as at character set-up.
    virtual void resetAnimation() = 0;
    // The facial layer's current sequence gets the model's facial graft mask.
    virtual void setFacialGraftMask() = 0;
    // Skeleton, bounds, overlap list and focus rebuilt from the new pose.
    virtual void settlePose() = 0;

    virtual t4Vector position() const = 0;
    virtual void setPosition(const t4Vector& position) = 0;
    virtual void setInStepPosition(const t4Vector& position) = 0;
    // Pose becomes (position, orientation): world and previous world matrix
    // rebuilt, motion zero.
    virtual void setPose(const t4Vector& position, const tQuaternion& orientation) = 0;
    virtual void setFacialState(const cRiderFacialState& state) = 0;

    virtual void setControlState(eControlState state) = 0;
    virtual void resetDanceState() = 0;
    virtual void setSpineForce() = 0;

    virtual void brainInit() = 0;
    virtual void vibrationReset() = 0;
    // The local human's remote (only a brain of type 0 has one).
    virtual void pauseRecognition() = 0;
    virtual void resumeRecognition() = 0;
    virtual void clearVibrations() = 0;
    virtual void biasPad(const GroovyMove& groovy, float weight) = 0;

    virtual bool hasView() const = 0;
    virtual int32_t viewIndex() const = 0;
    virtual void resetView() = 0;

    // Effects (the effects that the character does not have are skipped).
    virtual void resetEffects() = 0;
    virtual void comboChargeState(int32_t state) = 0;
    virtual void comboStrike() = 0;
    virtual void onFireStart() = 0;
    virtual void onFireStop(bool a, bool b) = 0;
    virtual void luminaroStart() = 0;
    virtual void luminaroStop(bool a) = 0;
};

class iControlGame {
public:
    virtual ~iControlGame() = default;

    // Back-end game type of the current event (0 without one).
    virtual int32_t gameType() const;
    // Dance style of the current event's song (4 without one).
    virtual int32_t danceStyle() const;
    virtual bool isReplay() const { return false; }
    // The front end's current flow (5 is the trial flow).
    virtual int32_t frontEndFlow() const { return 0; }
    // The percent of a dancer's result in the back-end data.
    virtual int32_t resultPercent(int32_t /*dancer*/) const { return 0; }
    virtual float editionValidity(int32_t /*dancer*/) const { return 0.0f; }
    virtual int32_t editedChoreographyLevel() const { return 0; }
    // End-animation thresholds of the scoring reference data.
    virtual int32_t endLowThreshold() const { return 51; }
    virtual int32_t endHighThreshold() const { return 75; }
    virtual int32_t endTrialHighThreshold() const { return 80; }
    // Intro camera transition of the current event's stage, in seconds.
    virtual float introDuration() const { return 1.0f; }
    // The application's update-frame counter.
    virtual uint32_t appFrame() const;
    virtual uint32_t random() const;

    // A player's HUD elements (by default through the installed iControlHud).
    virtual void displayHud(int32_t player, int32_t element, int32_t a, int32_t b);
    virtual void removeHud(int32_t player, int32_t element);
    // Message to a player's live HUD element; false when it has none.
    virtual bool messageHud(int32_t player, int32_t element, int32_t message, int32_t a, int32_t b);

    // A one-shot sound; `dancer` -1 plays it without position.
    virtual void playSound(int32_t /*type*/, int32_t /*dancer*/) {}
    // A looping sound; 0 when none started.
    virtual int32_t startLoop(int32_t /*type*/, int32_t /*dancer*/) { return 0; }
    virtual void setLoopParameter(int32_t /*loop*/, int32_t /*value*/) {}
    virtual void stopLoop(int32_t /*loop*/) {}
    // One crowd reaction ("crowd_single" with its value).
    virtual void crowdSound(int32_t /*value*/) {}
};

// A player's HUD elements, as the HUD manager keeps them; `element` is a HUD
// element id, `message` one of the HUD's messages.
class iControlHud {
public:
    virtual ~iControlHud() = default;
    virtual void display(int32_t /*player*/, int32_t /*element*/, int32_t /*a*/, int32_t /*b*/) {}
    virtual void remove(int32_t /*player*/, int32_t /*element*/) {}
    // False when the player has no such live element.
    virtual bool message(int32_t /*player*/, int32_t /*element*/, int32_t /*message*/,
                         int32_t /*a*/, int32_t /*b*/) {
        return false;
    }
};

// The installed HUD; the stand-in when none is installed.
iControlHud& ControlHud();
// Installs `hud` (borrowed); null puts the stand-in back.
void SetControlHud(iControlHud* hud);

// The installed game; the stand-in when none is installed.
iControlGame& ControlGame();
// Installs `game` (borrowed); null puts the stand-in back.
void SetControlGame(iControlGame* game);

// The character's answers for the controls.
class cRiderControlBody final : public iControlBody {
public:
    // Also routes the dancer effects' one-shot sounds through the installed
    // game, as the controls' own sounds go.
    void bind(cRider* rider);

    int getCurrentAnimID(int layer) const override;
    void play(int animId, bool force, float blendTime) override;
    float getCurrentAnimLength(int layer) const override;
    float getCurrentAnimFramePercent(int layer) const override;
    void setAnimPosition(float fraction) override;
    void setAnimTimescale(float scale) override;

    int32_t peepIndex() const override;
    int32_t character() const override;
    bool isGuy() const override;
    int32_t brainType() const override;
    int32_t skillLevel() const override;
    cStage* stage() const override;
    int getCurrentAnimCategory(int layer) const override;
    void freezeAnimation() override;
    void resetAnimation() override;
    void setFacialGraftMask() override;
    void settlePose() override;
    t4Vector position() const override;
    void setPosition(const t4Vector& position) override;
    void setInStepPosition(const t4Vector& position) override;
    void setPose(const t4Vector& position, const tQuaternion& orientation) override;
    void setFacialState(const cRiderFacialState& state) override;
    void setControlState(eControlState state) override;
    void resetDanceState() override;
    void setSpineForce() override;
    void brainInit() override;
    void vibrationReset() override;
    void pauseRecognition() override;
    void resumeRecognition() override;
    void clearVibrations() override;
    void biasPad(const GroovyMove& groovy, float weight) override;
    bool hasView() const override;
    int32_t viewIndex() const override;
    void resetView() override;
    void resetEffects() override;
    // The triggers reach the dancer's effects through its back-pointers and
    // do nothing while an effect is not linked.
    void comboChargeState(int32_t state) override;
    void comboStrike() override;
    void onFireStart() override;
    void onFireStop(bool fade, bool sound) override;
    void luminaroStart() override;
    void luminaroStop(bool sound) override;

private:
    cRider* m_rider = nullptr;
};
