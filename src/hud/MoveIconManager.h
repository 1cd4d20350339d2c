#pragma once

// One dancer's move icons: three slots (priorities, 0 the highest) for each
// of the three icon kinds. Each update runs every icon, sends the state of
// each kind's top icon to its element and shows or unshows the element as
// icons come and go.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/itemdb/DanceTypes.h"

class MoveIcon;
class cHUDMan;

class MoveIconManager {
public:
    enum eMoveIconType : int32_t {
        kMoveIconCurrent = 0,
        kMoveIconUpcoming = 1,
        kMoveIconSpecial = 2,
    };
    enum eMoveIconPriority : int32_t {
        kMoveIconPriority0 = 0,
        kMoveIconPriority1 = 1,
        kMoveIconPriority2 = 2,
    };
    static constexpr int kTypes = 3;
    static constexpr int kPriorities = 3;

    explicit MoveIconManager(eDancer dancer);
    virtual ~MoveIconManager();
    MoveIconManager(const MoveIconManager&) = delete;
    MoveIconManager& operator=(const MoveIconManager&) = delete;

    virtual void update();

    // Kinds or priorities outside 0..2 are ignored.
    void createMoveIcon(eMoveIconType type, eMoveIconPriority priority, const cVKString& name,
                        bool lights, float start, float duration);
    void purgeMoveIcon(eMoveIconType type, eMoveIconPriority priority);
    MoveIcon* getHighestPriority(eMoveIconType type) const;
    void show(eMoveIconType type);
    void unshow(eMoveIconType type);

    eDancer mDancer;
    MoveIcon* mIcons[kTypes][kPriorities] = {};
    int32_t mShownId[kTypes] = {-1, -1, -1};
    cHUDMan* mHudMan;
    int32_t mNextId = 0;
};
