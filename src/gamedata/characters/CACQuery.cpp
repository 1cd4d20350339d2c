#include "gamedata/characters/CACQuery.h"

#include <cstring>

#include "core/memory/MemorySystem.h"
#include "core/xml/StrICmp.h"
#include "gamedata/characters/CACDatabase.h"
#include "gamedata/characters/CharAssembly.h"

cBECACDBQueryInterface::cBECACDBQueryInterface(int32_t capacity) {
    if (capacity > 0) {
        mParts = new (0) const tCACPart*[static_cast<size_t>(capacity)];
        mCapacity = mParts != nullptr ? capacity : 0;
    }
}

cBECACDBQueryInterface::~cBECACDBQueryInterface() {
    delete[] mParts;
}

void cBECACDBQueryInterface::Append(const tCACPart* part) {
    if (mCount < mCapacity) {
        mParts[mCount++] = part;
    }
}

void cCACCreateCast::AKAQuery(cBECAC& assembly, const cBECACDB& db,
                              const tCACRequestedNames& names) {
    // Terminated copies: a caller's name may fill its whole field.
    char requested[kCACRequestedNames][kCACNameSize + 1];
    for (int n = 0; n < kCACRequestedNames; ++n) {
        std::memcpy(requested[n], names[n], kCACNameSize);
        requested[n][kCACNameSize] = '\0';
    }
    for (int32_t i = 0; i < db.PartCount(); ++i) {
        const tCACPart& part = db.Part(i);
        // Parts without tags are building blocks that no cast member asks for by name.
        if (part.tagCount == 0) {
            continue;
        }
        for (const char* name : requested) {
            if (name[0] != '\0' && stricmp(part.name, name) == 0) {
                assembly.AddPartToZone(part.hash, true);
                Append(&part);
                break;
            }
        }
    }
}
