#pragma once

// The dance floor of an event: a grid of cells with one world position each,
// the cells where each of the two dancers started, stands, stood last and is
// heading, and the stage's camera placements read from its camera file
// ("data/worlds/" + name + ".cam"). The cameras read it through
// iCameraStage.

#include <cstdint>
#include <vector>

#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "dance/moves/MoveTypes.h"
#include "dance/stage/stage_camera_file.h"
#include "gamedata/backend/BETypes.h"
#include "world/camera/camera_stage.h"

class alignas(16) cStage final : public iCameraStage {
public:
    using CameraLoc = stagecam::tCameraLoc;

    static constexpr int kMaxGrid = stagecam::kGridCells;
    static constexpr int kNameSize = 32;
    static constexpr int kMaxNameLength = 30;
    static constexpr const char* kCameraFolder = "data/worlds/";
    static constexpr const char* kCameraSuffix = ".cam";

    cStage(bool bumping, bool useReservations);
    ~cStage() override;
    cStage(const cStage&) = delete;
    cStage& operator=(const cStage&) = delete;

    // Stores the name less its last character ("academyd" -> "academy"),
    // cut to 30 characters.
    void setName(const char* name);
    const char* getName() const { return m_name; }
    void setType(eStage type) { m_type = type; }
    eStage getType() const { return m_type; }

    // Builds the grid and, unless the event is a cut scene, loads the camera file.
    void createStage(const t2Vector& gridSize, const t4Vector& origin, const t4Vector& direction,
                     float cellSize);
    // Reads the camera file; a missing or short one gives the placements
    // computed from the grid (and one intro camera over the centre cell),
    // with one line on stderr.
    void loadCameraLoc();
    // Takes the cameras from a camera file image; when it is too short for
    // the tables the computed cameras are taken instead.
    stagecam::eReadResult loadCameraImage(const uint8_t* data, size_t size);
    // "data/worlds/" + name + ".cam" into `out` (at least 64 bytes).
    void getCameraPath(char* out, size_t size) const;

    void setStageGridSize(const t2Vector& size);
    uint32_t getGridWidth() const { return m_gridWidth; }
    uint32_t getGridDepth() const { return m_gridDepth; }
    void setupStagePosition(const t2Vector& cell, const t4Vector& position);
    t4Vector& getWorldPositionFromStagePosition(const t2Vector& cell);
    const t4Vector& getWorldPositionFromStagePosition(const t2Vector& cell) const;
    void moveStage(const t4Vector& origin, const t4Vector& direction);
    // The way the stage faces; dancers placed on it face the same way.
    const t4Vector& getDirection() const { return m_direction; }
    bool isInside(const t2Vector& cell) const;

    t2Vector getDancerInitialPosition(eDancer dancer) const { return m_initial[Slot(dancer)]; }
    t2Vector getDancerLastPosition(eDancer dancer) const { return m_last[Slot(dancer)]; }
    t2Vector getDancerReservedPosition(eDancer dancer) const { return m_reserved[Slot(dancer)]; }
    void setDancerInitialPosition(eDancer dancer, const t2Vector& cell, bool alsoCurrent);
    void setDancerCurrentPosition(eDancer dancer, const t2Vector& cell, bool keepLast);
    void setDancerLastPosition(eDancer dancer, const t2Vector& cell) {
        m_last[Slot(dancer)] = cell;
    }
    void setDancerReservedPosition(eDancer dancer, const t2Vector& cell) {
        m_reserved[Slot(dancer)] = cell;
    }
    void freeDancerReservedPosition(eDancer dancer) { m_reserved[Slot(dancer)] = kNoCell; }

    static t2Vector getDancerDefaultInitialPositionSingle() { return t2Vector(2.0f, 2.0f); }
    static t2Vector getDancerDefaultInitialPositionMulti1() { return t2Vector(1.0f, 2.0f); }
    static t2Vector getDancerDefaultInitialPositionMulti2() { return t2Vector(3.0f, 2.0f); }

    // Whether stepping onto `cell` would run into dancer `other`.
    bool dancerWillBumpInto(eDancer other, const t2Vector& cell) const;
    // A free neighbouring cell for a bumped dancer, chosen with VKrand().
    t2Vector getBumpedStageRandomPosition(eDancer dancer) const;
    bool isBumping() const { return m_bumping; }
    bool usesReservations() const { return m_useReservations; }

    uint32_t getIntroCamCountRaw() const { return static_cast<uint32_t>(m_introCameras.size()); }
    void update() {}

    // iCameraStage
    t4Vector getCamInitPos() const override;
    t4Vector getCamInitTgt() const override;
    t2Vector getDancerCurrentPosition(int32_t dancer) const override {
        return m_current[Slot(static_cast<eDancer>(dancer))];
    }
    uint32_t getIntroCamCount() const override { return getIntroCamCountRaw(); }
    t4Vector getIntroCamPos(uint32_t index) const override;
    t4Vector getIntroCamTgt(uint32_t index) const override;
    float getIntroCamTransitionDuration() const override { return m_introDuration; }
    t4Vector getMultiPlayerCameraPosition(const t2Vector& first,
                                          const t2Vector& second) const override;
    t4Vector getMultiPlayerCameraTarget(const t2Vector& first,
                                        const t2Vector& second) const override;
    t4Vector getSinglePlayerCameraPosition(const t2Vector& cell) const override;
    t4Vector getSinglePlayerCameraTarget(const t2Vector& cell) const override;
    bool isTwoDancers() const override { return m_bumping; }
    float getShakeLevel() const override { return m_cameraShake; }

    static constexpr t2Vector kNoCell{-1.0f, -1.0f};

private:
    // Dancer slots outside 0 and 1 are read as dancer 0 so that no caller
    // can index past the two dancers.
    static int Slot(eDancer dancer) { return dancer == 1 ? 1 : 0; }
    // A cell's table index along one axis, kept inside the 5 x 5 tables.
    static uint32_t TableIndex(float coordinate);
    const CameraLoc& introCamera(uint32_t index) const;
    void takeCameras(stagecam::tStageCameras& cameras);
    void takeComputedCameras();

    t2Vector m_initial[2];
    t2Vector m_current[2];
    t2Vector m_last[2];
    t2Vector m_reserved[2];
    t4Vector m_cellPositions[kMaxGrid][kMaxGrid];
    uint32_t m_gridWidth = 0;
    uint32_t m_gridDepth = 0;
    char m_name[kNameSize] = {};
    t4Vector m_origin{0.0f, 0.0f, 0.0f, 1.0f};
    t4Vector m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    eStage m_type = static_cast<eStage>(0);
    bool m_bumping;
    float m_cameraShake = 0.0f;
    bool m_useReservations;
    CameraLoc m_single[kMaxGrid][kMaxGrid];                    // [y][x]
    CameraLoc m_pair[kMaxGrid][kMaxGrid][kMaxGrid][kMaxGrid];  // [y1][x1][y2][x2]
    std::vector<CameraLoc> m_introCameras;
    float m_introDuration = 1.0f;
};
