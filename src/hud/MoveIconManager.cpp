#include "hud/MoveIconManager.h"

#include <new>

#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "hud/HUDMan.h"
#include "hud/MoveIcon.h"

namespace {

constexpr eHUDElementID kTypeElements[MoveIconManager::kTypes] = {
    HUD_CURRENTMOVEICON, HUD_UPCOMINGMOVEICON, HUD_SPECIALMOVEICON};

bool IsSlot(int32_t type, int32_t priority) {
    return type >= 0 && type < MoveIconManager::kTypes && priority >= 0 &&
           priority < MoveIconManager::kPriorities;
}

// Icons come and go during a song while its long-lived data is loaded, so
// they are taken from the top of the heap.
template <class Icon>
MoveIcon* NewIcon(eDancer dancer, int32_t id, const cVKString& name, bool lights, float start,
                  float duration) {
    void* block = vkNew(sizeof(Icon), Memory::kAllocTop);
    if (block == nullptr) {
        return nullptr;
    }
    return new (block) Icon(dancer, id, name, lights, start, duration);
}

void DeleteIcon(MoveIcon* icon) {
    icon->~MoveIcon();
    vkSlowDelete(icon);
}

}  // namespace

MoveIconManager::MoveIconManager(eDancer dancer) : mDancer(dancer), mHudMan(cHUDMan::HUDMan) {}

MoveIconManager::~MoveIconManager() {
    for (int type = 0; type < kTypes; ++type) {
        for (int priority = 0; priority < kPriorities; ++priority) {
            purgeMoveIcon(static_cast<eMoveIconType>(type),
                          static_cast<eMoveIconPriority>(priority));
        }
    }
}

void MoveIconManager::createMoveIcon(eMoveIconType type, eMoveIconPriority priority,
                                     const cVKString& name, bool lights, float start,
                                     float duration) {
    if (!IsSlot(type, priority)) {
        return;
    }
    purgeMoveIcon(type, priority);
    const int32_t id = mNextId++;
    MoveIcon* icon = nullptr;
    switch (type) {
        case kMoveIconCurrent:
            icon = NewIcon<CurrentMoveIcon>(mDancer, id, name, lights, start, duration);
            break;
        case kMoveIconUpcoming:
            icon = NewIcon<UpcomingMoveIcon>(mDancer, id, name, lights, start, duration);
            break;
        case kMoveIconSpecial:
            icon = NewIcon<SpecialMoveIcon>(mDancer, id, name, lights, start, duration);
            break;
    }
    mIcons[type][priority] = icon;
}

void MoveIconManager::purgeMoveIcon(eMoveIconType type, eMoveIconPriority priority) {
    if (!IsSlot(type, priority)) {
        return;
    }
    if (MoveIcon* icon = mIcons[type][priority]) {
        DeleteIcon(icon);
        mIcons[type][priority] = nullptr;
    }
}

MoveIcon* MoveIconManager::getHighestPriority(eMoveIconType type) const {
    if (!IsSlot(type, 0)) {
        return nullptr;
    }
    for (MoveIcon* icon : mIcons[type]) {
        if (icon != nullptr) {
            return icon;
        }
    }
    return nullptr;
}

void MoveIconManager::show(eMoveIconType type) {
    if (IsSlot(type, 0) && mHudMan != nullptr) {
        mHudMan->DisplayElement(mDancer, kTypeElements[type], tUniVar32(1), tUniVar32(0));
    }
}

void MoveIconManager::unshow(eMoveIconType type) {
    if (IsSlot(type, 0) && mHudMan != nullptr) {
        mHudMan->DisplayElement(mDancer, kTypeElements[type], tUniVar32(2), tUniVar32(0));
    }
}

void MoveIconManager::update() {
    for (int t = 0; t < kTypes; ++t) {
        const auto type = static_cast<eMoveIconType>(t);
        for (MoveIcon* icon : mIcons[t]) {
            if (icon != nullptr) {
                icon->update();
            }
        }
        MoveIcon* top = getHighestPriority(type);
        if (top != nullptr) {
            // The state goes first: it also creates the element when needed.
            top->updateHudState();
        }
        if (top != nullptr && mShownId[t] == -1) {
            show(type);
        } else if (mShownId[t] != -1 && top == nullptr) {
            unshow(type);
        } else if (top != nullptr && top->getId() != mShownId[t]) {
            show(type);
        }
        mShownId[t] = top != nullptr ? top->getId() : -1;
    }
}
