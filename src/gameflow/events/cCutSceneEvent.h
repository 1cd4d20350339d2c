#pragma once

// A scripted cut scene on the stage (game type 32): the show's intro and
// outro. The event makes the cut-scene database of its type, casts the
// contestants and, for the script's further actors, extra characters,
// places them where the script starts them, runs the cut-scene camera and
// updates the database each frame until its script is done; then the HUD
// goes off and the outro overlay shows.

#include <cstdint>

#include "core/math/Vector4.h"
#include "gamedata/igcdb/IGCTypes.h"
#include "gameflow/game/iGameEvent.h"

class IGCDB;

class cCutSceneEvent final : public iGameEvent {
public:
    static constexpr tBEGameType kGameType = static_cast<tBEGameType>(32);
    static constexpr int32_t kCameraCutScene = 4;
    static constexpr int32_t kMaxTagNames = 4;

    explicit cCutSceneEvent(eCutScenesType type) : iGameEvent(kGameType), m_cutSceneType(type) {}
    ~cCutSceneEvent() override;

    void init() override;
    void start() override;
    void update() override;
    // State 5.
    void end() override;
    void purge() override;
    // The pause button: the script ends, the next update sees it done.
    void skipEvent() override;

    // At the end of a show the outro overlay is answered by the remote of
    // the last event's first player alone.
    void lockControllerForOutroOverlay();

    // The facing of an actor whose start heading is `heading` radians on a
    // stage facing `stageDirection`: that direction turned about Z.
    static t4Vector FacingFor(const t4Vector& stageDirection, float heading);

    // A roster character's localised name: the roster's key, else the
    // show's own ("SHOW_CONTESTANT_N"); null for none. The HUD names an
    // unnamed profile by it too.
    static const char16_t* RosterName(eCharacter character);

    IGCDB* m_pCutSceneDB = nullptr;
    eCutScenesType m_cutSceneType;

private:
    // The contestant's name for the dialogue tags (empty without one).
    void contestantName(int32_t slot, char16_t* name, int32_t units) const;
    void castActors();
};
