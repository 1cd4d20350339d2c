#include "effects/cTransitionMan.h"

#include <algorithm>

#include "core/sync/ngc_sync_man.h"
#include "effects/cRenderStateMan.h"

cTransitionMan* cTransitionMan::mTransitionMen[kViews] = {nullptr, nullptr};
bool cTransitionObj::mbBufferUsed[kBufferSlots] = {false, false, false, false};

void cTransitionObj::InitializeBuffers() {
    std::fill(std::begin(mbBufferUsed), std::end(mbBufferUsed), false);
}

namespace {

iTransitionGame gBaseTransitionGame;
iTransitionGame* gTransitionGame = nullptr;

}  // namespace

iTransitionGame& TransitionGame() {
    return gTransitionGame != nullptr ? *gTransitionGame : gBaseTransitionGame;
}

void SetTransitionGame(iTransitionGame* game) {
    gTransitionGame = game;
}

cTransitionMan::cTransitionMan(int bucket, int viewIndex) : cObjNode(bucket), m_view(viewIndex) {
    if (viewIndex >= 0 && viewIndex < kViews) {
        mTransitionMen[viewIndex] = this;
    }
    cTransitionObj::InitializeBuffers();
}

cTransitionMan::~cTransitionMan() {
    EndTransition();
    if (m_view >= 0 && m_view < kViews && mTransitionMen[m_view] == this) {
        mTransitionMen[m_view] = nullptr;
    }
    if (m_grabReleasePending && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveScreenGrabTexture(m_grab);
    }
}

cTransitionMan* cTransitionMan::getTransitionMan(int view) {
    return view >= 0 && view < kViews ? mTransitionMen[view] : nullptr;
}

void cTransitionMan::EndTransition() {
    if (!m_active) {
        return;
    }
    m_active = false;
    m_pause = 0;
    m_holdAtEnd = false;
    delete m_first;
    delete m_second;
    m_first = nullptr;
    m_second = nullptr;
    m_progress = nullptr;
    if (m_grab.id != -1) {
        m_grabReleasePending = true;
        m_endFrame = cNGCSyncMan::mNumGPUFrame;
        m_useGrab = false;
        m_grabPending = false;
    }
}

void cTransitionMan::update() {
    if (m_grabReleasePending && cNGCSyncMan::mNumGPUFrame - m_endFrame > kGrabReleaseFrames) {
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->RemoveScreenGrabTexture(m_grab);
        }
        m_grabReleasePending = false;
    }
    if (!m_active || m_pause != 0) {
        return;
    }
    if (m_progress != nullptr) {
        m_time = *m_progress * length();
    } else {
        m_time += 1.0f / kUpdateRate;
        if (m_holdAtEnd) {
            m_time = std::min(m_time, m_fadeIn + m_holdTime);
        }
    }
    if (m_time >= length()) {
        EndTransition();
    }
}

float cTransitionMan::opacity(cTransitionObj** drawer) const {
    // A phase of length 0 is already complete: a fade-in stands at full
    // opacity, a fade-out at none.
    const auto fadeInPart = [this](float t) { return m_fadeIn > 0.0f ? t / m_fadeIn : 1.0f; };
    const auto fadeOutPart = [this](float t) {
        return m_fadeOut > 0.0f ? 1.0f - t / m_fadeOut : 0.0f;
    };
    float a = 0.0f;
    cTransitionObj* object = nullptr;
    if (m_first == nullptr) {
        a = fadeOutPart(m_time - m_holdTime);
        object = m_second;
    } else if (m_time < m_fadeIn || m_second == nullptr) {
        a = fadeInPart(m_time);
        object = m_first;
    } else if (m_time < m_fadeIn + m_holdTime) {
        a = 1.0f;
        object = m_first;
    } else {
        a = fadeOutPart(m_time - (m_fadeIn + m_holdTime));
        object = m_second;
    }
    if (drawer != nullptr) {
        *drawer = object;
    }
    return std::clamp(a, 0.0f, 1.0f);
}

int32_t cTransitionMan::drawLayer() const {
    if (m_layer != kAutomaticLayer) {
        return m_layer;
    }
    return TransitionGame().missionControlState() == 1 ? kLoadingLayer : kPlayLayer;
}

void cTransitionMan::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (!m_active || m_view != TransitionGame().currentView() || man == nullptr) {
        return;
    }
    if (m_grabPending && m_time >= m_fadeIn + m_holdTime - kGrabLead) {
        man->TakeScreenGrab(m_grab, false, static_cast<eGMDrawLayer>(4));
        m_grabPending = false;
    }
    cTransitionObj* object = nullptr;
    const float a = opacity(&object);
    if (a >= kOpaqueEnough) {
        cRenderStateMan::reset(static_cast<eRenderStateQueryId>(kRenderStateView0 + m_view));
    }
    man->PushDrawState();
    man->PushViewport();
    man->PushView();
    man->IdentityView();
    man->SetViewportOrthographic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, false, false);
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 2, LAYER, static_cast<uint32_t>(drawLayer()));
    DS_SET(state, 1, ZWRITE, 1u);  // set: no depth writes
    man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, 5u);
    DS_SET(state, 0, CLAMP, 3u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, 0u);
    man->SetTexture(m_useGrab ? m_grab.id : -1, 0);
    if (!(m_useGrab && m_grabPending) && object != nullptr) {
        object->render(a);
    }
    man->PopView();
    man->PopViewport();
    man->PopDrawState();
}
