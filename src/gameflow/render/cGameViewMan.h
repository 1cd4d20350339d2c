#pragma once

// The in-game views: one or two viewports, the camera of each (registered
// by the camera mediator, not owned) and the camera effect of each, which
// follows the character playing in that viewport.

#include <cstdint>

#include "render/ngc_graphics_man.h"

class QoxCamera;
class cCamPhysFX;
class cRider;

class cGameViewMan {
public:
    static constexpr uint32_t kMaxViews = 2;

    explicit cGameViewMan(uint32_t viewCount);
    ~cGameViewMan();
    cGameViewMan(const cGameViewMan&) = delete;
    cGameViewMan& operator=(const cGameViewMan&) = delete;

    // Links each view's camera effect to the character of its viewport.
    void init();
    // The camera of view 0.
    void registerCamera(QoxCamera* camera);
    void resetAll();
    void updateAll() {}

    // The character playing in viewport `view`: the population's cached one
    // when it still reports that viewport, else the first active character
    // that does (then cached); null when none.
    static cRider* viewportCharacter(uint32_t view);

    uint32_t m_viewCount = 1;
    uint32_t m_currentView = 0;
    tRect m_viewports[kMaxViews] = {};
    QoxCamera* m_cameras[kMaxViews] = {};
    // The camera-physics hook of each view in use (owned).
    cCamPhysFX* m_camEffects[kMaxViews] = {};
};
