#pragma once

// The move-icon elements: the HUD movie draws the icons, these forward the
// icon state (pie and move-type name) to the movie's clip of the player and
// show or unshow it. The upcoming and special icons follow their dancer;
// the current icon also draws the name of the groovy move in force.

#include "core/string/VKString.h"
#include "hud/HUDElement.h"
#include "hud/MovingHud.h"

class cHUDElement_MoveIcon : public cHUDElement {
public:
    enum eCommand : int32_t {
        kCommandState = 0,
        kCommandShow = 1,
        kCommandUnshow = 2,
    };

    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    bool mShown = false;
    cVKString mPath;

protected:
    // Takes the clip path of the current player on display.
    void TakePath(eHUDMessage message, const char* clip);
    // "updateAnimation" and "setMoveType" for a state update.
    void SendState(eHUDMessage message, tUniVar32 a, tUniVar32 b);
};

class cHUDElement_CurrentMoveIcon final : public cHUDElement_MoveIcon {
public:
    void Render() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;
};

// The upcoming (20) and special (21) icons, placed under their dancer.
class cHUDElement_FollowingMoveIcon : public cHUDElement_MoveIcon {
public:
    void Update() override;
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override;

    cMovingHud mFollower{0, cMovingHud::kViewScreen};

protected:
    cHUDElement_FollowingMoveIcon(const char* clip, float drop) : mClip(clip), mDrop(drop) {}

private:
    const char* mClip;
    // How far below the dancer's centre the icon sits, at scale 1.
    float mDrop;
};

class cHUDElement_UpcomingMoveIcon final : public cHUDElement_FollowingMoveIcon {
public:
    cHUDElement_UpcomingMoveIcon() : cHUDElement_FollowingMoveIcon("UpcomingMoveIcon", 50.0f) {}
};

class cHUDElement_SpecialMoveIcon final : public cHUDElement_FollowingMoveIcon {
public:
    cHUDElement_SpecialMoveIcon() : cHUDElement_FollowingMoveIcon("SpecialMoveIcon", 140.0f) {}
};
