#pragma once

// The event's stage: the dance grid of the current world, named after the
// stage the game loaded, with the dancers' start cells and the cells they
// stand on, kept current from the dancers' move messages.

#include "core/math/Vector2.h"
#include "dance/moves/MoveTypes.h"
#include "gameflow/game/iMediator.h"

class cStage;

class cWorldMediator final : public iMediator {
public:
    static constexpr float kGridCells = 5.0f;
    static constexpr float kCellSize = 125.0f;

    cWorldMediator() { m_type = kMediatorWorld; }
    ~cWorldMediator() override;
    cWorldMediator(const cWorldMediator&) = delete;
    cWorldMediator& operator=(const cWorldMediator&) = delete;

    // Makes the stage, places the dancers and tells mission control the
    // world has finished loading.
    void init(iGameEvent* event) override;
    // Puts the dancers back on their default cells (not in a cut scene).
    void reset() override;
    // Follows the dancers' moves posted during the previous update.
    void update() override;
    void purge() override;

    cStage* getStage() const { return m_pStage; }
    void setDefaultStagePositions();
    void setInitialStagePosition(eDancer dancer, const t2Vector& position);

    cStage* m_pStage = nullptr;

private:
    bool isCutScene() const;
};
