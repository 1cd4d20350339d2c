#pragma once

// The event's camera: view 0's camera for as long as the event lives, and
// the one controller of the event's kind that moves it (the game camera for
// dancing, the karaoke camera, the cut-scene camera or the free camera).

#include <cstdint>

#include "core/math/Vector4.h"
#include "gameflow/game/iMediator.h"
#include "world/camera/QoxCameraController.h"
#include "world/camera/camera_dancer.h"

class IGCDB;
class QoxCamera;
class cRider;
class cStage;

class cCameraMediator final : public iMediator {
public:
    static constexpr float kNearClip = 10.0f;
    static constexpr float kFarClip = 30000.0f;

    cCameraMediator() { m_type = kMediatorCamera; }
    ~cCameraMediator() override;
    cCameraMediator(const cCameraMediator&) = delete;
    cCameraMediator& operator=(const cCameraMediator&) = delete;

    // Makes the camera, registers it as view 0's with the game's view
    // manager and answers the cameras' questions about the event until the
    // purge.
    void init(iGameEvent* event) override;
    void reset() override;
    void update() override;
    // Deletes the camera and the controller; the view manager forgets the
    // camera.
    void purge() override;

    void linkToStage(cStage* stage);
    // Makes the controller of `type` (none for 1 and unknown types); a
    // controller made before is released.
    void setCameraType(QoxCamControllerType type);
    void initializeCamera(const t4Vector& position, const t4Vector& direction);
    // The intro flight of the game and karaoke cameras.
    void startIntro();
    void setCameraTarget(int slot, cRider* character);
    // The cut-scene script drives the cut-scene camera.
    void setupCutSceneInformation(IGCDB* db);

    QoxCamera* getCamera() const { return m_pCamera; }
    QoxCameraController* getController() const { return m_pController; }

    cStage* m_pStage = nullptr;
    QoxCamera* m_pCamera = nullptr;
    QoxCameraController* m_pController = nullptr;
    QoxCamControllerType m_cameraType = kQoxCamFree;

    // What the cameras read of a character: its position, its height
    // offset and its hide flag.
    class tRiderTarget final : public iCameraDancer {
    public:
        t4Vector getPosition() const override;
        t4Vector getHeightOffset() const override;
        void setHidden(bool hidden) override;
        cRider* m_pRider = nullptr;
    };

private:
    void releaseCamera();
    void releaseController();

    tRiderTarget m_targets[QoxCameraTarget::kSlots];
};
