#pragma once

// The spatial hash: a loose octree per sign octant. Every filed record starts
// with a `nash::Node` link and lives in one list of one cell; cells come from
// a fixed pool and carry no key of their own (the key is carried down each
// walk from the octant's root).

#include <cstdint>

#include "core/math/BoundBox.h"

namespace nash {

enum NodeType : int32_t {
    kNashInstance = 0,
    kNashPatch = 1,
    kNashTyped = 2,
    kNashHull = 3,
};
constexpr int kNodeTypeCount = 4;

struct Node {
    Node* m_next = nullptr;
    Node* m_prev = nullptr;
};

struct CellKey {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t level = 0;

    bool operator==(const CellKey&) const = default;
    // True when `other` is this key or lies below it.
    bool ischildorself(const CellKey& other) const;
    // The loose bounds against a box, touching counted as overlapping: 1
    // disjoint, 0 within the box, 2 partly overlapping.
    int proximitytest(const tBoundBox& box) const;
    // True when the loose bounds and the box overlap on all three axes,
    // touching included.
    bool iscrossingbox(const tBoundBox& box) const;
    // 4 (x < 0) + 2 (y < 0) + (z < 0).
    int octant() const { return 4 * (x < 0) + 2 * (y < 0) + (z < 0); }
};

// The smallest cells are 2^11 units wide; level-11 cells never get children.
constexpr int32_t kMinLevel = 11;
// Boxes beyond this on any axis are not filed: their key would leave the
// integer range of the coordinates.
constexpr float kMaxCoordinate = 1.0e9f;

struct Cell {
    Cell* m_children[8];
    Node* m_lists[kNodeTypeCount];

    bool empty() const;
    // The overlap walk (nash_query.h): classifies this root and walks it.
    template <typename Partial, typename Inside, typename Box>
    void query(const Partial& partial, const Inside& inside, const Box& box,
               const CellKey& key) const;
    // This cell and everything below it, parents first.
    template <typename Inside>
    void descend(const Inside& inside) const;
};

// Where cells come from. A pool that cannot supply a cell returns null and
// the insertion that asked for it fails.
class CellSource {
public:
    virtual ~CellSource() = default;
    virtual void* takeCell() = 0;
    virtual void giveCell(void* cell) = 0;
};

class Octant {
public:
    Octant() = default;

    // False (nothing filed) when a cell on the path could not be had.
    bool addnode(CellSource& cells, NodeType type, Node* node, const CellKey& key);
    void remnode(CellSource& cells, NodeType type, Node* node, const CellKey& key);

    CellKey m_key;
    Cell* m_root = nullptr;
};

class Nash {
public:
    explicit Nash(CellSource& cells) : m_cells(&cells) {}
    Nash(const Nash&) = delete;
    Nash& operator=(const Nash&) = delete;
    ~Nash() = default;

    // The key of the loose cell that holds the box; false for a box with a
    // non-finite corner or one beyond kMaxCoordinate.
    static bool findkey(CellKey& key, const tBoundBox& box);

    // Files the node under the box; false (logged, not filed) for a box
    // findkey refuses or when a cell could not be had.
    bool insert(NodeType type, Node* node, const tBoundBox& box);
    // The overlap walk over the octants in index order (nash_query.h).
    template <typename Partial, typename Inside, typename Box>
    void query(const Partial& partial, const Inside& inside, const Box& box) const;
    // Removes a node filed under the box. A path cell that is missing (the
    // node was never filed) ends the walk quietly.
    void remnode(NodeType type, Node* node, const tBoundBox& box);
    // Refiles a node from the old box to the new box; false when the new box
    // is refused or a cell could not be had (the node then is not filed).
    bool movenode(NodeType type, Node* node, const tBoundBox& newBox, const tBoundBox& oldBox);

    Octant& octant(int index) { return m_octants[index]; }
    const Octant& octant(int index) const { return m_octants[index]; }
    uint32_t removeCount() const { return m_removeCount; }
    // For callers that remove through an octant directly.
    void countRemoval() { ++m_removeCount; }
    CellSource& cells() { return *m_cells; }

    // Forgets every cell without walking them: the pool region they lived in
    // is freed wholesale by the game purge.
    void forgetCells();

private:
    Octant m_octants[8];
    uint32_t m_removeCount = 0;
    CellSource* m_cells;
};

// Loose bounds of a cell coordinate at a level, per axis.
void LooseBounds(int32_t coordinate, int32_t level, float& lo, float& hi);

}  // namespace nash
