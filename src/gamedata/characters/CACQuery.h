#pragma once

// Result lists of part queries on the parts database.

#include <cstdint>

#include "gamedata/characters/CACRecords.h"

class cBECACDB;
class cBECAC;

constexpr int kCACRequestedNames = 7;
constexpr int kCACNameSize = 64;
using tCACRequestedNames = char[kCACRequestedNames][kCACNameSize];

class cBECACDBQueryInterface {
public:
    // Room for `capacity` part pointers; a list whose allocation failed has
    // no room and collects nothing.
    explicit cBECACDBQueryInterface(int32_t capacity);
    virtual ~cBECACDBQueryInterface();
    cBECACDBQueryInterface(const cBECACDBQueryInterface&) = delete;
    cBECACDBQueryInterface& operator=(const cBECACDBQueryInterface&) = delete;

    int32_t GetCount() const { return mCount; }
    const tCACPart* GetPart(int32_t index) const { return mParts[index]; }

protected:
    void Append(const tCACPart* part);

    int32_t mCount = 0;
    int32_t mCapacity = 0;
    const tCACPart** mParts = nullptr;
};

// Selects parts by name for a cast member and places them on the body.
class cCACCreateCast final : public cBECACDBQueryInterface {
public:
    static constexpr int32_t kCapacity = 20;

    cCACCreateCast() : cBECACDBQueryInterface(kCapacity) {}

    // Every part with tags whose name equals (ignoring case) one of the
    // non-empty requested names is placed, forced, by `assembly`.
    void AKAQuery(cBECAC& assembly, const cBECACDB& db, const tCACRequestedNames& names);
};

class cCACQueryListItems final : public cBECACDBQueryInterface {
public:
    using cBECACDBQueryInterface::cBECACDBQueryInterface;
};
