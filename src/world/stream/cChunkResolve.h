#pragma once

// The chunk resolution: turns a streamed record's block into live world data
// (decoded record, filed in the spatial hash, registered with its owner) and
// takes it out again before the block is freed. Ids stay ids in the native
// records; the tables resolve them when they are read.

#include <cstdint>

#include "world/nash.h"
#include "world/world_format.h"

class tStreamDataBlock;
class cWorldPainterMan;

class cChunkResolve {
public:
    cChunkResolve() = default;
    cChunkResolve(const cChunkResolve&) = delete;
    cChunkResolve& operator=(const cChunkResolve&) = delete;
    ~cChunkResolve() { purge(); }

    void init(nash::Nash* hash) { m_nash = hash; }
    void purge() {}

    // The step of the type. A record that does not decode is reported and
    // kept undecoded (nothing can reach it).
    void resolve(uint32_t type, tResourceID id, tStreamDataBlock* block);
    // The reverse step; returns the block for the collector.
    tStreamDataBlock* unresolve(uint32_t type, tResourceID id, tStreamDataBlock* block);

    // The painter manager that takes painter images; null: dropped.
    static cWorldPainterMan* PainterMan;

private:
    void file(nash::NodeType type, nash::Node* node, const tBoundBox& box);
    void remove(nash::NodeType type, nash::Node* node, const tBoundBox& box);
    bool decode(uint32_t type, tStreamDataBlock& block);

    nash::Nash* m_nash = nullptr;
};

// A light is filed (and its range clamped) only when this holds.
bool LightAccepted(int32_t lightType, uint32_t flags);
constexpr float kMaxLightRange = 5000.0f;
constexpr uint32_t kLightNotFiled = 0x100;
constexpr uint32_t kInstanceRunTime = 0x2000;
constexpr uint32_t kHaloWordStep = 40;
// The update bucket of the animated instances' nodes.
constexpr int kAnimObjectBucket = 1;
