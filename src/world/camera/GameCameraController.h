#pragma once

// The game camera of dance, practice, tutorial and edition events. It opens
// the event with a flight along the stage's intro cameras, cuts to the
// framing of the dancers' start cells, and whenever a dancer moves to another
// grid cell glides, with a small overshoot, to the placement the stage's
// camera file stores for the new cell (or pair of cells). It blends between
// stored placements and computes no framing of its own. Every transition
// advances by the fixed 1/60 s of a game update.

#include <cstdint>

#include "core/math/CubicSpline3D.h"
#include "world/camera/QoxCameraController.h"

struct CatmullRomSpline;
class iCameraStage;

class GameCameraController : public QoxCameraController {
public:
    // The game type of a dance with audition, whose placements are shifted.
    static constexpr int32_t kGameTypeAudition = 9;
    // The back-end game type of cutscenes, which glide linearly.
    static constexpr int32_t kGameTypeCutScene = 32;
    // One game update.
    static constexpr float kUpdateStep = 1.0f / 60.0f;

    explicit GameCameraController(QoxCamera* camera);
    ~GameCameraController() override;

    // Starts at the stage's first intro camera; both arguments are ignored.
    void init(const t4Vector& position, const t4Vector& target) override;
    void update() override;
    // Shake, dancer moves and the field of view.
    virtual void updateCameraPosition();
    virtual void updateTargetPosition() {}

    // A glide from where the camera is to P and T over a move duration in
    // seconds; duration 0 cuts.
    void placeCamera(const t4Vector& position, const t4Vector& target, float moveDuration);
    void triggerIntroSpline();
    void buildIntroSpline();
    // Turns an idle controller into a spline flight; does nothing while any
    // transition runs.
    void triggerSplineTransition(float duration);
    void cutAfterIntro();
    void calculateLerpTime();
    void calculateLerpedPosition();
    void calculateSplinePosition();
    // Frees the splines this controller built, then the ease curve.
    void purgeSpline();
    // The glide's eased weight at a fraction of the transition: the ease
    // curve (linear for cutscenes), never below 0.
    float easeWeight(float fraction) const;

    void setStage(iCameraStage* stage) { mStage = stage; }
    iCameraStage* getStage() const { return mStage; }
    bool isTransitionActive() const { return mTransitionActive != 0; }
    bool isSplineMode() const { return mSplineMode != 0; }
    bool isIntroPending() const { return mIntroPending != 0; }
    bool ownsSplines() const { return mOwnsSplines != 0; }
    float getTransitionDuration() const { return mTransitionDuration; }
    float getElapsed() const { return mElapsed; }
    float getFraction() const { return mFraction; }
    const CatmullRomSpline* getPositionSpline() const { return mPositionSpline; }
    const CatmullRomSpline* getTargetSpline() const { return mTargetSpline; }
    const t4Vector& getToPosition() const { return mToPosition; }
    const t4Vector& getToTarget() const { return mToTarget; }

protected:
    // The placement of the given cells: the pair placement on two-dancer
    // stages, dancer 0's one-dancer placement otherwise.
    void stagePlacement(const t2Vector& cell0, const t2Vector& cell1, t4Vector& position,
                        t4Vector& target) const;
    void setSplines(CatmullRomSpline* position, CatmullRomSpline* target);
    // Deletes the splines when this controller built them; the owns flag stays.
    void freeOwnedSplines();

    CatmullRomSpline* mPositionSpline;
    CatmullRomSpline* mTargetSpline;
    float mSplineDuration;
    float mElapsed;
    iCameraStage* mStage;
    t4Vector mFromPosition;
    t4Vector mFromTarget;
    t4Vector mToPosition;
    t4Vector mToTarget;
    float mTransitionDuration;
    float mFraction;
    uint8_t mSplineMode;
    uint8_t mIntroPending;
    uint8_t mTransitionActive;
    uint8_t mOwnsSplines;
    cCubicSpline3D mEaseCurve;
};
