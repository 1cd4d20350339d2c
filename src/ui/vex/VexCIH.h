#pragma once

// The script-visible display object (value kinds 12 to 19). This holds only
// what the value layer needs of a clip: its parent, its zombie count and its
// holder flags, and an optional instance member table. The display list
// grows it into the full holder.

#include <cstdint>

#include "ui/vex/VexValue.h"

class VexCharacterInst;
class VexNativeHash;

class VexCIH : public VexValueGC {
public:
    // Holder flag: the constructor of a registered class has run.
    static constexpr uint32_t kConstructedByClassFlag = 0x400;

    explicit VexCIH(VexVirtualFunctionTable_Indices kind) : VexValueGC(kind, CIHOnly{}) {}
    ~VexCIH() override;

    // The placed object's instance, owned by the holder (null for a
    // placeholder).
    VexCharacterInst* GetInstance() const { return mInstance; }
    // Takes ownership; the previous instance is destroyed.
    void SetInstance(VexCharacterInst* instance);

    VexCIH* GetParent() const { return mParent; }
    void SetParent(VexCIH* parent) { mParent = parent; }
    // The topmost ancestor: the root of the movie this clip belongs to.
    VexCIH* getRootAnimation();

    void incZombieCount() { ++mZombieCount; }
    void decZombieCount() {
        if (mZombieCount > 0) {
            --mZombieCount;
        }
    }
    int32_t getZombieCount() const { return mZombieCount; }

    uint32_t GetHolderFlags() const { return mHolderFlags; }
    void SetHolderFlags(uint32_t flags) { mHolderFlags = flags; }

    // The member table of the clip's instance, if it has one.
    void SetInstanceTable(VexNativeHash* table) { mInstanceTable = table; }
    VexNativeHash* GetNativeHashVirtual() override { return mInstanceTable; }
    bool ContainsNativeHashVirtual() const override { return mInstanceTable != nullptr; }

private:
    VexCIH* mParent = nullptr;
    VexCharacterInst* mInstance = nullptr;
    VexNativeHash* mInstanceTable = nullptr;
    int32_t mZombieCount = 0;
    uint32_t mHolderFlags = 0;
};
