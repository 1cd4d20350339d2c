#pragma once

// Hand-built world instances for the renderer's model drawing: the scene of
// one instance per material kind, and the small models the tests queue.

#include <cstdint>
#include <memory>
#include <vector>

#include "world/world_records.h"

namespace renderscene {

// A world model whose parts are squares of side 2 × half in their x-y
// plane, facing -z, each part with one group drawing material `group`'s
// index. The positions, coordinates and display lists live in one block
// the graphics processor can read (the engine's arenas once the memory
// system runs). The records point into it, so the model is not copied.
class WorldSquareModel {
public:
    WorldSquareModel(int parts, float half, uint32_t modelFlags = 0);
    ~WorldSquareModel();
    WorldSquareModel(const WorldSquareModel&) = delete;
    WorldSquareModel& operator=(const WorldSquareModel&) = delete;

    tModelRecord m_model;
    // One material per part, named by the part's group; the block's records
    // point at them.
    std::vector<tMaterialRecord> m_materials;
    // Drawn with the model, fade 1, scale 1, at the identity.
    tInstanceRecord m_instance;

    // Fills the block's records from m_materials (after changing their
    // count) and points the instance at model and block.
    void link();

private:
    uint8_t* m_bytes = nullptr;
};

// The scene "world-materials" and its clean-up.
void DrawWorldMaterials();
void FinishWorldMaterials();
// The scene "world-modifiers": squares drawn as moving objects with a UV
// scroll (mode 6) and a texture flip (mode 0), each at two times.
void DrawWorldModifiers();
void FinishWorldModifiers();

}  // namespace renderscene
