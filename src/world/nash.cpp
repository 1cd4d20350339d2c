#include "world/nash.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "world/world_log.h"

namespace nash {

namespace {

float PowerOfTwo(int32_t level) {
    // An exact single-precision power of two: the exponent field alone.
    return std::bit_cast<float>(static_cast<uint32_t>(level + 127) << 23);
}

int ChildIndex(const CellKey& child, const CellKey& parent) {
    return (child.x - 2 * parent.x) * 4 + (child.y - 2 * parent.y) * 2 + (child.z - 2 * parent.z);
}

CellKey ParentOf(const CellKey& key) {
    return {key.x >> 1, key.y >> 1, key.z >> 1, key.level + 1};
}

// The key one level below `self` on the way to `target`.
CellKey ChildToward(const CellKey& target, const CellKey& self) {
    const int shift = self.level - target.level - 1;
    return {target.x >> shift, target.y >> shift, target.z >> shift, self.level - 1};
}

bool Usable(const t4Vector& v) {
    for (float c : {v.x, v.y, v.z}) {
        if (!std::isfinite(c) || c > kMaxCoordinate || c < -kMaxCoordinate) {
            return false;
        }
    }
    return true;
}

bool Fits(const tBoundBox& box, const CellKey& key) {
    const int32_t coords[3] = {key.x, key.y, key.z};
    const float mins[3] = {box.min.x, box.min.y, box.min.z};
    const float maxs[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        float lo = 0.0f;
        float hi = 0.0f;
        LooseBounds(coords[axis], key.level, lo, hi);
        if (!(mins[axis] >= lo && maxs[axis] <= hi)) {
            return false;
        }
    }
    return true;
}

// A cleared cell, or null (reported) when the source has none left.
Cell* NewCell(CellSource& cells) {
    void* block = cells.takeCell();
    if (block == nullptr) {
        WorldReport("nash: no cell left for a record; it is not filed\n");
        return nullptr;
    }
    Cell* cell = new (block) Cell;
    std::memset(cell->m_children, 0, sizeof cell->m_children);
    std::memset(cell->m_lists, 0, sizeof cell->m_lists);
    return cell;
}

void FreeCell(CellSource& cells, Cell* cell) {
    cell->~Cell();
    cells.giveCell(cell);
}

void PushHead(Cell* cell, NodeType type, Node* node) {
    Node*& head = cell->m_lists[type];
    node->m_next = head;
    node->m_prev = nullptr;
    if (head != nullptr) {
        head->m_prev = node;
    }
    head = node;
}

void Unlink(Cell* cell, NodeType type, Node* node) {
    if (node->m_next != nullptr) {
        node->m_next->m_prev = node->m_prev;
    }
    if (node->m_prev != nullptr) {
        node->m_prev->m_next = node->m_next;
    } else if (cell->m_lists[type] == node) {
        cell->m_lists[type] = node->m_next;
    }
}

// Descends from `cell` (key `self`) to `target`, creating missing cells, and
// puts the node at the head of its list there.
bool CellAdd(CellSource& cells, Cell* cell, NodeType type, Node* node, const CellKey& target,
             CellKey self) {
    while (self.level != target.level) {
        const CellKey child = ChildToward(target, self);
        const int index = ChildIndex(child, self);
        if (cell->m_children[index] == nullptr) {
            Cell* fresh = NewCell(cells);
            if (fresh == nullptr) {
                return false;
            }
            cell->m_children[index] = fresh;
        }
        cell = cell->m_children[index];
        self = child;
    }
    PushHead(cell, type, node);
    return true;
}

// Removes the node below `cell`, freeing children that became empty. A
// missing cell on the path means the node is not there.
void CellRemove(CellSource& cells, Cell* cell, NodeType type, Node* node, const CellKey& target,
                const CellKey& self) {
    if (self.level == target.level) {
        Unlink(cell, type, node);
        return;
    }
    if (self.level < target.level) {
        return;
    }
    const CellKey child = ChildToward(target, self);
    const int index = ChildIndex(child, self);
    Cell* next = cell->m_children[index];
    if (next == nullptr) {
        return;
    }
    CellRemove(cells, next, type, node, target, child);
    if (next->empty()) {
        FreeCell(cells, next);
        cell->m_children[index] = nullptr;
    }
}

bool CellMove(CellSource& cells, Cell* cell, NodeType type, Node* node, const CellKey& from,
              const CellKey& to, CellKey self) {
    for (;;) {
        if (to.level == self.level) {
            CellRemove(cells, cell, type, node, from, self);
            PushHead(cell, type, node);
            return true;
        }
        if (from.level == self.level) {
            Unlink(cell, type, node);
            return CellAdd(cells, cell, type, node, to, self);
        }
        const CellKey fromChild = ChildToward(from, self);
        const CellKey toChild = ChildToward(to, self);
        const int fromIndex = ChildIndex(fromChild, self);
        const int toIndex = ChildIndex(toChild, self);
        if (fromIndex == toIndex && cell->m_children[fromIndex] != nullptr) {
            cell = cell->m_children[fromIndex];
            self = fromChild;
            continue;
        }
        if (Cell* source = cell->m_children[fromIndex]) {
            CellRemove(cells, source, type, node, from, fromChild);
            if (source->empty()) {
                FreeCell(cells, source);
                cell->m_children[fromIndex] = nullptr;
            }
        }
        if (cell->m_children[toIndex] == nullptr) {
            Cell* fresh = NewCell(cells);
            if (fresh == nullptr) {
                return false;
            }
            cell->m_children[toIndex] = fresh;
        }
        return CellAdd(cells, cell->m_children[toIndex], type, node, to, toChild);
    }
}

}  // namespace

void LooseBounds(int32_t coordinate, int32_t level, float& lo, float& hi) {
    const float s = PowerOfTwo(level);
    const float k = static_cast<float>(coordinate);
    lo = s * (k - 0.2f);
    hi = s * (k + 1.0f + 0.2f);
}

bool CellKey::ischildorself(const CellKey& other) const {
    if (other == *this) {
        return true;
    }
    if (level <= other.level) {
        return false;
    }
    const int shift = level - other.level;
    if (shift >= 32) {
        return (other.x >> 31) == x && (other.y >> 31) == y && (other.z >> 31) == z;
    }
    return (other.x >> shift) == x && (other.y >> shift) == y && (other.z >> shift) == z;
}

bool Cell::empty() const {
    for (const Cell* child : m_children) {
        if (child != nullptr) {
            return false;
        }
    }
    for (const Node* head : m_lists) {
        if (head != nullptr) {
            return false;
        }
    }
    return true;
}

bool Nash::findkey(CellKey& key, const tBoundBox& box) {
    if (!Usable(box.min) || !Usable(box.max)) {
        return false;
    }
    const float ex = box.max.x - box.min.x;
    const float ey = box.max.y - box.min.y;
    const float ez = box.max.z - box.min.z;
    const float cx = box.min.x + ex * 0.5f;
    const float cy = box.min.y + ey * 0.5f;
    const float cz = box.min.z + ez * 0.5f;
    float m = ex > ey ? ex : ey;
    m = m > ez ? m : ez;
    const uint32_t bits = std::bit_cast<uint32_t>(0.7142857313f * m);
    int32_t level = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
    if (level < kMinLevel) {
        level = kMinLevel;
    }
    const float s = PowerOfTwo(level);
    key.level = level;
    // Within the coordinate limit the quotients stay far inside int32.
    key.x = static_cast<int32_t>(std::floor(cx / s));
    key.y = static_cast<int32_t>(std::floor(cy / s));
    key.z = static_cast<int32_t>(std::floor(cz / s));
    // Past level 40 every box within the limit fits; the bound only guards
    // against an endless climb.
    while (!Fits(box, key)) {
        if (key.level >= 40) {
            return false;
        }
        key = ParentOf(key);
    }
    return true;
}

bool Octant::addnode(CellSource& cells, NodeType type, Node* node, const CellKey& key) {
    if (m_root == nullptr) {
        Cell* root = NewCell(cells);
        if (root == nullptr) {
            return false;
        }
        m_key = key;
        m_root = root;
        PushHead(root, type, node);
        return true;
    }
    while (!m_key.ischildorself(key)) {
        Cell* grown = NewCell(cells);
        if (grown == nullptr) {
            return false;
        }
        const CellKey parent = ParentOf(m_key);
        grown->m_children[ChildIndex(m_key, parent)] = m_root;
        m_key = parent;
        m_root = grown;
    }
    return CellAdd(cells, m_root, type, node, key, m_key);
}

void Octant::remnode(CellSource& cells, NodeType type, Node* node, const CellKey& key) {
    if (m_root == nullptr || !m_key.ischildorself(key)) {
        return;
    }
    CellRemove(cells, m_root, type, node, key, m_key);
    if (m_root->empty()) {
        FreeCell(cells, m_root);
        m_root = nullptr;
    }
}

bool Nash::insert(NodeType type, Node* node, const tBoundBox& box) {
    CellKey key;
    if (!findkey(key, box)) {
        WorldReport("nash: a record's box is not finite or beyond 1e9; it is not filed\n");
        return false;
    }
    return m_octants[key.octant()].addnode(*m_cells, type, node, key);
}

void Nash::remnode(NodeType type, Node* node, const tBoundBox& box) {
    ++m_removeCount;
    CellKey key;
    if (!findkey(key, box)) {
        return;  // such a box was never filed
    }
    m_octants[key.octant()].remnode(*m_cells, type, node, key);
}

bool Nash::movenode(NodeType type, Node* node, const tBoundBox& newBox, const tBoundBox& oldBox) {
    CellKey oldKey;
    CellKey newKey;
    const bool oldFiled = findkey(oldKey, oldBox);
    if (!findkey(newKey, newBox)) {
        WorldReport("nash: a moved record's box is not finite or beyond 1e9; it is taken out\n");
        if (oldFiled) {
            m_octants[oldKey.octant()].remnode(*m_cells, type, node, oldKey);
        }
        return false;
    }
    if (!oldFiled) {
        return m_octants[newKey.octant()].addnode(*m_cells, type, node, newKey);
    }
    if (oldKey == newKey) {
        return true;
    }
    Octant& from = m_octants[oldKey.octant()];
    Octant& to = m_octants[newKey.octant()];
    if (&from == &to) {
        if (from.m_root != nullptr && from.m_key.ischildorself(newKey) &&
            from.m_key.ischildorself(oldKey)) {
            return CellMove(*m_cells, from.m_root, type, node, oldKey, newKey, from.m_key);
        }
        from.remnode(*m_cells, type, node, oldKey);
        return from.addnode(*m_cells, type, node, newKey);
    }
    from.remnode(*m_cells, type, node, oldKey);
    return to.addnode(*m_cells, type, node, newKey);
}

void Nash::forgetCells() {
    for (Octant& octant : m_octants) {
        octant.m_root = nullptr;
    }
}

}  // namespace nash
