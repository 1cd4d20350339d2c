#include "gameflow/cutscene/igc_play_links.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cSfx.h"
#include "audio/game/cVandlish.h"
#include "characters/anim/RiderAnim.h"
#include "characters/rider/Rider.h"
#include "core/memory/MemorySystem.h"
#include "dance/input/InputPad.h"
#include "gamedata/igcdb/IGCPlayServices.h"
#include "gameflow/game/cGame.h"
#include "gameflow/kvt_app.h"
#include "gameflow/render/cGameViewMan.h"
#include "hud/HUDMan.h"
#include "render/cDynamicColourEmitter.h"
#include "render/ngc_graphics_man.h"
#include "world/camera/IGCCameraController.h"
#include "world/camera/QoxCamera.h"

namespace {

// The pad the cutscene listens to: the first player's.
constexpr int kCutscenePad = 0;
// The effects code's heap flag for its emitters.
constexpr int kEmitterAllocFlags = 0x8000;

class cIGCPlayLinks final : public IIGCPlayServices {
public:
    bool PadButtonReleased(int button) override {
        const cInputPad* pad = KVTApp != nullptr ? KVTApp->getInputPad(kCutscenePad) : nullptr;
        if (pad == nullptr || button < 0 || button >= cInputPad::kNumButtons) {
            return false;
        }
        return pad->mButtons[button].released != 0;
    }

    void HudEnableAllElements(int player) override {
        if (cHUDMan::HUDMan != nullptr) {
            cHUDMan::HUDMan->EnableAllElements(player);
        }
    }
    void HudDisplayElement(int player, int element, const char16_t* text, int32_t value) override {
        if (cHUDMan::HUDMan == nullptr) {
            return;
        }
        // The text element takes the text and the bar; the logo nothing.
        const tUniVar32 first =
            text != nullptr ? tUniVar32(static_cast<const void*>(text)) : tUniVar32(int32_t{0});
        cHUDMan::HUDMan->DisplayElement(player, static_cast<eHUDElementID>(element), first,
                                        tUniVar32(value));
    }
    void HudRemoveElement(int player, int element) override {
        if (cHUDMan::HUDMan != nullptr) {
            cHUDMan::HUDMan->RemoveElement(player, static_cast<eHUDElementID>(element));
        }
    }

    int32_t RiderCharacter(cRider* rider) override {
        return rider != nullptr ? static_cast<int32_t>(rider->animCharacter()) : -1;
    }
    void RiderPlay(cRider* rider, int32_t animation, bool force, float blendTime) override {
        if (rider != nullptr && rider->m_anim != nullptr) {
            rider->m_anim->play(static_cast<tAIAnimID>(animation), force, blendTime);
        }
    }

    void CameraCut(IGCCameraController* controller, const IGCCamera& camera) override {
        if (controller != nullptr) {
            controller->updateDataFromIGCCameraData(camera);
        }
    }
    void CameraSpline(IGCCameraController* controller, CatmullRomSpline* position,
                      CatmullRomSpline* lookAt, float duration) override {
        if (controller != nullptr) {
            controller->setSpline(position, lookAt, duration);
            controller->triggerSplineTransition(duration);
        }
    }

    cDynamicColourEmitter* CreateEmitter(const tParticleData* parameters) override {
        auto* emitter = new (kEmitterAllocFlags) cDynamicColourEmitter();
        if (emitter != nullptr) {
            // A negative seed draws the emitter's own particles.
            emitter->setupEmitter(parameters, -1.0f);
        }
        return emitter;
    }
    void DestroyEmitter(cDynamicColourEmitter* emitter) override { delete emitter; }
    void UpdateEmitter(cDynamicColourEmitter* emitter, const t4Vector& position,
                       float step) override {
        emitter->update(&position, nullptr, nullptr, true, step);
    }
    void RenderEmitter(cDynamicColourEmitter* emitter, int layer, float aspect) override {
        cNGCGraphicsMan* man = TheGraphicsMan;
        const cGame* game = cGame::Current();
        if (man == nullptr || game == nullptr || game->m_viewMan == nullptr) {
            return;
        }
        const cGameViewMan& views = *game->m_viewMan;
        const uint32_t view = views.m_currentView;
        if (view >= cGameViewMan::kMaxViews || views.m_cameras[view] == nullptr) {
            return;
        }
        const QoxCamera& camera = *views.m_cameras[view];
        man->PushView();
        man->PushViewport();
        man->SetViewportWindow(views.m_viewports[view], false);
        man->SetView(camera.getViewMatrix());
        man->SetViewportPerspective(camera.getFOV(), camera.getNearClip(), camera.getFarClip(),
                                    aspect);
        // The sparkles' block names an effect-texture slot, which only the
        // animated form looks up; the other takes it as a texture id.
        emitter->render(static_cast<eGMDrawLayer>(layer), true);
        man->PopViewport();
        man->PopView();
    }

    // The lines are spoken by the audio root's speech generator (shown as
    // text alone before the audio starts); the crowd's wet amount is the
    // sound effects' own, 0 (dry).
    void SpeechStart(const char16_t* text, int tone, int speaker, float length) override {
        if (Audio::cVandlish* speech = Speech()) {
            speech->Start(text, tone, static_cast<eIGCCharacter>(speaker), length);
        }
    }
    void SpeechStop() override {
        if (Audio::cVandlish* speech = Speech()) {
            speech->Stop();
        }
    }
    int32_t CrowdWetAmount() override { return Audio::cSfx::GetCrowdWetAmount(); }

private:
    // The audio root's speech object; none before the audio starts.
    static Audio::cVandlish* Speech() {
        const Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
        return audio != nullptr ? audio->GetVandlish() : nullptr;
    }
};

cIGCPlayLinks gLinks;

}  // namespace

void InstallIGCPlayLinks() {
    IGCSetPlayServices(&gLinks);
}

void RemoveIGCPlayLinks() {
    if (&IGCPlay() == &gLinks) {
        IGCSetPlayServices(nullptr);
    }
}
