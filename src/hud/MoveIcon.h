#pragma once

// One timed cue of a dancer (a move-type name and a pie that fills from 1 to
// 17 over the cue's duration) and the three kinds the HUD shows: the current
// move (with four lights grading the quarters of a groovy), the upcoming
// move and the special move. Icons are logic only; their elements draw them.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/itemdb/DanceTypes.h"
#include "hud/HUDElement.h"

class cHUDMan;

// What an icon sends with a state update: the element reads it through the
// address passed as the message's second argument.
struct tMoveIconState {
    int32_t pie = 1;
    const cVKString* name = nullptr;
};

class MoveIcon {
public:
    MoveIcon(eDancer dancer, int32_t id, eHUDElementID element, const cVKString& name, bool lights,
             float start, float duration);
    virtual ~MoveIcon() = default;
    MoveIcon(const MoveIcon&) = delete;
    MoveIcon& operator=(const MoveIcon&) = delete;

    virtual void update();
    virtual void updateHudState() = 0;

    int32_t getId() const { return mId; }
    void setPie(int32_t pie);

    eDancer mDancer;
    int32_t mId;
    eHUDElementID mElement;
    cVKString mName;
    float mStart;
    float mDuration;
    cHUDMan* mHudMan;
    float mProgress = 0.0f;
    int32_t mPie = 1;
    bool mDirty = true;
    bool mElementEnabled = false;
    bool mLightsOn;

protected:
    // Sends the state to the element when it changed.
    void sendState();

private:
    tMoveIconState mState;
};

class CurrentMoveIcon final : public MoveIcon {
public:
    enum eLightType : int32_t {
        kLightGood = 0,
        kLightAverage = 1,
        kLightBad = 2,
        kLightOff = 3,
    };

    CurrentMoveIcon(eDancer dancer, int32_t id, const cVKString& name, bool lights, float start,
                    float duration);

    void update() override;
    void updateHudState() override { sendState(); }

    void setLight(int32_t index, eLightType type);
    static eLightType getLightTypeFromScore(float score);
    float getGroovyFeedbackScore() const;

    int32_t mLightIndex = 0;
    float mScoreSum = 0.0f;
    int32_t mSampleCount = 0;
    eLightType mLights[4] = {kLightOff, kLightOff, kLightOff, kLightOff};
};

class UpcomingMoveIcon final : public MoveIcon {
public:
    UpcomingMoveIcon(eDancer dancer, int32_t id, const cVKString& name, bool lights, float start,
                     float duration)
        : MoveIcon(dancer, id, HUD_UPCOMINGMOVEICON, name, lights, start, duration) {}
    void updateHudState() override { sendState(); }
};

class SpecialMoveIcon final : public MoveIcon {
public:
    SpecialMoveIcon(eDancer dancer, int32_t id, const cVKString& name, bool lights, float start,
                    float duration)
        : MoveIcon(dancer, id, HUD_SPECIALMOVEICON, name, lights, start, duration) {}
    void updateHudState() override { sendState(); }
};
