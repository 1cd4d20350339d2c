#pragma once

// One player's list of live HUD elements: the factory of element ids, the
// per-id enable flags, the rule for re-showing a live id, and the update and
// render passes that remove finished elements by moving the last one into
// the gap.

#include <cstdint>

#include "hud/HUDElement.h"

class cHUDFXMan {
public:
    static constexpr int kMaxElements = 15;
    static constexpr int kDecayEntries = 30;

    cHUDFXMan();
    ~cHUDFXMan();
    cHUDFXMan(const cHUDFXMan&) = delete;
    cHUDFXMan& operator=(const cHUDFXMan&) = delete;

    // The slot of the new element; -1 when none was made.
    int CreateNew(eHUDElementID id, tUniVar32 a, tUniVar32 b);
    void DisplayElement(eHUDElementID id, tUniVar32 a, tUniVar32 b);
    cHUDElement* GetElement(eHUDElementID id) const;
    void Remove(cHUDElement* element);
    void Reset();
    void Update();
    void UpdateStaticHUD();
    void Render();
    void EnableAllElements();
    void DisableAllElements();
    // The dancer this list follows (opaque here; the game's rider).
    void LinkToRider(const void* rider) { mRider = rider; }

    int NumElements() const { return mNumElements; }
    cHUDElement* ElementAt(int slot) const {
        return slot >= 0 && slot < mNumElements ? mElements[slot] : nullptr;
    }
    bool IsEnabled(eHUDElementID id) const { return IsHUDElementId(id) && mEnabled[id] > 0; }

    const void* mRider = nullptr;

    // The class of each id. Tests put a factory of their own here to watch
    // elements from inside; null means the game's classes.
    using tElementFactory = cHUDElement* (*)(eHUDElementID id);
    static tElementFactory ElementFactory;
    static cHUDElement* Construct(eHUDElementID id);

    static const int8_t MultipleInstance[kDecayEntries];
    static float HUDfxDecaySec[kDecayEntries];

private:
    // Update or Render over the elements, removing finished ones.
    template <class Visit>
    void Walk(Visit visit);

    cHUDElement** mElements;
    int32_t mNumElements = 0;
    int8_t mEnabled[kHUDElementIdCount] = {};
};
