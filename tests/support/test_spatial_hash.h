#pragma once

// A small spatial hash for tests: cells from the host heap, and world
// records (instances, halos) made in place and filed under their boxes.

#include <deque>
#include <memory>
#include <vector>

#include "world/nash.h"
#include "world/world_records.h"

namespace support {

class HeapCells final : public nash::CellSource {
public:
    ~HeapCells() override {
        for (void* cell : mCells) {
            ::operator delete(cell);
        }
    }
    void* takeCell() override {
        if (limit >= 0 && static_cast<int>(mCells.size()) >= limit) {
            return nullptr;
        }
        void* cell = ::operator new(sizeof(nash::Cell));
        mCells.push_back(cell);
        return cell;
    }
    void giveCell(void* cell) override {
        for (void*& held : mCells) {
            if (held == cell) {
                ::operator delete(cell);
                held = mCells.back();
                mCells.pop_back();
                return;
            }
        }
    }

    int limit = -1;

private:
    std::vector<void*> mCells;
};

class TestSpatialHash {
public:
    TestSpatialHash() : hash(cells) {}

    static tBoundBox Box(float x, float y, float z, float half) {
        tBoundBox box;
        box.min = t4Vector(x - half, y - half, z - half, 1.0f);
        box.max = t4Vector(x + half, y + half, z + half, 1.0f);
        return box;
    }

    // A drawable static instance (flags bits 0-2, bounds in use) of hull
    // `hull` around the point, filed in the hash.
    tInstanceRecord& addInstance(float x, float y, float z, float half = 10.0f, uint32_t hull = 1) {
        tInstanceRecord& instance = instances.emplace_back();
        instance.m_flags = 0x7;
        instance.m_id = (hull << 16) | static_cast<uint32_t>(instances.size());
        instance.m_box = Box(x, y, z, half);
        instance.m_sphere = t4Vector(x, y, z, half * 1.7320508f);
        instance.m_enabled = 1;
        hash.insert(nash::kNashInstance, &instance.m_node, instance.m_box);
        return instance;
    }

    tHaloRecord& addHalo(float x, float y, float z, float half = 10.0f, uint32_t hull = 1) {
        tHaloRecord& halo = halos.emplace_back();
        halo.m_id = (hull << 16) | static_cast<uint32_t>(halos.size());
        halo.m_box = Box(x, y, z, half);
        hash.insert(nash::kNashTyped, &halo.m_node, halo.m_box);
        return halo;
    }

    int roots() const {
        int count = 0;
        for (int i = 0; i < 8; ++i) {
            count += hash.octant(i).m_root != nullptr ? 1 : 0;
        }
        return count;
    }

    HeapCells cells;
    nash::Nash hash;
    // Deques keep the records where the hash's links point.
    std::deque<tInstanceRecord> instances;
    std::deque<tHaloRecord> halos;
};

}  // namespace support
