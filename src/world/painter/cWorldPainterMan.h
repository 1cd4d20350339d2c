#pragma once

// The world painter: each streamed hull may carry a painter image, one layer
// per region type, each layer a quadtree over the ground plane whose leaves
// name a region with a payload of that type's parameters. Images stay as the
// stream data holds them (big-endian); loading checks every offset, count and
// tree link once and keeps native views, so a broken image is ignored whole
// instead of being read out of bounds later.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/painter/tWPInGameData.h"

// A painter image as the chunk resolution hands it over: the record's bytes.
struct tWPHeader {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

constexpr uint32_t kWPImageVersion = 28;
constexpr uint32_t kWPNone = 0xFFFFFFFFu;
constexpr uint32_t kWPMaxHulls = 32;
// Fifteen levels use one bit of each cell coordinate, one more takes child 0;
// a walk deeper than that finds no region.
constexpr int kWPMaxTreeLevels = 16;

class cQuadTree {
public:
    static constexpr int32_t kOutsideLeaf = -1;
    static constexpr int32_t kNoLeaf = -2;

    // Checks the head and every node reachable from the root (in the image,
    // each reached once, leaf region indices below regionCount).
    bool resolve(const uint8_t* image, uint32_t imageSize, uint32_t treeOffset,
                 uint32_t regionCount);

    // Node index of the leaf covering (x, y), kOutsideLeaf outside the tree,
    // kNoLeaf when the walk runs out of levels.
    int32_t getLeaf(float x, float y) const;
    // Region index of a leaf from getLeaf, or kWPNone.
    uint32_t leafRegion(int32_t leaf) const;
    bool isInternal(uint32_t node) const;
    uint32_t child(uint32_t node, uint32_t which) const;

    float m_scale = 0.0f;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    uint32_t m_root = 0;
    uint32_t m_outsideRegion = kWPNone;
    const uint8_t* m_nodes = nullptr;
    uint32_t m_nodeCount = 0;
};

struct tWPRegion {
    uint32_t type = 0;
    bool hasPayload = false;
    tWPData payload;
};

class cWorldPainterLayer {
public:
    bool resolve(const uint8_t* image, uint32_t imageSize, uint32_t layerOffset);
    // Region index of the leaf covering (x, y), -1 for none.
    int32_t getQuadTreeContents(float x, float y) const;

    cQuadTree m_tree;
    std::vector<tWPRegion> m_regions;
};

class cWorldPainterHull {
public:
    void reset();
    void load(unsigned int hullId, const tWPHeader* image);
    bool resolve();
    void unload();

    bool hasImage() const { return m_image.data != nullptr; }
    const cWorldPainterLayer* layer(uint32_t slot) const;
    int32_t layerCount() const { return static_cast<int32_t>(m_layers.size()); }

    uint16_t m_borrowed = 1;
    uint16_t m_hullId = 0xFFFF;
    tWPHeader m_image;
    std::vector<std::optional<cWorldPainterLayer>> m_layers;
};

class cWorldPainterQuery;

class cWorldPainterMan {
public:
    cWorldPainterMan();
    ~cWorldPainterMan();
    cWorldPainterMan(const cWorldPainterMan&) = delete;
    cWorldPainterMan& operator=(const cWorldPainterMan&) = delete;

    void load(unsigned int hullId, const tWPHeader* image);
    void unload(unsigned int hullId);
    int getCacheIndex(unsigned int hullId) const;
    // Index of the new record, or -1 when all 32 records are in use.
    int addHull(unsigned int hullId);
    void removeHull(unsigned int hullId);

    static cWorldPainterQuery* getQuery(const tWorldPainterRegionType& type);
    static const tWPRegion* lookupRegion(const cWorldPainterLayer* layer, float x, float y);

    // Debug drawing of one layer's cells: it draws with the renderer, so it is
    // defined above the world (render/painter/cWorldPainterManRender.cpp).
    void render() const;

    uint32_t hullCount() const { return m_hullCount; }
    const cWorldPainterHull& hull(uint32_t index) const { return m_hulls[index]; }

private:
    uint32_t m_hullCount = 0;
    std::array<cWorldPainterHull, kWPMaxHulls> m_hulls;
};

// The painter manager of the current game's world; null when no world
// exists. The world (cWorld) sets it on creation and clears it when it goes.
cWorldPainterMan* CurrentWorldPainterMan();
void SetCurrentWorldPainterMan(cWorldPainterMan* man);

class cWorldPainterQuery {
public:
    explicit cWorldPainterQuery(tWorldPainterRegionType type);
    virtual ~cWorldPainterQuery();
    cWorldPainterQuery(const cWorldPainterQuery&) = delete;
    cWorldPainterQuery& operator=(const cWorldPainterQuery&) = delete;

    // Pass kWPFreshDistance as the weight to blend by the region's own blend
    // value; any other weight blends with it.
    virtual tWPInGameData* queryPosition(float x, float y, float weight);
    virtual void reset();

    tWPInGameData* set() const { return m_pSet; }
    cWorldPainterQuery* next() const { return m_pNext; }
    static cWorldPainterQuery* m_queryListStart;

private:
    tWPInGameData* m_pSet = nullptr;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    tWorldPainterRegionType m_type;
    cWorldPainterQuery* m_pNext = nullptr;
};
