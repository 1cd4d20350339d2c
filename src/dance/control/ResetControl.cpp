/*
 * Places a character at its reset spot and gives it a first animation. An update picks the
 * animation, and for a dancer also the next control state; then putAt writes the pose, restarts
 * brain and animation, and resets the effects. A dancer's control state changes last, so the next
 * control takes over a character that is already settled.
 */
#include "dance/control/ResetControl.h"

#include <cmath>

#include "core/math/Quaternion.h"
#include "effects/cRenderStateMan.h"

using namespace control;

namespace {

// The placeholder the dancer reset starts with for "the style's idle".
constexpr int32_t kIdlePlaceholder = 5;
constexpr int32_t kEntranceAnims[6] = {19, 20, 21, 22, 23, 24};

// v rotated by the inverse of q.
t4Vector InverseRotate(const tquat& q, const t4Vector& v) {
    // Holds for a unit q only, as the formula does not divide by the length.
    const t4Vector u(q.x, q.y, q.z, 0.0f);
    const t4Vector uv = u % v;
    return v - uv * (2.0f * q.w) + (u % uv) * 2.0f;
}

}  // namespace

tQuaternion ResetOrientation(const t4Vector& direction, const t4Vector& up) {
    tQuaternion q = tQuaternion::Identity;
    q.prerotateto(t4vect::ZAxis, up);
    const t4Vector d = InverseRotate(q, direction);
    // Angle of the direction from Y toward X, taken in q's frame; h is half of it, negated. With
    // up on Z and direction (1, 0, 0), a is 90 degrees and h is -45, so r turns Y by -90 degrees
    // onto X.
    const float a = std::atan2(d.x, d.y);
    const float h = std::fmod(-a / 2.0f, 6.2831854820251465f);
    const float s = std::sin(h);
    const tQuaternion r(up.x * s, up.y * s, up.z * s, std::cos(h));
    return r * q;
}

void cResetControl::gainFocus(eControlState) {
    iControlBody& b = body();
    b.freezeAnimation();
    b.vibrationReset();
}

t4Vector cResetControl::getStreamPosition() const {
    return const_cast<cResetControl*>(this)->body().position();
}

void cResetControl::putAt(float, int32_t anim) {
    iControlBody& b = body();
    b.setPose(t4Vector(0.0f, 0.0f, 0.0f, 1.0f), tQuaternion::Identity);
    b.setPosition(m_position);
    b.brainInit();
    b.setPosition(m_position);
    // Comes after brainInit, so this pose stands whatever Init did to it; it also zeroes the
    // motion.
    b.setPose(m_position, ResetOrientation(m_direction, m_up));
    b.vibrationReset();
    b.resetAnimation();
    if (anim != kAnimCount) {
        b.play(anim, false, -1.0f);
    }
    if (HasFace(b.character()) &&
        b.getCurrentAnimID(iControlBody::kFacialLayer) != kAnimFacialNeutral) {
        // The mask goes onto the facial layer's current sequence, so it must follow play.
        b.play(kAnimFacialNeutral, false, -1.0f);
        b.setFacialGraftMask();
    }
    b.settlePose();
    resetRiderFX();
}

void cResetControl::resetRiderFX() {
    iControlBody& b = body();
    b.resetEffects();
    // The character's light and its view's fog and tint take the painted
    // values of wherever it is put at the next refresh, without blending.
    cRenderStateMan::reset(static_cast<eRenderStateQueryId>(b.peepIndex()));
    if (b.hasView()) {
        cRenderStateMan::reset(static_cast<eRenderStateQueryId>(kRenderStateView0 + b.viewIndex()));
    }
}

void cDancerResetControl::update() {
    iControlBody& b = body();
    iControlGame& game = ControlGame();
    const int32_t style = game.danceStyle();
    int32_t anim = kIdlePlaceholder;
    eControlState next = kControlEntrance;
    if (b.character() == kTrainerCharacter) {
        anim = kAnimTrainerReset;
        next = kControlPractice;
    } else if (m_resetType == 1) {
        // Two entries per style: style 1 with coin 1 gives index 3, animation 22.
        const uint32_t coin = game.random() & 1u;
        // A style without entrance animations enters with its idle.
        anim = style >= 0 && style <= 2 ? kEntranceAnims[2 * style + static_cast<int32_t>(coin)]
                                        : kIdlePlaceholder;
    } else if (m_resetType == 3) {
        next = kControlDance;
    }
    if (anim == kIdlePlaceholder) {
        anim = IdleAnimForStyle(style);
    }
    putAt(0.0f, anim);
    if (b.hasView()) {
        b.resetView();
    }
    b.setControlState(next);
}

void cNPCResetControl::update() {
    putAt(0.0f, IdleAnimForStyle(ControlGame().danceStyle()));
}
