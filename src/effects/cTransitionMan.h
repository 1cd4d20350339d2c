#pragma once

// A full-screen overlay per view that fades in, holds and fades out over
// fixed phase times, drawn by up to two transition objects and optionally
// over a still grab of the screen. The game makes one manager per view when
// it loads (nodes of the world's update bucket 3, freed with the bucket) and
// mission control ends both when an in-game load finishes. While the overlay
// is nearly opaque the view's camera render state is snapped, so a camera
// cut hides behind it. Nothing in the game starts a transition yet: a
// starter sets the phase times, the objects, the flags and the layer, then
// the active flag with time 0.

#include <cstdint>

#include "render/ngc_graphics_man.h"
#include "world/cObjNode.h"

// One drawn part of a transition.
class cTransitionObj {
public:
    static constexpr int32_t kBufferSlots = 4;

    virtual ~cTransitionObj() = default;
    // Draws the object for this frame at `opacity` (0 to 1).
    virtual void render(float opacity) = 0;

    // The four-slot store transition objects may be placed in; all slots free.
    static void InitializeBuffers();
    static bool mbBufferUsed[kBufferSlots];
};

// What the transitions ask of the game: the view being drawn and whether
// mission control is in its first state (which picks the automatic layer).
class iTransitionGame {
public:
    virtual ~iTransitionGame() = default;
    virtual int32_t currentView() { return 0; }
    virtual int32_t missionControlState() { return 0; }
};

iTransitionGame& TransitionGame();
// Installs `game` (borrowed); null puts the base back.
void SetTransitionGame(iTransitionGame* game);

class cTransitionMan final : public cObjNode {
public:
    static constexpr int32_t kViews = 2;
    // The draw layer value that means "chosen by mission control's state".
    static constexpr int32_t kAutomaticLayer = 25;
    static constexpr int32_t kLoadingLayer = 12;
    static constexpr int32_t kPlayLayer = 22;
    static constexpr float kOpaqueEnough = 0.93f;
    static constexpr float kGrabLead = 1.0f / 12.0f;
    static constexpr float kUpdateRate = 60.0f;
    static constexpr uint32_t kGrabReleaseFrames = 2;

    static cTransitionMan* mTransitionMen[kViews];

    cTransitionMan(int bucket, int viewIndex);
    ~cTransitionMan() override;

    static cTransitionMan* getTransitionMan(int view);

    void update() override;
    void render() override;
    void EndTransition();

    // The overlay's opacity at the current time and the object that draws it
    // (null when there is none).
    float opacity(cTransitionObj** drawer) const;
    float length() const { return m_fadeIn + m_holdTime + m_fadeOut; }
    // The layer the overlay is queued on.
    int32_t drawLayer() const;

    uint32_t m_pause = 0;
    // Set: time stops at the end of the hold phase.
    bool m_holdAtEnd = false;
    bool m_active = false;
    float m_time = 0.0f;
    int32_t m_layer = kAutomaticLayer;
    cTransitionObj* m_first = nullptr;
    cTransitionObj* m_second = nullptr;
    float m_fadeIn = 0.0f;
    float m_holdTime = 0.0f;
    float m_fadeOut = 0.0f;
    bool m_useGrab = false;
    bool m_grabPending = false;
    tScreenGrabHandle m_grab;
    const float* m_progress = nullptr;
    int32_t m_view = 0;
    bool m_grabReleasePending = false;
    uint32_t m_endFrame = 0;
};
