#pragma once

// Focus boxes: every dancer carries a large box around its position marking
// the part of the world the game attends to. The focus manager answers
// whether a point lies in any box and, throttled, keeps the list of instance
// records in focus, marking each with the in-focus bit.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "world/nash.h"

struct tInstanceRecord;

class cFocusBox {
public:
    static const t4Vector kRiderBoxOffsetMin;
    static const t4Vector kRiderBoxOffsetMax;

    void setPosition(const t4Vector& position);
    const tBoundBox& getBox() const { return m_bounds; }

    t4Vector m_position = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    tBoundBox m_bounds;
};

// One focus traversal's finds.
struct FocusQuery {
    static constexpr int32_t kMaxInstances = 1024;

    // Takes the instance list of the cell and, when whole, of every cell
    // below it.
    void addcell(const nash::Cell* cell, bool whole);

    int32_t m_count = 0;
    tInstanceRecord* m_instances[kMaxInstances];
    // The overflow is reported once per game, not on every re-query.
    static bool m_reportedFull;
};

class cFocusMan {
public:
    static constexpr int32_t kMaxBoxes = 12;
    static constexpr int32_t kMaxFocusInstances = FocusQuery::kMaxInstances;
    // A box that jumps this far re-queries at once; otherwise every 20 ticks.
    static constexpr float kMoveThreshold = 2000.0f;
    static constexpr int32_t kTickInterval = 20;

    struct tFocusRecord {
        cFocusBox* m_box;
        t4Vector m_lastPosition;
    };

    // Builds the tables with the game load, when they do not exist yet.
    cFocusMan();
    // Frees them with the game purge.
    ~cFocusMan();
    cFocusMan(const cFocusMan&) = delete;
    cFocusMan& operator=(const cFocusMan&) = delete;

    // A 13th box is refused.
    static void addbox(cFocusBox* box);
    static void removebox(cFocusBox* box);
    static bool inFocus(const t4Vector& point);
    static void update();
    static void reset();
    static void purgehull(unsigned int hull);

    static bool m_initialized;
    static tFocusRecord* m_records;
    static int32_t m_numBoxes;
    static int32_t m_lastUpdateTick;
    static bool m_isEven;
    static tInstanceRecord** m_focusInstances;
    static int32_t m_numFocusInstances;
};
